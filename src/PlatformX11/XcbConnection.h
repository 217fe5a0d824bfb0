#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QObject>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Subscription.h"

#include <xcb/xcb.h>

class QSocketNotifier;

namespace qv::platform {

/// Frees what xcb hands out (replies, events, errors).
struct XcbFree {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, XcbFree>;

/// Why a checked request failed: the X error code the server sent, or 0 when no answer came before the deadline
/// or the connection broke.
struct XcbRequestError {
    quint8 code = 0;

    bool operator==(const XcbRequestError&) const = default;
};

/// Questions asked once whose answers are kept however late they come, each handed to its handler once it is in.
/// Both kinds of connection keep theirs here; the connection decides when to look (`take`) and how long to wait.
class XcbDueReplies final {
public:
    using Handler = std::function<void(XcbPtr<void> reply)>;

    void add(unsigned int sequence, Handler handler) { m_due.push_back({sequence, std::move(handler)}); }
    /// Hands out the replies that have come (null after an X error), without waiting. A handler may ask again, and
    /// that answer may be in already: it is taken too. A handler's own call while taking does nothing.
    void take(xcb_connection_t* connection);
    bool isEmpty() const { return m_due.empty(); }
    void clear() { m_due.clear(); }

private:
    struct Due {
        unsigned int sequence = 0;
        Handler handler;
    };
    std::deque<Due> m_due;
    bool m_taking = false;
};

/// A connection of its own to the X server, read from the main loop through a socket notifier. Every X11 reply
/// in the suite is waited for here.
///
/// Replies are never awaited without a bound: every wait takes a deadline, polls the socket until it passes and
/// then discards the late reply. The connection serves the window's thread, which never waits over 100 ms for the
/// server: a wait for a reply ends `replyTimeout` after it began at the latest, whatever later deadline its caller
/// gave (a batch of pipelined waits shares one such bound); a server slower than that gives no answer. Only
/// `waitForEvent`, which waits for another client's doing (a window manager's ConfigureNotify) that its caller
/// needs, keeps the caller's deadline: it serves callers that freeze no window (a command-line tool's move), while
/// the agent's window thread follows such events from the main loop instead. A connection that serves no window
/// (a test's own) may widen the bound with `setWaitBound`. Nothing here runs a nested event loop; events read while waiting are queued and
/// handed to the event handlers from the main loop afterwards, in the order the server sent them. X errors of
/// requests sent without a check are dropped: a window that vanished between two requests is an ordinary event.
/// Extension data is asked of xcb only once a round trip has shown it arrived, since xcb waits for it unbounded.
/// A question asked once whose answer may come after its bound (a connection's set-up on a busy server) is asked
/// with `whenAnswered`: its reply is kept, not discarded, and handed out from the main loop whenever it arrives.
///
/// Subclasses add what one library speaks (atoms, selected events) in their own factory: they connect with
/// `connectRaw`, check the connection with `screenOf`, construct, set up, then call `startReading`.
///
/// Main thread only.
class XcbConnection : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    /// The bound of every wait on the window's thread, and the usual deadline of a wait.
    static constexpr std::chrono::milliseconds replyTimeout{100};
    /// The usual deadline of a wait on a worker's own connection, which freezes no window.
    static constexpr std::chrono::milliseconds workerReplyTimeout{250};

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

    /// Connects to `displayName` (the DISPLAY of the environment when empty). Fails with xcb's connection error
    /// (`XCB_CONN_CLOSED_INVALID_SCREEN` when the display has no such screen).
    [[nodiscard]] static Expected<std::unique_ptr<XcbConnection>, int> open(const QByteArray& displayName = {});
    /// The same over a connection made elsewhere, which it takes over (and closes on failure).
    [[nodiscard]] static Expected<std::unique_ptr<XcbConnection>, int> adopt(xcb_connection_t* connection,
                                                                             int screenNumber = 0);
    ~XcbConnection() override;

    xcb_connection_t* raw() const { return m_connection; }
    const xcb_screen_t& screen() const { return *m_screen; }
    quint32 root() const { return m_screen->root; }
    bool hasError() const;

    void flush();

    /// How long one wait lasts at most; `replyTimeout` unless set.
    std::chrono::milliseconds waitBound() const { return m_waitBound; }
    void setWaitBound(std::chrono::milliseconds bound) { m_waitBound = bound; }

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

    /// Whether a request sent with a `_checked` function was carried out, known from a round trip made after it.
    [[nodiscard]] Expected<void, XcbRequestError> check(xcb_void_cookie_t cookie, Deadline deadline);
    /// A round trip: true once the server has answered every request sent before.
    bool sync(Deadline deadline);

    /// Asks for an extension's data without waiting; a later round trip brings it in.
    void prefetchExtension(xcb_extension_t* extension);
    /// The extension's data, or null when the server lacks it or did not answer in time. Makes a round trip
    /// unless one was made since the extension was asked for.
    const xcb_query_extension_reply_t* extension(xcb_extension_t* extension, Deadline deadline);

    /// Interns `names` in one batch; an atom without an answer is 0.
    QList<xcb_atom_t> internAtoms(std::span<const char* const> names, Deadline deadline);

    using ReplyHandler = XcbDueReplies::Handler;
    /// Hands the reply to request `sequence` (null after an X error) to `handler` whenever it arrives, however late:
    /// from the main loop once the socket was read, or inside `settle`. Never once the connection broke.
    void whenAnswered(unsigned int sequence, ReplyHandler handler);
    template <class Reply, class Cookie>
    void whenAnswered(Cookie cookie, std::function<void(XcbPtr<Reply>)> handler)
    {
        whenAnswered(cookie.sequence, [handler = std::move(handler)](XcbPtr<void> reply) {
            handler(XcbPtr<Reply>(static_cast<Reply*>(reply.release())));
        });
    }
    /// A round trip taken whenever it comes back: `done` runs, as a `whenAnswered` handler, once the server has
    /// answered every request sent before it, so that the data of the extensions asked for by then is in.
    void syncLater(std::function<void()> done);
    /// Hands out the `whenAnswered` replies that came, waiting (bounded as every wait) until none is due or the
    /// deadline passes; true when none is due.
    bool settle(Deadline deadline);
    /// Whether some `whenAnswered` reply has not come yet.
    bool hasDueReplies() const { return !m_due.isEmpty(); }

    /// A mark in the stream of events read from the server; `waitForEvent` looks only at events after it.
    quint64 eventMark() const { return m_eventSerial; }
    /// Reads events until one after `mark` satisfies `matches` or the deadline passes, the caller's own. Every event
    /// stays queued for the handlers.
    bool waitForEvent(quint64 mark, const std::function<bool(const xcb_generic_event_t&)>& matches, Deadline deadline);

    /// Called for every event (never for errors), on the main loop, until the subscription ends.
    qv::Subscription addEventHandler(EventHandler handler);

    /// Hands queued events to the handlers now. Normally the main loop does this.
    void dispatchEvents();

Q_SIGNALS:
    /// The server closed the connection; every later request fails.
    void connectionLost();

public:
    /// A raw connection to `displayName` (the DISPLAY of the environment when empty) and its screen number; every
    /// connection of the suite, a worker thread's included, is opened here.
    static std::pair<xcb_connection_t*, int> connectRaw(const QByteArray& displayName);
    /// The screen `screenNumber` of `connection`, or xcb's connection error; on failure the connection is closed.
    static Expected<const xcb_screen_t*, int> screenOf(xcb_connection_t* connection, int screenNumber);

protected:
    /// Takes over `connection`, whose `screen` came from `screenOf`.
    XcbConnection(xcb_connection_t* connection, const xcb_screen_t* screen);
    /// Watches the socket from the main loop; called once the set-up waits are over.
    void startReading();
    /// Sees every event as it is read off the socket, before any handler does (also during a wait).
    virtual void eventRead(const xcb_generic_event_t& event);

private:
    struct HandlerEntry {
        EventHandler handler;
        bool alive = true;
    };
    struct QueuedEvent {
        quint64 serial = 0;
        XcbPtr<xcb_generic_event_t> event;
    };

    /// `deadline`, or the end of the wait bound from now when that comes first.
    Deadline bounded(Deadline deadline) const;
    /// Moves every event the server has sent into the queue; true when any came.
    bool readEvents();
    /// Hands out the `whenAnswered` replies that have come, without waiting.
    void takeAnswers();
    void scheduleDispatch();
    void checkConnection();

    xcb_connection_t* m_connection = nullptr;
    const xcb_screen_t* m_screen = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    /// Extensions asked for since the last answered round trip, and those whose data has arrived.
    QList<xcb_extension_t*> m_extensionsAsked;
    QList<xcb_extension_t*> m_extensionsKnown;
    /// The request of the last answered round trip: every request before it has had its answer.
    std::optional<unsigned int> m_syncedSequence;
    XcbDueReplies m_due;
    std::deque<QueuedEvent> m_queue;
    quint64 m_eventSerial = 0;
    QList<std::shared_ptr<HandlerEntry>> m_handlers;
    bool m_dispatching = false;
    bool m_dispatchQueued = false;
    bool m_lost = false;
    std::chrono::milliseconds m_waitBound = replyTimeout;
};

}  // namespace qv::platform
