#include "QuorvelleCoreUI/RerurToolTipController.h"

#include <QCoreApplication>
#include <QEvent>

#include "QuorvelleCoreUI/RerurToolTipPresenter.h"

namespace qv {

RerurToolTipController::RerurToolTipController(QWidget* view, QString text)
    : QObject(view), m_view(view), m_text(std::move(text))
{
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        cancelPending();
        RerurToolTipPresenter::shared().show(this);
    });
    view->setAccessibleDescription(m_text);
    view->installEventFilter(this);
}

RerurToolTipController::~RerurToolTipController()
{
    cancelPending();
    RerurToolTipPresenter::shared().hide(this);
}

void RerurToolTipController::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (m_view)
        m_view->setAccessibleDescription(text);
    RerurToolTipPresenter::shared().textChanged(this);
}

void RerurToolTipController::detach()
{
    cancelPending();
    RerurToolTipPresenter::shared().hide(this);
    if (m_view && !m_detached) {
        m_view->removeEventFilter(this);
        m_view->setAccessibleDescription(QString());
    }
    m_detached = true;
}

void RerurToolTipController::onEntered()
{
    cancelPending();
    m_pending.start(RerurToolTipPresenter::shared().timings().delay);
    // A press anywhere during the delay cancels the tooltip.
    qApp->installEventFilter(this);
    m_watchingPresses = true;
}

void RerurToolTipController::cancelPending()
{
    m_pending.stop();
    if (m_watchingPresses) {
        qApp->removeEventFilter(this);
        m_watchingPresses = false;
    }
}

bool RerurToolTipController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && !m_detached) {
        if (event->type() == QEvent::Enter) {
            onEntered();
        } else if (event->type() == QEvent::Leave) {
            cancelPending();
            RerurToolTipPresenter::shared().hide(this);
        }
    }
    if (m_watchingPresses
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        cancelPending();
    return false;
}

}  // namespace qv

#include "moc_RerurToolTipController.cpp"
