#pragma once

#include <QImage>
#include <QWidget>

#include "PaintCore/HSLColor.h"

namespace qv::paintapp {

/// The colour editor's hue (left to right) and saturation (top 240 to bottom 0) field at luminance 120, with a
/// cross marking the current colour. The field is rendered at the device pixel ratio once per pixel size.
/// Presses and drags report the point, which may lie outside the view: the model clamps it.
class HueSaturationMatrixView final : public QWidget {
    Q_OBJECT
public:
    explicit HueSaturationMatrixView(QWidget* parent = nullptr);

    paint::HSLColor hsl() const { return m_hsl; }
    void setHsl(paint::HSLColor hsl);
    /// The pixel size the cached field was last rendered at; empty before the first paint.
    QSize renderedSize() const { return m_imageSize; }
    /// The field for a pixel size; a null image when either side is not positive.
    static QImage render(QSize pixels);

Q_SIGNALS:
    void picked(QPointF point, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    paint::HSLColor m_hsl;
    QImage m_image;
    QSize m_imageSize;
};

}  // namespace qv::paintapp
