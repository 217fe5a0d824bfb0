#pragma once

#include <QImage>

#include "PaintCore/PixelSize.h"

class QPrinter;

namespace qv::paintapp {

/// One printed page of the image: scaled down to fit the printable area (never enlarged, one pixel to one point
/// at most) and centred on it.
class PrintImageView final {
public:
    PrintImageView(QImage image, paint::PixelSize pixelSize);

    /// Paints the page on `printer`; false when painting could not begin or end (an unwritable file).
    [[nodiscard]] bool print(QPrinter& printer) const;

private:
    QImage m_image;
    paint::PixelSize m_pixelSize;
};

}  // namespace qv::paintapp
