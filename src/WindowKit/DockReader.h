#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::windowkit {

// Every rectangle and point of the Dock reader is in the bottom-up space (origin at the bottom-left corner of the
// primary screen, y upwards; see CoordinateSpace): minY is a rectangle's bottom edge, maxY its top edge.

enum class DockEdge { bottom, left, right };
enum class DockIconKind { application, folder, trash, separator, other };

}  // namespace qv::windowkit

template <>
struct qv::EnumTraits<qv::windowkit::DockEdge> {
    static constexpr std::array<EnumEntry<qv::windowkit::DockEdge, std::string_view>, 3> entries{{
        {qv::windowkit::DockEdge::bottom, "bottom"},
        {qv::windowkit::DockEdge::left, "left"},
        {qv::windowkit::DockEdge::right, "right"},
    }};
};

template <>
struct qv::EnumTraits<qv::windowkit::DockIconKind> {
    static constexpr std::array<EnumEntry<qv::windowkit::DockIconKind, std::string_view>, 5> entries{{
        {qv::windowkit::DockIconKind::application, "application"},
        {qv::windowkit::DockIconKind::folder, "folder"},
        {qv::windowkit::DockIconKind::trash, "trash"},
        {qv::windowkit::DockIconKind::separator, "separator"},
        {qv::windowkit::DockIconKind::other, "other"},
    }};
};

namespace qv::windowkit {

/// One item of the Dock.
struct DockIcon {
    QRectF frame;
    /// The item's title; empty when it has none.
    QString appName;
    /// Only for an application item, and only when it could be found.
    std::optional<QString> bundleID;
    bool isRunning = false;
    DockIconKind kind = DockIconKind::other;

    /// Rectangles compared exactly.
    bool operator==(const DockIcon& other) const;

    QJsonValue toJson() const;
    static json::Decoded<DockIcon> fromJson(const QJsonValue& value);
};

/// The Dock as read at one moment.
class DockSnapshot {
public:
    /// `usableTop` is lowered to the screen's top; without one it is the screen's top.
    DockSnapshot(DockEdge edge, const QRectF& frame, QList<DockIcon> icons, const QRectF& screen,
                 std::optional<qreal> usableTop = std::nullopt);

    DockEdge edge() const { return m_edge; }
    /// The frame of the Dock's item list.
    QRectF frame() const { return m_frame; }
    /// The items in the Dock's own order.
    const QList<DockIcon>& icons() const { return m_icons; }
    /// The frame of the screen that holds the Dock.
    QRectF screen() const { return m_screen; }
    /// The top of the area panels may use on that screen; never above the screen's top.
    qreal usableTop() const { return m_usableTop; }

    /// Rectangles compared exactly, icons element by element in order.
    bool operator==(const DockSnapshot& other) const;

    /// The form `qvctl dock` reads and prints: {"edge", "frame", "icons", "screen", "usableTop"}, each rectangle
    /// as {"x", "y", "width", "height"}. Numbers outside ±`coordinateBound` or not finite do not decode.
    QJsonValue toJson() const;
    static json::Decoded<DockSnapshot> fromJson(const QJsonValue& value);

    static constexpr qreal coordinateBound = 1'000'000;
    /// More icons than this do not decode.
    static constexpr qsizetype maximumIcons = 4096;

private:
    DockEdge m_edge;
    QRectF m_frame;
    QList<DockIcon> m_icons;
    QRectF m_screen;
    qreal m_usableTop;
};

/// Reads the Dock; absent when it cannot be read.
class DockReading {
public:
    virtual ~DockReading() = default;
    virtual std::optional<DockSnapshot> snapshot() = 0;
};

/// The Dock's geometry as plain functions of rectangles. A point on a rectangle's maximum x or maximum y edge is
/// outside it; a rectangle of zero width or height is empty.
class DockReader final {
public:
    DockReader() = delete;

    /// The first icon, in list order, under the point; none when the point lies outside the Dock's frame,
    /// whatever the icons' frames say.
    static std::optional<DockIcon> iconAt(const QPointF& point, const DockSnapshot& snapshot);
    /// A Dock not taller than wide is at the bottom; a taller one at the nearer side (a tie gives left); an empty
    /// one at the screen edge nearest its origin (ties prefer bottom, then left).
    static DockEdge edge(const QRectF& dockFrame, const QRectF& screen);
    /// The screen that holds the Dock: one it lies just outside of (within 1 point), else one that contains it,
    /// else the one it overlaps most, else the nearest; the earlier screen on ties. Absent only for an empty list.
    static std::optional<QRectF> screenFrame(const QRectF& dockFrame, const QList<QRectF>& screens);
};

}  // namespace qv::windowkit
