#pragma once

#include <QRectF>

#include "PaintCore/PixelSize.h"

namespace qv::paint {

/// Places the image on the printable area of a page, one image pixel to one point at most.
class PrintLayout final {
public:
    PrintLayout() = delete;

    /// The image scaled down to fit (never enlarged) and centred on the area; a zero-size rectangle at the
    /// area's origin when either has no size.
    static QRectF frame(PixelSize imageSize, const QRectF& area);
};

}  // namespace qv::paint
