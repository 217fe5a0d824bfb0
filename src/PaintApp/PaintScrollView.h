#pragma once

#include <optional>

#include <QPointer>
#include <QScrollArea>

#include "PaintCore/ZoomStepAccumulator.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv::paintapp {

class RulerView;

/// The canvas's scroll view. Scrolling with the zoom modifier (or Control alone, or Command alone) and pinching
/// turn into whole zoom steps around the pointer; presses on the empty area around the canvas are reported at
/// their release; and the canvas is always placed on the device-pixel grid, so that its pixels, mapped onto
/// device pixels, are never drawn at a fractional offset under a fractional scale factor. The two rulers sit in
/// the viewport's margins. Main thread only.
class PaintScrollView final : public QScrollArea {
    Q_OBJECT
public:
    explicit PaintScrollView(QWidget* parent = nullptr);

    ModifierCombo zoomModifier() const { return m_zoomModifier; }
    /// Applies from the next event.
    void setZoomModifier(ModifierCombo modifier) { m_zoomModifier = modifier; }

    /// Takes both rulers into the viewport's margins; either may be null.
    void setRulers(RulerView* horizontal, RulerView* vertical);
    bool rulersVisible() const { return m_rulersVisible; }
    void setRulersVisible(bool visible);
    /// The top-left of the visible area in view points.
    QPointF visibleOrigin() const;

    /// The whole logical coordinate nearest to `logical` that lies on the device-pixel grid at `scale`, looking
    /// first in the direction the grid rounding points; `logical` itself when it is on the grid, when the scale
    /// is no positive finite number, or when no whole coordinate nearby is on the grid.
    static int gridCoordinate(int logical, double scale);

Q_SIGNALS:
    /// Positive steps zoom in; the pointer is in the canvas's coordinates ((0, 0) without a canvas).
    void zoomStepsRequested(int steps, QPointF point);
    /// A press and release outside the canvas; true when the press was the secondary button's.
    void backgroundClicked(bool secondary);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Handles a pinch; false for other native gestures.
    bool pinch(QEvent* event);
    QPointF canvasPoint(QPointF global) const;
    void alignCanvas();
    void watchAncestors();
    void placeRulers();

    ModifierCombo m_zoomModifier = ModifierCombo::command;
    paint::ZoomStepAccumulator m_wheel{paint::ZoomStepAccumulator::scrollUnit};
    paint::ZoomStepAccumulator m_pinch{paint::ZoomStepAccumulator::magnifyUnit};
    /// A press outside the canvas waiting for its release; true for the secondary button.
    std::optional<bool> m_pendingBackgroundClick;
    QPointer<RulerView> m_horizontal;
    QPointer<RulerView> m_vertical;
    bool m_rulersVisible = false;
    bool m_aligning = false;
};

}  // namespace qv::paintapp
