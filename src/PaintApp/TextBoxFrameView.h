#pragma once

#include <QWidget>

#include "PaintCore/CanvasScale.h"
#include "PaintCore/PixelRect.h"

namespace qv::paintapp {

/// The dashed frame with eight handles drawn around the in-place text editor. It lies 4 points outside the
/// editor on every side and is transparent for the mouse: presses reach the canvas view and the editor beneath.
class TextBoxFrameView final : public QWidget {
    Q_OBJECT
public:
    explicit TextBoxFrameView(QWidget* parent = nullptr);

    const paint::PixelRect& box() const { return m_rect; }
    const paint::CanvasScale& scale() const { return m_scale; }
    /// The text box in canvas pixels and the canvas view's scale.
    void setBox(const paint::PixelRect& rect, const paint::CanvasScale& scale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    paint::PixelRect m_rect;
    paint::CanvasScale m_scale;
};

}  // namespace qv::paintapp
