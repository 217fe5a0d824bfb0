#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

/// The small frame a dragged window shrinks to while the pointer is over the layout panel, and its way back to full
/// size.
namespace qv::snap::DragThumbnail {

inline constexpr QSizeF maxSize{240, 150};
inline constexpr double pointerGap = 16;

/// The window `frame` scaled to fit `maxSize` (never enlarged), centred horizontally on `pointer` with its top
/// `gap` below it; nothing when the frame or the maximum size has no width or height.
std::optional<QRectF> rect(const QRectF& frame, const QPointF& pointer, const QSizeF& maxSize = DragThumbnail::maxSize,
                           double gap = pointerGap);

/// The frame of `size` that keeps `pointer` at the same relative place it has in `thumbnail` (each fraction kept
/// within 0 ... 1, 0.5 across a thumbnail side without length).
QRectF restored(const QSizeF& size, const QRectF& thumbnail, const QPointF& pointer);

}  // namespace qv::snap::DragThumbnail
