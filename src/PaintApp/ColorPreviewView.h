#pragma once

#include <QWidget>

#include "PaintCore/RGBA.h"

namespace qv::paintapp {

/// A swatch of the colour being edited.
class ColorPreviewView final : public QWidget {
    Q_OBJECT
public:
    explicit ColorPreviewView(QWidget* parent = nullptr);

    paint::RGBA color() const { return m_color; }
    void setColor(paint::RGBA color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    paint::RGBA m_color = paint::RGBA::black;
};

}  // namespace qv::paintapp
