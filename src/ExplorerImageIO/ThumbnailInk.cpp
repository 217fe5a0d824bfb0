#include "ExplorerImageIO/ThumbnailInk.h"

#include <algorithm>

#include <QImage>

namespace qv::explorer {

bool ThumbnailInk::isBlank(const QImage& image)
{
    if (image.width() < 1 || image.height() < 1)
        return false;
    const QImage drawn = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (drawn.isNull())
        return false;
    qint64 opaque = 0;
    qint64 ink = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const uchar* row = drawn.constScanLine(y);
        for (int x = 0; x < drawn.width(); ++x) {
            const uchar* p = row + qsizetype(x) * 4;
            const int alpha = p[3];
            if (alpha == 0)
                continue;
            ++opaque;
            const int darkest = std::min({p[0], p[1], p[2]});
            if (255.0 / alpha * darkest < 200.0)
                ++ink;
        }
    }
    return opaque == 0 || double(ink) / double(opaque) < minimumInkFraction;
}

}  // namespace qv::explorer
