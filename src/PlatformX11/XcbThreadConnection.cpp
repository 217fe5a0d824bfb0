#include "PlatformX11/XcbThreadConnection.h"
#include "PlatformX11/XcbWaits.h"

#include <xcb/xcbext.h>

namespace qv::platform {

Expected<std::unique_ptr<XcbThreadConnection>, int> XcbThreadConnection::open(const QByteArray& displayName,
                                                                              Events events)
{
    const auto [connection, screenNumber] = XcbConnection::connectRaw(displayName);
    const auto screen = XcbConnection::screenOf(connection, screenNumber);
    if (!screen)
        return Unexpected(screen.error());
    return std::unique_ptr<XcbThreadConnection>(new XcbThreadConnection(connection, *screen, events));
}

XcbThreadConnection::XcbThreadConnection(xcb_connection_t* connection, const xcb_screen_t* screen, Events events)
    : m_connection(connection), m_screen(screen), m_events(events)
{
}

XcbThreadConnection::~XcbThreadConnection()
{
    xcb_disconnect(m_connection);
}

bool XcbThreadConnection::hasError() const
{
    return xcb_connection_has_error(m_connection) != 0;
}

void XcbThreadConnection::dropEvents()
{
    if (m_events == Events::kept)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
}

XcbPtr<void> XcbThreadConnection::waitForReply(unsigned int sequence, Deadline deadline)
{
    return xcbwaits::waitForReply(m_connection, sequence, deadline, [this] { dropEvents(); }).reply;
}

Expected<void, XcbRequestError> XcbThreadConnection::check(xcb_void_cookie_t cookie, Deadline deadline)
{
    return xcbwaits::checkedResult(m_connection, cookie,
                                   xcbwaits::answeredAfter(m_syncedSequence, cookie.sequence) || sync(deadline));
}

bool XcbThreadConnection::sync(Deadline deadline)
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(m_connection);
    const bool answered = bool(reply<xcb_get_input_focus_reply_t>(cookie, deadline));
    if (answered)
        m_syncedSequence = cookie.sequence;
    return answered;
}

const xcb_query_extension_reply_t* XcbThreadConnection::extension(xcb_extension_t* extension, Deadline deadline)
{
    // xcb waits for extension data without a bound: ask, and take it only after a round trip brought it in.
    xcb_prefetch_extension_data(m_connection, extension);
    if (!sync(deadline))
        return nullptr;
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(m_connection, extension);
    return data && data->present ? data : nullptr;
}

void XcbThreadConnection::whenAnswered(unsigned int sequence, XcbDueReplies::Handler handler)
{
    if (hasError())
        return;
    m_due.add(sequence, std::move(handler));
    xcb_flush(m_connection);
}

void XcbThreadConnection::syncLater(std::function<void()> done)
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(m_connection);
    whenAnswered(cookie.sequence, [this, sequence = cookie.sequence, done = std::move(done)](XcbPtr<void> reply) {
        if (reply && !xcbwaits::answeredAfter(m_syncedSequence, sequence))
            m_syncedSequence = sequence;
        done();
    });
}

void XcbThreadConnection::takeAnswers()
{
    m_due.take(m_connection);
    dropEvents();
}

bool XcbThreadConnection::settle(Deadline deadline)
{
    xcb_flush(m_connection);
    for (;;) {
        takeAnswers();
        if (m_due.isEmpty())
            return true;
        if (hasError()) {
            m_due.clear();
            return false;
        }
        if (!xcbwaits::waitForSocket(m_connection, deadline))
            return false;
    }
}

}  // namespace qv::platform
