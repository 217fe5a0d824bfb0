#include "PaintApp/HueSaturationMatrixView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QMouseEvent>
#include <QPainter>

namespace qv::paintapp {

using paint::HSLColor;

HueSaturationMatrixView::HueSaturationMatrixView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(240, 120);
    setCursor(Qt::CrossCursor);
}

void HueSaturationMatrixView::setHsl(HSLColor hsl)
{
    if (hsl == m_hsl)
        return;
    m_hsl = hsl;
    update();
}

QImage HueSaturationMatrixView::render(QSize pixels)
{
    const int w = pixels.width();
    const int h = pixels.height();
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGBA8888);
    std::vector<qint64> hues(static_cast<size_t>(w));
    for (int c = 0; c < w; ++c)
        hues[size_t(c)] = std::clamp<qint64>(qint64(std::floor(double(c) / w * 240)), 0, HSLColor::hueMax);
    for (int r = 0; r < h; ++r) {
        const qint64 saturation =
            std::clamp<qint64>(std::llround((1.0 - double(r) / h) * 240), 0, HSLColor::saturationMax);
        uchar* line = image.scanLine(r);
        for (int c = 0; c < w; ++c) {
            const paint::RGBA rgb = HSLColor(hues[size_t(c)], saturation, 120).rgba();
            line[c * 4] = rgb.r;
            line[c * 4 + 1] = rgb.g;
            line[c * 4 + 2] = rgb.b;
            line[c * 4 + 3] = 255;
        }
    }
    return image;
}

void HueSaturationMatrixView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal scale = devicePixelRatioF();
    const QSize pixels(int(width() * scale), int(height() * scale));
    if (m_image.isNull() || m_imageSize != pixels) {
        m_image = render(pixels);
        m_imageSize = pixels;
    }
    if (!m_image.isNull())
        painter.drawImage(QRectF(rect()), m_image);
    const QPointF centre(double(m_hsl.hue) / 240 * width(), height() * (1 - double(m_hsl.saturation) / 240));
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [pen, colour] : {std::pair{3.0, QColor(Qt::white)}, std::pair{1.0, QColor(Qt::black)}}) {
        painter.setPen(QPen(colour, pen));
        painter.drawLine(centre + QPointF(-3, 0), centre + QPointF(-9, 0));
        painter.drawLine(centre + QPointF(3, 0), centre + QPointF(9, 0));
        painter.drawLine(centre + QPointF(0, -3), centre + QPointF(0, -9));
        painter.drawLine(centre + QPointF(0, 3), centre + QPointF(0, 9));
    }
}

void HueSaturationMatrixView::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT picked(event->position(), QSizeF(size()));
}

void HueSaturationMatrixView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT picked(event->position(), QSizeF(size()));
}

}  // namespace qv::paintapp

#include "moc_HueSaturationMatrixView.cpp"
