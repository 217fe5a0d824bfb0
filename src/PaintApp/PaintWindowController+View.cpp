#include <algorithm>
#include <cmath>
#include <utility>

#include <QScrollBar>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintCore/PixelSize.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

/// Points kept free around the canvas when it is fitted.
constexpr double fitMargin = 8;

}  // namespace

void PaintWindowController::zoomIn()
{
    m_canvasView->setZoom(m_canvasView->zoom().next());
}

void PaintWindowController::zoomOut()
{
    m_canvasView->setZoom(m_canvasView->zoom().previous());
}

void PaintWindowController::zoomNormal()
{
    m_canvasView->setZoom(ZoomLevel::normal());
}

void PaintWindowController::zoomToFit()
{
    // The viewport already lies inside the scroll area's insets.
    const QSize viewport = m_scrollView->viewport()->size();
    const QSizeF available(viewport.width() - fitMargin, viewport.height() - fitMargin);
    const PixelSize canvas{m_document->canvas().width(), m_document->canvas().height()};
    m_canvasView->setZoom(ZoomLevel::fitting(canvas, available, m_canvasView->backingScale()));
    m_scrollView->horizontalScrollBar()->setValue(m_scrollView->horizontalScrollBar()->minimum());
    m_scrollView->verticalScrollBar()->setValue(m_scrollView->verticalScrollBar()->minimum());
}

void PaintWindowController::zoom(int steps, QPointF around)
{
    if (steps == 0)
        return;
    const ZoomLevel old = m_canvasView->zoom();
    ZoomLevel level = old;
    for (int i = 0; i < std::abs(steps); ++i)
        level = steps > 0 ? level.next() : level.previous();
    if (level == old)
        return;
    QScrollBar* horizontal = m_scrollView->horizontalScrollBar();
    QScrollBar* vertical = m_scrollView->verticalScrollBar();
    const QPointF origin(horizontal->value(), vertical->value());
    const double ratio = double(level.permille) / double(old.permille);
    const QPointF to(around.x() * ratio - (around.x() - origin.x()), around.y() * ratio - (around.y() - origin.y()));
    m_canvasView->setZoom(level);
    // The scroll bars take the new range from the resized view and clamp what scrolling cannot reach.
    horizontal->setValue(int(std::lround(to.x())));
    vertical->setValue(int(std::lround(to.y())));
}

void PaintWindowController::toggleFullScreen()
{
    if (!m_window)
        return;
    if (!m_window->isFullScreen())
        m_viewBeforeFullScreen = ViewBeforeFullScreen{m_scrollView->visibleOrigin(), m_canvasView->zoom().permille};
    m_window->setWindowState(m_window->windowState() ^ Qt::WindowFullScreen);
}

void PaintWindowController::restoreViewAfterFullScreen()
{
    if (!m_viewBeforeFullScreen || !m_window || m_window->isFullScreen())
        return;
    const ViewBeforeFullScreen before = *std::exchange(m_viewBeforeFullScreen, std::nullopt);
    // A zoom changed meanwhile keeps the same part of the picture at the top-left.
    const double ratio = double(m_canvasView->zoom().permille) / double(std::max(before.permille, 1));
    // The scroll bars clamp what the restored view cannot reach.
    m_scrollView->horizontalScrollBar()->setValue(int(std::lround(before.origin.x() * ratio)));
    m_scrollView->verticalScrollBar()->setValue(int(std::lround(before.origin.y() * ratio)));
}

void PaintWindowController::setTextOptionsVisible(bool visible)
{
    if (!visible && !m_textOptionsBar)
        return;
    WindowTextOptionsBar* bar = textOptionsBar();
    if (visible)
        bar->apply(m_document->textOptions());
    if (bar->isVisibleTo(m_window.get()) == visible && (m_textOptionsBar->height() > 0) == visible)
        return;
    bar->setVisible(visible);
    bar->setFixedHeight(visible ? textOptionsBarHeight : 0);
}

}  // namespace qv::paintapp
