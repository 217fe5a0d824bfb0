#pragma once

#include <optional>

#include <QWidget>

#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/ZoomLevel.h"

class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

namespace qv::paintapp {

/// The strip along the bottom of the paint window: pointer position, selection and image sizes on the left,
/// the zoom field, fit, out and in buttons and the zoom slider on the right. It shows what its owner gives it
/// and never changes the zoom itself: a request goes out as a signal, and the owner answers with setZoom().
/// Texts are formatted in the default locale. Main thread only.
class PaintStatusBar final : public QWidget {
    Q_OBJECT
public:
    /// Slider positions per unit of the 0 ... 1 zoom fraction: fine enough for the snap to presets.
    static constexpr int sliderSteps = 10000;

    explicit PaintStatusBar(QWidget* parent = nullptr);

    void applyLanguage();
    void setZoom(paint::ZoomLevel zoom);
    /// None while the pointer is off the canvas.
    void setCursorPixel(std::optional<paint::PixelPoint> point);
    void setSelection(const paint::PixelRect& rect);
    void setImageSize(qint64 width, qint64 height);

    paint::ZoomLevel zoom() const { return m_zoom; }
    /// The zoom as the field shows it when no one types there, in the window's language.
    QString zoomText() const;

Q_SIGNALS:
    void zoomRequested(qv::paint::ZoomLevel zoom);
    void zoomFitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void zoomTyped();
    void sliderMoved(int value);
    void request(paint::ZoomLevel zoom);
    void showZoomText();
    void showCursor();
    void showSelection();

    QLabel* m_position;
    QLabel* m_selectionSize;
    QLabel* m_imageSizeText;
    QLineEdit* m_zoomField;
    QToolButton* m_zoomFit;
    QToolButton* m_zoomOut;
    QToolButton* m_zoomIn;
    QSlider* m_slider;
    paint::ZoomLevel m_zoom = paint::ZoomLevel::normal();
    std::optional<paint::PixelPoint> m_cursor;
    std::optional<paint::PixelRect> m_selection;
};

}  // namespace qv::paintapp
