#pragma once

#include <memory>

#include <QByteArray>

#include "PlatformX11/XcbConnection.h"

namespace qv::platform {

/// A plain connection of its own for one worker thread, where `XcbConnection` (read through the main loop) cannot
/// go. The same bounded waits: every reply is awaited until a deadline at most, then discarded. By default it selects
/// no events: what the server sends besides replies (errors of requests sent without a check) is read and dropped
/// during waits, so a window that vanished between two requests is an ordinary answer. A worker that selects events
/// and reads them itself (the raw input listener, the switcher's tap) opens it keeping them in xcb's queue.
///
/// Used by one thread at a time; opened, used and closed there.
class XcbThreadConnection final {
public:
    using Deadline = XcbConnection::Deadline;
    /// What a wait does with the events it reads off the socket.
    enum class Events { dropped, kept };

    /// Connects to `displayName` (the DISPLAY of the environment when empty). Fails with xcb's connection error
    /// (`XCB_CONN_CLOSED_INVALID_SCREEN` when the display names no screen of the server).
    [[nodiscard]] static Expected<std::unique_ptr<XcbThreadConnection>, int> open(const QByteArray& displayName = {},
                                                                                  Events events = Events::dropped);
    ~XcbThreadConnection();
    XcbThreadConnection(const XcbThreadConnection&) = delete;
    XcbThreadConnection& operator=(const XcbThreadConnection&) = delete;

    xcb_connection_t* raw() const { return m_connection; }
    const xcb_setup_t& setup() const { return *xcb_get_setup(m_connection); }
    const xcb_screen_t& screen() const { return *m_screen; }
    quint32 root() const { return m_screen->root; }
    bool hasError() const;

    /// The reply to request `sequence`, or null after an X error, on a broken connection or when the deadline
    /// passed first.
    XcbPtr<void> waitForReply(unsigned int sequence, Deadline deadline);

    template <class Reply, class Cookie>
    XcbPtr<Reply> reply(Cookie cookie, Deadline deadline)
    {
        return XcbPtr<Reply>(static_cast<Reply*>(waitForReply(cookie.sequence, deadline).release()));
    }

    /// Whether a request sent with a `_checked` function was carried out, known from a round trip after it.
    [[nodiscard]] Expected<void, XcbRequestError> check(xcb_void_cookie_t cookie, Deadline deadline);
    bool sync(Deadline deadline);
    /// The extension's data, or null when the server lacks it or did not answer in time.
    const xcb_query_extension_reply_t* extension(xcb_extension_t* extension, Deadline deadline);

    /// Hands the reply to request `sequence` (null after an X error) to `handler` whenever it arrives, however late:
    /// inside `takeAnswers` or `settle`, as `XcbConnection::whenAnswered` does from the main loop. Never once the
    /// connection broke.
    void whenAnswered(unsigned int sequence, XcbDueReplies::Handler handler);
    template <class Reply, class Cookie>
    void whenAnswered(Cookie cookie, std::function<void(XcbPtr<Reply>)> handler)
    {
        whenAnswered(cookie.sequence, [handler = std::move(handler)](XcbPtr<void> reply) {
            handler(XcbPtr<Reply>(static_cast<Reply*>(reply.release())));
        });
    }
    /// A round trip taken whenever it comes back: `done` runs once the server has answered every request sent
    /// before it, so that the data of the extensions asked for by then is in and can be read without a wait.
    void syncLater(std::function<void()> done);
    /// Hands out the `whenAnswered` replies that came, without waiting.
    void takeAnswers();
    /// The same, waiting until none is due or the deadline passes; true when none is due.
    bool settle(Deadline deadline);

private:
    XcbThreadConnection(xcb_connection_t* connection, const xcb_screen_t* screen, Events events);
    void dropEvents();

    xcb_connection_t* m_connection = nullptr;
    const xcb_screen_t* m_screen = nullptr;
    Events m_events = Events::dropped;
    std::optional<unsigned int> m_syncedSequence;
    XcbDueReplies m_due;
};

}  // namespace qv::platform
