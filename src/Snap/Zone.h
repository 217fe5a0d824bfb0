#pragma once

#include <optional>
#include <span>

#include <QHashFunctions>
#include <QJsonValue>
#include <QPointF>
#include <QRectF>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv::snap {

/// A rectangle as fractions of a screen area, y from the area's top. Nothing keeps it inside 0 ... 1; equality is
/// exact. Stored as {"x", "y", "width", "height"}, written in that order, every key required.
struct Zone {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    /// The zone's frame in `area`, inset by `margin` on every side; a margin above half a side collapses that side
    /// to the zone's centre line, a negative one enlarges the frame.
    QRectF rect(const QRectF& area, double margin) const;
    /// Whether the interiors meet: zones that share only an edge or a corner do not overlap.
    bool overlaps(const Zone& other) const;

    QJsonValue toJson() const;
    static json::Decoded<Zone> fromJson(const QJsonValue& value);

    bool operator==(const Zone&) const = default;
};

size_t qHash(const Zone& zone, size_t seed = 0);

/// Index of the first zone whose frame in `area` (margin 0) holds `point`, minimum edges in and maximum edges out;
/// earlier zones win where zones overlap.
std::optional<qsizetype> hitTest(std::span<const Zone> zones, const QPointF& point, const QRectF& area);

}  // namespace qv::snap
