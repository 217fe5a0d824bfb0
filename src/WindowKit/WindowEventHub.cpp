#include "WindowKit/WindowEventHub.h"

#include <QPointer>

#include "QuorvelleCore/Foundation/MainThread.h"
#include "WindowKit/WindowEvent.h"

namespace qv::windowkit {

WindowEventHub::WindowEventHub(WindowObserving& observer, QObject* parent) : QObject(parent), m_observer(observer) {}

WindowEventHub::~WindowEventHub() = default;

WindowEventSubscription WindowEventHub::subscribe(WindowObserving::Handler handler)
{
    QV_ASSERT_MAIN_THREAD();
    const quint64 id = m_nextID++;
    const bool wasIdle = m_subscribers.isEmpty();
    m_subscribers.append({id, std::move(handler)});
    if (wasIdle) {
        // The source never keeps the hub alive; events it sends after the hub is gone are dropped.
        m_observer.start([hub = QPointer(this)](const WindowEvent& event) {
            if (hub)
                hub->deliver(event);
        });
    }
    return WindowEventSubscription([hub = QPointer(this), id] {
        if (hub)
            hub->cancel(id);
    });
}

qsizetype WindowEventHub::subscriberCount() const
{
    return m_subscribers.size();
}

void WindowEventHub::deliver(const WindowEvent& event)
{
    QV_ASSERT_MAIN_THREAD();
    // Changes made by a handler take effect with the next event: a subscriber cancelled now still
    // receives this one, one added now does not.
    const QList<Subscriber> snapshot = m_subscribers;
    for (const Subscriber& subscriber : snapshot)
        subscriber.handler(event);
}

void WindowEventHub::cancel(quint64 id)
{
    QV_ASSERT_MAIN_THREAD();
    const qsizetype removed = m_subscribers.removeIf([id](const Subscriber& s) { return s.id == id; });
    if (removed > 0 && m_subscribers.isEmpty())
        m_observer.stop();
}

}  // namespace qv::windowkit

#include "moc_WindowEventHub.cpp"
