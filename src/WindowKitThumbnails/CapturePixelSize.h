#pragma once

#include <optional>

#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace qv::windowkit {

/// The pixel size at which to capture a window of `windowFrame` (logical pixels) to show it inside `maxSize`
/// (logical pixels) at `pixelScale` pixels per logical pixel: the frame fitted into the box, never enlarged, each
/// side rounded half away from zero and raised to at least 1, then times the scale, rounded and raised the same way.
///
/// None when a frame or box side is not a positive number (NaN included), the frame is infinite, the scale is not
/// finite, or a side would not fit in an int. An infinite box leaves the window at its own size; a scale of 0 or
/// below gives 1 by 1.
std::optional<QSize> capturePixelSize(const QRectF& windowFrame, const QSizeF& maxSize, qreal pixelScale);

}  // namespace qv::windowkit
