#pragma once

#include <QWidget>

#include "PaintCore/HSLColor.h"

namespace qv::paintapp {

/// The colour editor's luminance strip for the current hue and saturation (240 at the top, 0 at the bottom)
/// with a triangle pointing at the current luminance. Presses and drags report the height, which may lie
/// outside the view: the model clamps it.
class LuminanceBarView final : public QWidget {
    Q_OBJECT
public:
    explicit LuminanceBarView(QWidget* parent = nullptr);

    paint::HSLColor hsl() const { return m_hsl; }
    void setHsl(paint::HSLColor hsl);

Q_SIGNALS:
    void picked(double y, double height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    paint::HSLColor m_hsl;
};

}  // namespace qv::paintapp
