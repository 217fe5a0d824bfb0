#pragma once

#include <array>
#include <optional>

#include <QPointF>
#include <QRectF>

#include "PaintCore/PixelRect.h"

namespace qv::paint {

struct CanvasScale;

/// The eight resize handles of the selection and of every other resizable frame.
enum class SelectionHandle { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight };

inline constexpr std::array<SelectionHandle, 8> allSelectionHandles{
    SelectionHandle::topLeft, SelectionHandle::top,        SelectionHandle::topRight, SelectionHandle::left,
    SelectionHandle::right,   SelectionHandle::bottomLeft, SelectionHandle::bottom,   SelectionHandle::bottomRight};

/// The 6 × 6 point handle square on the selection rectangle.
QRectF handleRect(SelectionHandle handle, const PixelRect& selection, const CanvasScale& scale, QPointF origin);
/// The handle under the point, corners before edges; nothing for an empty selection rectangle.
std::optional<SelectionHandle> hitTestSelectionHandle(QPointF point, const PixelRect& selection,
                                                      const CanvasScale& scale, QPointF origin);
/// The rectangle after dragging the handle: moved edges stop one pixel short of the opposite edge, and an area
/// beyond 100,000,000 pixels is cut back keeping the edges opposite the handle.
PixelRect newRect(SelectionHandle handle, const PixelRect& from, QPointF pressPoint, QPointF currentPoint,
                  const CanvasScale& scale);

}  // namespace qv::paint
