#pragma once

#include <QList>
#include <QObject>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "WindowKit/WindowObserving.h"

namespace qv::windowkit {

/// Ends a hub subscription when cancelled or destroyed; cancelling twice, or after the hub is gone,
/// does nothing.
using WindowEventSubscription = qv::Subscription;

/// Fans the events of one source out to any number of subscribers, in subscription order, synchronously
/// on the main thread. The source runs only while someone listens: the first subscriber starts it, the
/// cancel that leaves none stops it. The hub does not own the source, and does not stop it when
/// destroyed.
class WindowEventHub final : public QObject {
    Q_OBJECT

public:
    explicit WindowEventHub(WindowObserving& observer, QObject* parent = nullptr);
    ~WindowEventHub() override;

    /// Each call adds a subscriber, also for a handler already subscribed. A subscriber added while
    /// an event is delivered receives the next event first.
    [[nodiscard]] WindowEventSubscription subscribe(WindowObserving::Handler handler);

    qsizetype subscriberCount() const;

private:
    struct Subscriber {
        quint64 id = 0;
        WindowObserving::Handler handler;
    };

    void deliver(const WindowEvent& event);
    void cancel(quint64 id);

    WindowObserving& m_observer;
    QList<Subscriber> m_subscribers;
    quint64 m_nextID = 0;
};

}  // namespace qv::windowkit
