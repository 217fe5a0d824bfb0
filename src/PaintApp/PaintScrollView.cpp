#include "PaintApp/PaintScrollView.h"

#include <cmath>

#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "PaintApp/RulerView.h"
#include "PaintCore/DisplayScale.h"
#include "PaintCore/RulerTicks.h"
#include "QuorvelleUI/SpokenName.h"

namespace qv::paintapp {

using paint::DisplayScale;
using paint::ZoomStepAccumulator;

namespace {

/// Far enough for every scale of a whole number over at most 8, which covers the usual fractional factors.
constexpr int gridSearch = 8;

bool onGrid(int logical, double scale)
{
    return std::abs(DisplayScale::aligned(QPointF(logical, 0), scale).x() - logical) < 1e-6;
}

}  // namespace

PaintScrollView::PaintScrollView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("paint.scrollView"));
    ui::nameInSuiteLanguage(*this, QStringLiteral("paint.canvas.scrollView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setObjectName(QStringLiteral("paint.scrollView.viewport"));
    ui::nameInSuiteLanguage(*viewport(), QStringLiteral("paint.canvas.visiblePart"));
    horizontalScrollBar()->setObjectName(QStringLiteral("paint.scrollView.horizontalScrollBar"));
    ui::nameInSuiteLanguage(*horizontalScrollBar(), QStringLiteral("paint.canvas.horizontalScrollBar"));
    verticalScrollBar()->setObjectName(QStringLiteral("paint.scrollView.verticalScrollBar"));
    ui::nameInSuiteLanguage(*verticalScrollBar(), QStringLiteral("paint.canvas.verticalScrollBar"));
}

int PaintScrollView::gridCoordinate(int logical, double scale)
{
    if (!(std::isfinite(scale) && scale > 0) || onGrid(logical, scale))
        return logical;
    const int toward = DisplayScale::aligned(QPointF(logical, 0), scale).x() > logical ? 1 : -1;
    for (int k = 1; k <= gridSearch; ++k) {
        if (onGrid(logical + toward * k, scale))
            return logical + toward * k;
        if (onGrid(logical - toward * k, scale))
            return logical - toward * k;
    }
    return logical;
}

void PaintScrollView::setRulers(RulerView* horizontal, RulerView* vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    for (RulerView* ruler : {horizontal, vertical}) {
        if (ruler && ruler->parentWidget() != this)
            ruler->setParent(this);
    }
    setRulersVisible(m_rulersVisible);
}

void PaintScrollView::setRulersVisible(bool visible)
{
    m_rulersVisible = visible;
    const int thickness = int(paint::RulerTicks::thickness);
    setViewportMargins(visible && m_vertical ? thickness : 0, visible && m_horizontal ? thickness : 0, 0, 0);
    for (RulerView* ruler : {m_horizontal.data(), m_vertical.data()}) {
        if (ruler)
            ruler->setVisible(visible);
    }
    placeRulers();
}

void PaintScrollView::placeRulers()
{
    const QRect port = viewport()->geometry();
    const int thickness = int(paint::RulerTicks::thickness);
    if (m_horizontal)
        m_horizontal->setGeometry(port.x(), port.y() - thickness, port.width(), thickness);
    if (m_vertical)
        m_vertical->setGeometry(port.x() - thickness, port.y(), thickness, port.height());
}

QPointF PaintScrollView::visibleOrigin() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF PaintScrollView::canvasPoint(QPointF global) const
{
    const QWidget* canvas = widget();
    return canvas ? canvas->mapFromGlobal(global) : QPointF();
}

void PaintScrollView::wheelEvent(QWheelEvent* event)
{
    const ModifierCombo held = ModifierCombo::fromQt(event->modifiers());
    if (held != ModifierCombo::control && held != ModifierCombo::command && held != m_zoomModifier) {
        m_wheel.reset();
        QScrollArea::wheelEvent(event);
        return;
    }
    // A zooming wheel never scrolls, and the inertia that follows the fingers neither zooms nor scrolls.
    event->accept();
    if (event->phase() == Qt::ScrollMomentum)
        return;
    if (event->phase() == Qt::ScrollBegin)
        m_wheel.reset();
    const int steps = event->pixelDelta().isNull() ? ZoomStepAccumulator::notchSteps(event->angleDelta().y())
                                                   : m_wheel.add(event->pixelDelta().y());
    if (steps != 0)
        Q_EMIT zoomStepsRequested(steps, canvasPoint(event->globalPosition()));
    if (event->phase() == Qt::ScrollEnd)
        m_wheel.reset();
}

bool PaintScrollView::pinch(QEvent* event)
{
    if (event->type() != QEvent::NativeGesture)
        return false;
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
    case Qt::EndNativeGesture:
        m_pinch.reset();
        break;
    case Qt::ZoomNativeGesture:
        if (const int steps = m_pinch.add(gesture->value()))
            Q_EMIT zoomStepsRequested(steps, canvasPoint(gesture->globalPosition()));
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

void PaintScrollView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        m_pendingBackgroundClick = event->button() == Qt::RightButton;
        event->accept();
        return;
    }
    QScrollArea::mousePressEvent(event);
}

void PaintScrollView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void PaintScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The button of the press counts, not that of the release.
    if (const std::optional<bool> pending = std::exchange(m_pendingBackgroundClick, std::nullopt))
        Q_EMIT backgroundClicked(*pending);
}

bool PaintScrollView::event(QEvent* event)
{
    if (pinch(event))
        return true;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchAncestors();
        alignCanvas();
        break;
    case QEvent::Move:
    case QEvent::ScreenChangeInternal:
        alignCanvas();
        break;
    default:
        break;
    }
    return QScrollArea::event(event);
}

bool PaintScrollView::viewportEvent(QEvent* event)
{
    if (pinch(event))
        return true;
    // Scroll bars coming and going resize the viewport alone.
    if (event->type() == QEvent::Resize)
        placeRulers();
    if (event->type() == QEvent::ChildAdded) {
        // The canvas swallows pinches it does not use; they are watched on their way in.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    return QScrollArea::viewportEvent(event);
}

bool PaintScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && pinch(event))
        return true;
    const bool result = QScrollArea::eventFilter(watched, event);
    if (event->type() == QEvent::Move && !m_aligning && watched != viewport())
        alignCanvas();
    return result;
}

void PaintScrollView::watchAncestors()
{
    // Moving any enclosing widget moves the canvas within the window without telling it.
    for (QWidget* w = parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        w->installEventFilter(this);
}

void PaintScrollView::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    alignCanvas();
}

void PaintScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeRulers();
    alignCanvas();
}

void PaintScrollView::alignCanvas()
{
    QWidget* canvas = widget();
    if (!canvas || m_aligning)
        return;
    const double scale = canvas->devicePixelRatioF();
    const QPoint inWindow = canvas->mapTo(canvas->window(), QPoint());
    const QPoint onGrid(gridCoordinate(inWindow.x(), scale), gridCoordinate(inWindow.y(), scale));
    if (onGrid == inWindow)
        return;
    m_aligning = true;
    canvas->move(canvas->pos() + onGrid - inWindow);
    m_aligning = false;
}

}  // namespace qv::paintapp

#include "moc_PaintScrollView.cpp"
