#include "Snap/PointerMonitor.h"

#include <QPointer>
#include <QTimer>

#include "WindowKit/CoordinateSpace.h"

namespace qv::snap {

using windowkit::CoordinateSpace;

std::function<qv::Subscription(std::function<void()>)> PointerMonitor::timerTicker(std::chrono::milliseconds interval)
{
    return [interval](std::function<void()> onTick) {
        auto* timer = new QTimer;
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(onTick));
        timer->start(interval);
        return qv::Subscription([guard = QPointer(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        });
    };
}

PointerMonitor::PointerMonitor(Sources sources, std::function<bool()> pollsPointer, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_pollsPointer(std::move(pollsPointer))
{
}

PointerMonitor::~PointerMonitor()
{
    stop();
}

void PointerMonitor::start()
{
    if (m_monitor)
        return;
    m_monitor = m_sources.buttons([self = QPointer(this)](const ButtonEvent& event) {
        if (self)
            self->receive(event);
    });
}

void PointerMonitor::stop()
{
    m_monitor.reset();
    stopTracking();
}

double PointerMonitor::now() const
{
    return std::chrono::duration<double>(m_sources.clock().time_since_epoch()).count();
}

QRectF PointerMonitor::screenUnder(const QPointF& point, const QList<QRectF>& screens, qreal primaryHeight)
{
    // The screen rule is written for bottom-up data; both sides are turned over with the same height.
    QList<QRectF> bottomUp;
    bottomUp.reserve(screens.size());
    for (const QRectF& s : screens)
        bottomUp.append(CoordinateSpace::toAppKit(s, primaryHeight));
    const auto index = CoordinateSpace::screenIndex(CoordinateSpace::toAppKit(point, primaryHeight), bottomUp);
    return index ? screens[*index] : QRectF();
}

void PointerMonitor::receive(const ButtonEvent& event)
{
    const double at = now();
    if (event.type == ButtonEvent::Type::leftDown || m_screens.isEmpty())
        m_screens = m_sources.screens();
    const QRectF screen = screenUnder(event.position, m_screens, m_sources.primaryHeight());
    m_lastScreen = screen;
    QPointer self(this);
    switch (event.type) {
    case ButtonEvent::Type::leftDown:
        Q_EMIT input(pointerevent::MouseDown{event.position, at}, screen);
        if (!self)
            return;
        m_buttonDown = true;
        startTracking();
        break;
    case ButtonEvent::Type::leftDragged:
        Q_EMIT input(pointerevent::Drag{event.position, at, event.command}, screen);
        if (!self)
            return;
        startListeningToKeyboard();
        break;
    case ButtonEvent::Type::leftUp:
        Q_EMIT input(pointerevent::MouseUp{event.position, at}, screen);
        if (!self)
            return;
        m_buttonDown = false;
        if (!m_pollsPointer())
            stopTracking();
        else
            m_keyMonitor.reset();
        break;
    }
}

void PointerMonitor::startTracking()
{
    if (m_ticker)
        return;
    m_ticker = m_sources.ticker([self = QPointer(this)] {
        if (self)
            self->tick();
    });
}

void PointerMonitor::tick()
{
    QPointer self(this);
    if (m_sources.queued) {
        m_sources.queued();
        if (!self || !m_ticker)
            return;
    }
    const double at = now();
    if (!m_buttonDown) {
        if (!m_pollsPointer()) {
            stopTracking();
            return;
        }
        Q_EMIT input(pointerevent::Hover{m_sources.pointer(), at}, m_lastScreen);
        if (!self)
            return;
    }
    Q_EMIT input(pointerevent::Tick{at}, m_lastScreen);
}

void PointerMonitor::stopTracking()
{
    m_ticker.reset();
    m_keyMonitor.reset();
}

void PointerMonitor::startListeningToKeyboard()
{
    if (m_keyMonitor)
        return;
    m_keyMonitor = m_sources.escape([self = QPointer(this)] {
        if (self)
            Q_EMIT self->input(pointerevent::Cancel{}, self->m_lastScreen);
    });
}

}  // namespace qv::snap

#include "moc_PointerMonitor.cpp"
