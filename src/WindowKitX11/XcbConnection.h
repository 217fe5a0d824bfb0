#pragma once

#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSize>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "WindowKitX11/X11Atom.h"

#include <xcb/xcb.h>

class QSocketNotifier;

namespace qv::windowkit {

/// Frees what xcb hands out (replies, events).
struct XcbFree {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, XcbFree>;

/// The window layer's own connection to the X server, read from the main loop through a socket notifier.
///
/// Replies are never awaited without a bound: every wait takes a deadline, polls the socket until it passes and
/// then discards the late reply. Nothing here runs a nested event loop; events read while waiting are queued and
/// handed to the event handlers from the main loop afterwards, in the order the server sent them. X errors of
/// requests sent without a check are dropped: a window that vanished between two requests is an ordinary event.
///
/// Main thread only.
class XcbConnection final : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    /// The bound of every reply wait.
    static constexpr std::chrono::milliseconds replyTimeout{250};

    /// The instant after which a wait, or a batch of pipelined waits, gives up.
    class Deadline {
    public:
        explicit Deadline(Clock::time_point at) : m_at(at) {}
        /// `replyTimeout` from now.
        static Deadline fromNow(std::chrono::milliseconds timeout = replyTimeout);
        Clock::time_point at() const { return m_at; }
        bool hasPassed() const;
        /// Whole milliseconds left, rounded up; 0 once passed.
        int remainingMilliseconds() const;

    private:
        Clock::time_point m_at;
    };

    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;

    /// Connects to `displayName` (the DISPLAY of the environment when empty), interns the atoms, selects the
    /// root window's structure and property events and the RandR screen events. Null when the display cannot be
    /// reached.
    static std::unique_ptr<XcbConnection> open(const QByteArray& displayName = {});
    /// The same over a connection made elsewhere, which it takes over (and closes on failure).
    static std::unique_ptr<XcbConnection> adopt(xcb_connection_t* connection, int screenNumber = 0);
    ~XcbConnection() override;

    xcb_connection_t* raw() const { return m_connection; }
    quint32 root() const { return m_root; }
    /// The root window's size in pixels, kept current from its ConfigureNotify events.
    QSize rootSize() const { return m_rootSize; }
    bool hasError() const;
    quint32 atom(X11Atom atom) const { return m_atoms[static_cast<std::size_t>(atom)]; }
    /// The first event code of RandR; absent without the extension.
    std::optional<quint8> randrEventBase() const { return m_randrEventBase; }
    /// Whether X-Resource 1.2 (client pids from the server) is available.
    bool hasClientIds() const { return m_hasClientIds; }
    /// Whether RandR 1.5 monitors can be asked for.
    bool hasMonitors() const { return m_hasMonitors; }

    void flush();

    /// The reply to request `sequence`, or null after an X error, on a broken connection or when the deadline
    /// passed first (the late reply is then discarded).
    XcbPtr<void> waitForReply(unsigned int sequence, Deadline deadline);

    template <class Reply, class Cookie>
    XcbPtr<Reply> reply(Cookie cookie, Deadline deadline)
    {
        return XcbPtr<Reply>(static_cast<Reply*>(waitForReply(cookie.sequence, deadline).release()));
    }

    /// Drops the reply of a request that will not be waited for.
    void discardReply(unsigned int sequence);

    /// A mark in the stream of events read from the server; `waitForEvent` looks only at events after it.
    quint64 eventMark() const { return m_eventSerial; }
    /// Reads events until one after `mark` satisfies `matches` or the deadline passes. Every event stays queued
    /// for the handlers.
    bool waitForEvent(quint64 mark, const std::function<bool(const xcb_generic_event_t&)>& matches, Deadline deadline);

    /// Called for every event (never for errors), on the main loop, until the subscription ends.
    qv::Subscription addEventHandler(EventHandler handler);

    /// Hands queued events to the handlers now. Normally the main loop does this.
    void dispatchEvents();

Q_SIGNALS:
    /// The server closed the connection; every later request fails.
    void connectionLost();

private:
    struct HandlerEntry {
        EventHandler handler;
        bool alive = true;
    };
    struct QueuedEvent {
        quint64 serial = 0;
        XcbPtr<xcb_generic_event_t> event;
    };

    explicit XcbConnection(xcb_connection_t* connection, int screenNumber);
    bool setUp(int screenNumber);
    /// Moves every event the server has sent into the queue; true when any came.
    bool readEvents();
    void scheduleDispatch();
    void noteEvent(const xcb_generic_event_t& event);
    void checkConnection();

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    QSize m_rootSize;
    std::array<quint32, kX11AtomCount> m_atoms{};
    std::optional<quint8> m_randrEventBase;
    bool m_hasClientIds = false;
    bool m_hasMonitors = false;
    QSocketNotifier* m_notifier = nullptr;
    std::deque<QueuedEvent> m_queue;
    quint64 m_eventSerial = 0;
    QList<std::shared_ptr<HandlerEntry>> m_handlers;
    bool m_dispatching = false;
    bool m_dispatchQueued = false;
    bool m_lost = false;
};

} // namespace qv::windowkit
