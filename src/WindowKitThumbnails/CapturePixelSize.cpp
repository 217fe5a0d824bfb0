#include "WindowKitThumbnails/CapturePixelSize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::windowkit {

namespace {

/// Rounded half away from zero, at least 1; none beyond an int.
std::optional<int> side(double value)
{
    const double rounded = std::max(std::round(value), 1.0);
    if (!(rounded <= double(std::numeric_limits<int>::max())))
        return std::nullopt;
    return int(rounded);
}

}  // namespace

std::optional<QSize> capturePixelSize(const QRectF& windowFrame, const QSizeF& maxSize, qreal pixelScale)
{
    const double w = windowFrame.width();
    const double h = windowFrame.height();
    if (!(w > 0) || !(h > 0) || !(maxSize.width() > 0) || !(maxSize.height() > 0))
        return std::nullopt;
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(pixelScale))
        return std::nullopt;
    const double scale = std::min({maxSize.width() / w, maxSize.height() / h, 1.0});
    const auto pointWidth = side(w * scale);
    const auto pointHeight = side(h * scale);
    if (!pointWidth || !pointHeight)
        return std::nullopt;
    const auto pixelWidth = side(pixelScale * *pointWidth);
    const auto pixelHeight = side(pixelScale * *pointHeight);
    if (!pixelWidth || !pixelHeight)
        return std::nullopt;
    return QSize(*pixelWidth, *pixelHeight);
}

}  // namespace qv::windowkit
