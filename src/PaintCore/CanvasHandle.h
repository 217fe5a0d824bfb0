#pragma once

#include <array>
#include <optional>

#include <QPointF>
#include <QRectF>

#include "PaintCore/PixelRect.h"
#include "PaintCore/PixelSize.h"

namespace qv::paint {

struct CanvasScale;

/// The three resize handles of the image, on its right and bottom edges.
enum class CanvasHandle { right, bottom, bottomRight };

inline constexpr std::array<CanvasHandle, 3> allCanvasHandles{CanvasHandle::right, CanvasHandle::bottom,
                                                              CanvasHandle::bottomRight};

/// The 6 × 6 point handle square on the image rectangle (normally the canvas bounds).
QRectF handleRect(CanvasHandle handle, const PixelRect& canvas, const CanvasScale& scale, QPointF origin);
/// The handle under the point, trying bottomRight, right, bottom; nothing for an empty image rectangle.
std::optional<CanvasHandle> hitTestCanvasHandle(QPointF point, const PixelRect& canvas, const CanvasScale& scale,
                                                QPointF origin);
/// The image size after dragging the handle from `pressPoint` to `currentPoint`: each side within 1 ... 20000,
/// and when the area passes 100,000,000 pixels the side the handle moves gives way.
PixelSize newSize(CanvasHandle handle, PixelSize from, QPointF pressPoint, QPointF currentPoint,
                  const CanvasScale& scale);

}  // namespace qv::paint
