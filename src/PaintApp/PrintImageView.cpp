#include "PaintApp/PrintImageView.h"

#include <QPainter>
#include <QPrinter>

#include "PaintCore/PrintLayout.h"

namespace qv::paintapp {

PrintImageView::PrintImageView(QImage image, paint::PixelSize pixelSize)
    : m_image(std::move(image)), m_pixelSize(pixelSize)
{
}

bool PrintImageView::print(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the printable area's top left; work in points there.
    const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Point);
    const QRectF frame = paint::PrintLayout::frame(m_pixelSize, QRectF(QPointF(0, 0), printable.size()));
    const double scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The PDF engine would otherwise store the picture as JPEG and change its pixels.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    if (!frame.isEmpty())
        painter.drawImage(frame, m_image);
    return painter.end();
}

}  // namespace qv::paintapp
