#include "PaintCore/PrintLayout.h"

#include <algorithm>

namespace qv::paint {

QRectF PrintLayout::frame(PixelSize imageSize, const QRectF& area)
{
    if (imageSize.width <= 0 || imageSize.height <= 0 || !(area.width() > 0) || !(area.height() > 0))
        return QRectF(area.topLeft(), QSizeF(0, 0));
    const double w = double(imageSize.width), h = double(imageSize.height);
    const double k = std::min({area.width() / w, area.height() / h, 1.0});
    QRectF r(0, 0, w * k, h * k);
    r.moveCenter(area.center());
    return r;
}

}  // namespace qv::paint
