#include "QuorvelleCoreUI/RerurToolTipPresenter.h"

#include <climits>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

#include "QuorvelleCoreUI/CursorImage.h"
#include "QuorvelleCoreUI/RerurToolTipController.h"
#include "QuorvelleCoreUI/RerurToolTipView.h"

namespace qv {

namespace {

RerurToolTipPresenter* g_presenter = nullptr;

// Widgets must go before the application object does.
void destroyPresenter()
{
    delete g_presenter;
    g_presenter = nullptr;
}

constexpr int kHorizontalMargin = 6;
constexpr int kVerticalMargin = 3;

}  // namespace

RerurToolTipPresenter& RerurToolTipPresenter::shared()
{
    if (!g_presenter) {
        g_presenter = new RerurToolTipPresenter;
        qAddPostRoutine(destroyPresenter);
    }
    return *g_presenter;
}

RerurToolTipPresenter::RerurToolTipPresenter()
{
    m_heartbeat.setTimerType(Qt::CoarseTimer);
    m_autopop.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &RerurToolTipPresenter::onHeartbeat);
    connect(&m_autopop, &QTimer::timeout, this, qOverload<>(&RerurToolTipPresenter::hide));
}

void RerurToolTipPresenter::ensurePanel()
{
    if (m_panel)
        return;
    auto* view = new RerurToolTipView;
    m_label = view->label();
    m_panel = view;
    // The presenter owns the panel; it is deleted with the presenter.
    connect(this, &QObject::destroyed, view, &QObject::deleteLater);
}

bool RerurToolTipPresenter::pointerIsOver(QWidget* view)
{
    if (!view || !view->isVisible())
        return false;
    const QPoint pointer = QCursor::pos(view->screen());
    if (!view->visibleRegion().contains(view->mapFromGlobal(pointer)))
        return false;
    // The frontmost of the application's windows at the pointer must be the view's own.
    QWidget* top = QApplication::widgetAt(pointer);
    return top && top->window() == view->window();
}

void RerurToolTipPresenter::show(RerurToolTipController* controller)
{
    QWidget* view = controller ? controller->view() : nullptr;
    if (!view || !view->window()->isVisible())
        return;
    if (!ToolTipPolicy::mayShow(QGuiApplication::mouseButtons(), QApplication::activeModalWidget() != nullptr))
        return;
    if (!pointerIsOver(view))
        return;
    m_current = controller;
    ensurePanel();
    layOut(controller->text());
    place();
    m_panel->show();
    m_panel->raise();
    m_autopop.start(m_timings.autopop);
    installWatchers();
}

void RerurToolTipPresenter::hide(RerurToolTipController* controller)
{
    if (controller && m_current == controller)
        hide();
}

void RerurToolTipPresenter::hide()
{
    removeWatchers();
    m_current = nullptr;
    if (m_panel && m_panel->isVisible())
        m_panel->hide();
}

void RerurToolTipPresenter::textChanged(RerurToolTipController* controller)
{
    if (!controller || m_current != controller || !m_panel || !m_panel->isVisible() || !controller->view())
        return;
    layOut(controller->text());
    place();
}

void RerurToolTipPresenter::layOut(const QString& text)
{
    m_label->setText(text);
    const QFontMetrics metrics(m_label->font());
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, ToolTipGeometry::maximumTextWidth, INT_MAX / 2), Qt::TextWordWrap, text);
    const QSize content(needed.width() + 2 * kHorizontalMargin, needed.height() + 2 * kVerticalMargin);
    m_panel->resize(content);
    m_label->setGeometry(kHorizontalMargin, kVerticalMargin, content.width() - 2 * kHorizontalMargin,
                         content.height() - 2 * kVerticalMargin);
}

void RerurToolTipPresenter::place()
{
    QWidget* view = m_current ? m_current->view() : nullptr;
    const auto cursor = CursorImage::current();
    // Off X11 an ordinary arrow is assumed.
    const QPoint pointer = cursor ? cursor->position : QCursor::pos();
    const QRectF cursorRect = ToolTipGeometry::cursorRect(pointer, cursor ? QPointF(cursor->hotSpot) : QPointF(),
                                                          cursor ? QSizeF(cursor->size) : QSizeF(16, 16));
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen && view)
        screen = view->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRectF visible = screen ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1, 1);
    m_panel->move(ToolTipGeometry::origin(cursorRect, m_panel->size(), visible).toPoint());
}

void RerurToolTipPresenter::installWatchers()
{
    if (!m_watching) {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                hide();
        });
        m_watching = true;
    }
    if (!m_heartbeat.isActive())
        m_heartbeat.start(m_timings.heartbeat);
}

void RerurToolTipPresenter::removeWatchers()
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
        m_watching = false;
    }
    m_heartbeat.stop();
    m_autopop.stop();
}

void RerurToolTipPresenter::onHeartbeat()
{
    if (!m_current || !pointerIsOver(m_current->view()))
        hide();
}

bool RerurToolTipPresenter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        hide();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Close:
        if (watched != m_panel && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            hide();
        break;
    default:
        break;
    }
    return false;
}

}  // namespace qv

#include "moc_RerurToolTipPresenter.cpp"
