#include "QuorvelleUI/ThumbnailBoxFrame.h"

#include <cmath>

#include <QHashFunctions>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui {

namespace {

/// A grid shows a few box sizes at a few positions; past this many images the oldest sizes are gone from view.
constexpr qsizetype kMaxKeptFrames = 64;

QPainterPath roundedBox(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

/// Everything either part may touch around the box: the widest shadow step, and one more pixel of its antialiasing.
QRectF frameExtent(const QRectF& box)
{
    return box.adjusted(-2.5, -1.5, 2.5, 3.5);
}

QRgb frameColour(bool over)
{
    return SystemPalette::color(over ? SystemColor::separator : SystemColor::controlBackground).rgba();
}

}  // namespace

size_t qHash(const ThumbnailBoxFrame::Key& key, size_t seed)
{
    return qHashMulti(seed, key.over, key.size.width(), key.size.height(), key.offset.x(), key.offset.y(), key.scale,
                      key.colour);
}

void ThumbnailBoxFrame::drawUnderDirectly(QPainter& painter, const QRectF& box)
{
    painter.save();
    // A soft shadow one point below the box.
    for (int step = 3; step >= 1; --step) {
        painter.fillPath(roundedBox(box.adjusted(-step * 0.5, -step * 0.5 + 1, step * 0.5, step * 0.5 + 1),
                                    cornerRadius + step * 0.5),
                         QColor(0, 0, 0, int(0.18 * 255 / 3)));
    }
    painter.fillPath(roundedBox(box, cornerRadius), SystemPalette::color(SystemColor::controlBackground));
    painter.restore();
}

void ThumbnailBoxFrame::drawOverDirectly(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setPen(QPen(SystemPalette::color(SystemColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedBox(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    painter.restore();
}

void ThumbnailBoxFrame::drawUnder(QPainter& painter, const QRectF& box)
{
    drawKept(painter, box, false);
}

void ThumbnailBoxFrame::drawOver(QPainter& painter, const QRectF& box)
{
    drawKept(painter, box, true);
}

void ThumbnailBoxFrame::drawKept(QPainter& painter, const QRectF& box, bool over)
{
    const auto direct = [&] { over ? drawOverDirectly(painter, box) : drawUnderDirectly(painter, box); };
    const QTransform device = painter.deviceTransform();
    const bool copyable = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster
                          && device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0
                          && painter.compositionMode() == QPainter::CompositionMode_SourceOver
                          && painter.opacity() == 1.0 && painter.testRenderHint(QPainter::Antialiasing);
    if (!copyable || box.isEmpty()) {
        direct();
        return;
    }
    const QRectF bounds = device.mapRect(frameExtent(box));
    if (!(bounds.width() < 4096 && bounds.height() < 4096 && std::isfinite(bounds.left())
          && std::isfinite(bounds.top()))) {
        direct();
        return;
    }
    // Whole device pixels apart, the shapes cover the same pixels alike: the image is drawn at the box's place
    // within its first pixel and copied to any box of that size at that place.
    const QPoint origin(int(std::floor(bounds.left())), int(std::floor(bounds.top())));
    const QSize pixels(int(std::ceil(bounds.right())) - origin.x(), int(std::ceil(bounds.bottom())) - origin.y());
    const QPointF corner = device.map(box.topLeft()) - QPointF(origin);
    const Key key{over, box.size(), corner, device.m11(), frameColour(over)};
    auto kept = m_images.find(key);
    if (kept == m_images.end()) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter layer(&image);
        layer.setRenderHints(painter.renderHints());
        layer.setTransform(device * QTransform::fromTranslate(-origin.x(), -origin.y()));
        over ? drawOverDirectly(layer, box) : drawUnderDirectly(layer, box);
        layer.end();
        if (m_images.size() >= kMaxKeptFrames)
            m_images.clear();
        kept = m_images.insert(key, std::move(image));
    }
    // Back to the device's own pixels: the image lands on whole pixels, unscaled.
    painter.save();
    painter.resetTransform();
    const QTransform base = painter.deviceTransform();
    if (base.type() > QTransform::TxScale || base.m11() != base.m22() || base.m11() <= 0) {
        painter.restore();
        direct();
        return;
    }
    // Pixel for pixel: smoothing has nothing to do and would send the copy down the engine's slow path.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (kept->devicePixelRatio() != base.m11())
        kept->setDevicePixelRatio(base.m11());
    painter.drawImage(base.inverted().map(QPointF(origin)), *kept);
    painter.restore();
}

}  // namespace qv::ui
