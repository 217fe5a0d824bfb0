#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>

namespace qv::windowkit {

/// Converts between the two spaces that meet in window handling, both in Qt logical pixels:
/// - the window space (frames of the window service, its events and the registry): origin at the
///   top-left corner of the primary screen, y downwards; Qt's own screen geometry uses it too;
/// - the bottom-up space: origin at the bottom-left corner of the primary screen, y upwards, for
///   computations phrased from the bottom edge of the screens.
/// The height of the primary screen is the only quantity linking them; with no screen it is 0.
class CoordinateSpace final {
public:
    CoordinateSpace() = delete;

    static QPointF toAppKit(const QPointF& point, qreal primaryHeight);
    static QRectF toAppKit(const QRectF& rect, qreal primaryHeight);
    static QPointF toAccessibility(const QPointF& point, qreal primaryHeight);
    static QRectF toAccessibility(const QRectF& rect, qreal primaryHeight);

    /// The screen holding the pointer; both in the bottom-up space. A frame holds the point when
    /// minX <= x < maxX and minY < y <= maxY (so a point on a shared vertical edge belongs to the right
    /// frame). With no frame holding it, the nearest by squared gap, the lower index on ties. Absent
    /// only for an empty list.
    static std::optional<qsizetype> screenIndex(const QPointF& mouse, const QList<QRectF>& screens);
};

}  // namespace qv::windowkit
