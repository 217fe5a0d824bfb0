#include "WindowKitX11/WindowDetails.h"

#include <algorithm>

namespace qv::windowkit {

std::optional<QRect> WindowDetails::outerFrame() const
{
    if (!clientGeometry)
        return std::nullopt;
    return clientGeometry->marginsAdded(frameExtents);
}

QSize WindowDetails::grantedClientSize(QSize requested) const
{
    QSize size = requested;
    if (maxSize && maxSize->width() > 0)
        size.setWidth(std::min(size.width(), maxSize->width()));
    if (maxSize && maxSize->height() > 0)
        size.setHeight(std::min(size.height(), maxSize->height()));
    if (minSize)
        size = size.expandedTo(*minSize);
    // A terminal's cells: the window manager keeps the client to its base plus whole steps, rounding down.
    const QSize base = baseSize.value_or(minSize.value_or(QSize(0, 0)));
    const auto stepped = [](int value, int from, int step) {
        return step > 1 && value > from ? from + (value - from) / step * step : value;
    };
    size = QSize(stepped(size.width(), base.width(), resizeIncrement.width()),
                 stepped(size.height(), base.height(), resizeIncrement.height()));
    return size.expandedTo(QSize(1, 1));
}

}  // namespace qv::windowkit
