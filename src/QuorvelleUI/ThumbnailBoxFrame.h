#pragma once

#include <QHash>
#include <QImage>
#include <QRectF>

class QPainter;

namespace qv::ui {

/// The frame of a cell's thumbnail box: a soft shadow one point below the box and its background, drawn under the
/// image, and a hairline border drawn over it. Filling and stroking antialiased round rectangles costs the raster
/// engine a hand-off to its thread pool per shape, several per cell and frame; so each part is drawn once per box
/// size, position within a device pixel, scale and colour, kept as an image, and copied on later paints. A painter
/// the copy cannot stand for (rotation, another composition mode, opacity, another engine) gets the shapes drawn.
class ThumbnailBoxFrame {
public:
    /// The radius of the box's corners, which the image's clip shares.
    static constexpr qreal cornerRadius = 3;

    void drawUnder(QPainter& painter, const QRectF& box);
    void drawOver(QPainter& painter, const QRectF& box);

    /// The shapes themselves, as the kept images hold them.
    static void drawUnderDirectly(QPainter& painter, const QRectF& box);
    static void drawOverDirectly(QPainter& painter, const QRectF& box);

    /// Kept images, for tests.
    qsizetype keptImages() const { return m_images.size(); }

    struct Key {
        bool over = false;
        QSizeF size;
        QPointF offset;  // the box's corner inside its image, device pixels
        qreal scale = 1;
        QRgb colour = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

private:
    void drawKept(QPainter& painter, const QRectF& box, bool over);

    QHash<Key, QImage> m_images;
};

size_t qHash(const ThumbnailBoxFrame::Key& key, size_t seed = 0);

}  // namespace qv::ui
