#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "Snap/Zone.h"

namespace qv::snap {

/// A divider's orientation: a vertical line moves along x (leading zones to its left), a horizontal one along y
/// (leading zones above it).
enum class Axis { vertical, horizontal };

/// An edge shared inside a snap group: the zones ending at `position` and those starting there.
struct Divider {
    Axis axis = Axis::vertical;
    /// Fraction of the group's screen along the axis, rounded to 9 decimal places.
    double position = 0;
    std::vector<qsizetype> leading;
    std::vector<qsizetype> trailing;

    bool operator==(const Divider&) const = default;
};

/// Arithmetic on the zone fractions of a snap group; pure, usable on any thread.
namespace GroupResizer {

/// Vertical dividers by ascending position, then horizontal ones. Edges that agree to millionths of the screen
/// are one edge; a zone with an edge that is not finite, or too large for that key, takes part in none.
std::vector<Divider> dividers(std::span<const Zone> zones);

/// The zones with the divider moved towards `position`, every zone it touches kept at least `minimum` wide (or
/// high); the zones unchanged when the divider names a missing zone, lacks a side or has no room to move.
std::vector<Zone> move(const Divider& divider, double position, std::span<const Zone> zones, double minimum);

}  // namespace GroupResizer

/// The 12-point strip laid over a divider, in the bottom-up space relative to `panelRect`'s origin. `groupRect`
/// is the group's screen in window space; the strip is shortened by `margin` at each end, by at most half.
QRectF stripFrame(const Divider& divider, std::span<const Zone> zones, const QRectF& groupRect, const QRectF& panelRect,
                  double margin, qreal primaryHeight);

/// The axis of a strip from its size: 12 points across (within 1) and longer than 13 along; none otherwise.
std::optional<Axis> stripAxis(const QSizeF& size);

}  // namespace qv::snap
