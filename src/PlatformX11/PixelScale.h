#pragma once

#include <optional>

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace qv::platform {

/// The one boundary between X11 root pixels (inside the X11 window layer) and Qt logical pixels (everywhere
/// else): logical = root / ratio. Both spaces have their origin at the root's top-left corner, y downwards.
class PixelScale final {
public:
    /// The largest coordinate and the largest size X11 can carry (16-bit signed positions, 15-bit sizes).
    static constexpr int maxCoordinate = 32767;
    static constexpr int minCoordinate = -32768;
    static constexpr int maxExtent = 32767;

    /// A ratio that is not a positive finite number counts as 1.
    explicit PixelScale(qreal devicePixelRatio = 1.0);

    /// The ratio of the running QGuiApplication's primary screen; 1 without one.
    static PixelScale fromApplication();

    qreal ratio() const { return m_ratio; }

    QRectF toLogical(const QRect& root) const;
    QRectF toLogical(const QRectF& root) const;
    QPointF toLogical(const QPointF& root) const;
    QPointF toRoot(const QPointF& logical) const;
    /// Whole root pixels, position rounded and clamped to X11's coordinate range, each side at least 1 and at
    /// most X11's largest size. Absent when any value is not finite.
    std::optional<QRect> toRoot(const QRectF& logical) const;

private:
    qreal m_ratio = 1.0;
};

}  // namespace qv::platform

namespace qv::windowkit {
// The window layer's name for it: it converts every frame the layer reads or sets.
using platform::PixelScale;
}  // namespace qv::windowkit
