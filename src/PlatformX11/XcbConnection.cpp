#include "PlatformX11/XcbConnection.h"
#include "PlatformX11/XcbWaits.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace qv::platform {

XcbConnection::Deadline XcbConnection::Deadline::fromNow(std::chrono::milliseconds timeout)
{
    return Deadline(Clock::now() + timeout);
}

bool XcbConnection::Deadline::hasPassed() const
{
    return Clock::now() >= m_at;
}

int XcbConnection::Deadline::remainingMilliseconds() const
{
    const auto left = m_at - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

Expected<std::unique_ptr<XcbConnection>, int> XcbConnection::open(const QByteArray& displayName)
{
    const auto [connection, screenNumber] = connectRaw(displayName);
    return adopt(connection, screenNumber);
}

std::pair<xcb_connection_t*, int> XcbConnection::connectRaw(const QByteArray& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    return {connection, screenNumber};
}

Expected<std::unique_ptr<XcbConnection>, int> XcbConnection::adopt(xcb_connection_t* connection, int screenNumber)
{
    const auto screen = screenOf(connection, screenNumber);
    if (!screen)
        return Unexpected(screen.error());
    std::unique_ptr<XcbConnection> result(new XcbConnection(connection, *screen));
    result->startReading();
    return result;
}

Expected<const xcb_screen_t*, int> XcbConnection::screenOf(xcb_connection_t* connection, int screenNumber)
{
    if (!connection)
        return Unexpected(int(XCB_CONN_ERROR));
    if (const int error = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return Unexpected(error);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber)
            return it.data;
    }
    xcb_disconnect(connection);
    return Unexpected(int(XCB_CONN_CLOSED_INVALID_SCREEN));
}

XcbConnection::XcbConnection(xcb_connection_t* connection, const xcb_screen_t* screen)
    : m_connection(connection), m_screen(screen)
{
}

XcbConnection::~XcbConnection()
{
    m_queue.clear();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void XcbConnection::startReading()
{
    if (m_notifier)
        return;
    flush();
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbConnection::dispatchEvents);
}

void XcbConnection::eventRead(const xcb_generic_event_t&) {}

bool XcbConnection::hasError() const
{
    return xcb_connection_has_error(m_connection) != 0;
}

void XcbConnection::flush()
{
    xcb_flush(m_connection);
}

XcbConnection::Deadline XcbConnection::bounded(Deadline deadline) const
{
    return Deadline(std::min(deadline.at(), Clock::now() + m_waitBound));
}

XcbPtr<void> XcbConnection::waitForReply(unsigned int sequence, Deadline deadline)
{
    deadline = bounded(deadline);
    // Polling may have read events off the socket; the notifier will not see them again.
    xcbwaits::ReplyWait wait = xcbwaits::waitForReply(m_connection, sequence, deadline, [this] { scheduleDispatch(); });
    if (wait.end == xcbwaits::ReplyEnd::broken || (wait.end == xcbwaits::ReplyEnd::answered && !wait.reply))
        checkConnection();
    return std::move(wait.reply);
}

void XcbConnection::discardReply(unsigned int sequence)
{
    xcb_discard_reply(m_connection, sequence);
}

Expected<void, XcbRequestError> XcbConnection::check(xcb_void_cookie_t cookie, Deadline deadline)
{
    return xcbwaits::checkedResult(m_connection, cookie,
                                   xcbwaits::answeredAfter(m_syncedSequence, cookie.sequence) || sync(deadline));
}

bool XcbConnection::sync(Deadline deadline)
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(m_connection);
    const bool answered = bool(reply<xcb_get_input_focus_reply_t>(cookie, deadline));
    if (answered) {
        m_syncedSequence = cookie.sequence;
        // Every extension asked for before this round trip has its data in now, a late one's among them.
        m_extensionsKnown.append(m_extensionsAsked);
        m_extensionsAsked.clear();
    }
    return answered;
}

void XcbConnection::prefetchExtension(xcb_extension_t* extension)
{
    if (m_extensionsKnown.contains(extension) || m_extensionsAsked.contains(extension))
        return;
    xcb_prefetch_extension_data(m_connection, extension);
    m_extensionsAsked.append(extension);
}

const xcb_query_extension_reply_t* XcbConnection::extension(xcb_extension_t* extension, Deadline deadline)
{
    prefetchExtension(extension);
    if (!m_extensionsKnown.contains(extension) && !sync(deadline))
        return nullptr;
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(m_connection, extension);
    return data && data->present ? data : nullptr;
}

QList<xcb_atom_t> XcbConnection::internAtoms(std::span<const char* const> names, Deadline deadline)
{
    deadline = bounded(deadline);
    QList<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(qsizetype(names.size()));
    for (const char* name : names)
        cookies.append(xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
    QList<xcb_atom_t> atoms;
    atoms.reserve(cookies.size());
    for (const xcb_intern_atom_cookie_t cookie : std::as_const(cookies)) {
        const auto answer = reply<xcb_intern_atom_reply_t>(cookie, deadline);
        atoms.append(answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

void XcbConnection::whenAnswered(unsigned int sequence, ReplyHandler handler)
{
    if (m_lost)
        return;
    m_due.add(sequence, std::move(handler));
    flush();
}

void XcbConnection::syncLater(std::function<void()> done)
{
    const QList<xcb_extension_t*> asked = m_extensionsAsked;
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(m_connection);
    whenAnswered(cookie.sequence,
                 [this, asked, sequence = cookie.sequence, done = std::move(done)](XcbPtr<void> reply) {
                     // An error is an answer too: the requests before it were answered all the same. A bounded round trip may
                     // have shown it first.
                     for (xcb_extension_t* extension : asked) {
                         m_extensionsAsked.removeAll(extension);
                         if (!m_extensionsKnown.contains(extension))
                             m_extensionsKnown.append(extension);
                     }
                     if (reply && !xcbwaits::answeredAfter(m_syncedSequence, sequence))
                         m_syncedSequence = sequence;
                     done();
                 });
}

bool XcbConnection::settle(Deadline deadline)
{
    deadline = bounded(deadline);
    flush();
    for (;;) {
        takeAnswers();
        // Polling may have read events off the socket; the notifier will not see them again.
        scheduleDispatch();
        if (m_due.isEmpty())
            return true;
        if (hasError()) {
            checkConnection();
            return false;
        }
        if (!xcbwaits::waitForSocket(m_connection, deadline))
            return false;
    }
}

void XcbConnection::takeAnswers()
{
    if (!m_lost)
        m_due.take(m_connection);
}

bool XcbConnection::readEvents()
{
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        eventRead(*event);
        m_queue.push_back({++m_eventSerial, XcbPtr<xcb_generic_event_t>(event)});
        any = true;
    }
    return any;
}

bool XcbConnection::waitForEvent(quint64 mark, const std::function<bool(const xcb_generic_event_t&)>& matches,
                                 Deadline deadline)
{
    xcb_flush(m_connection);
    std::size_t scanned = 0;
    for (;;) {
        for (; scanned < m_queue.size(); ++scanned) {
            const QueuedEvent& queued = m_queue[scanned];
            if (queued.serial > mark && (queued.event->response_type & 0x7f) != 0 && matches(*queued.event)) {
                scheduleDispatch();
                return true;
            }
        }
        if (readEvents()) {
            scheduleDispatch();
            continue;
        }
        if (!m_due.isEmpty())
            scheduleDispatch();  // a due reply may have been read off the socket
        if (hasError()) {
            checkConnection();
            return false;
        }
        const int left = deadline.remainingMilliseconds();
        if (left <= 0)
            return false;
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, left);
    }
}

qv::Subscription XcbConnection::addEventHandler(EventHandler handler)
{
    auto entry = std::make_shared<HandlerEntry>(HandlerEntry{std::move(handler), true});
    m_handlers.append(entry);
    return qv::Subscription([guard = QPointer<XcbConnection>(this), weak = std::weak_ptr<HandlerEntry>(entry)] {
        const auto entry = weak.lock();
        if (!entry)
            return;
        entry->alive = false;
        if (guard)
            guard->m_handlers.removeAll(entry);
    });
}

void XcbConnection::scheduleDispatch()
{
    if (m_dispatchQueued)
        return;
    m_dispatchQueued = true;
    QMetaObject::invokeMethod(this, &XcbConnection::dispatchEvents, Qt::QueuedConnection);
}

void XcbConnection::dispatchEvents()
{
    m_dispatchQueued = false;
    if (m_dispatching)
        return;  // a handler's own wait: the running loop below hands these out too
    m_dispatching = true;
    readEvents();
    takeAnswers();
    while (!m_queue.empty()) {
        const XcbPtr<xcb_generic_event_t> event = std::move(m_queue.front().event);
        m_queue.pop_front();
        if ((event->response_type & 0x7f) != 0) {
            const auto handlers = m_handlers;
            for (const auto& entry : handlers) {
                if (entry->alive)
                    entry->handler(*event);
            }
        }
        if (m_queue.empty())
            readEvents();
    }
    takeAnswers();
    m_dispatching = false;
    checkConnection();
}

void XcbConnection::checkConnection()
{
    if (m_lost || !hasError())
        return;
    m_lost = true;
    m_due.clear();
    if (m_notifier)
        m_notifier->setEnabled(false);
    Q_EMIT connectionLost();
}

}  // namespace qv::platform

#include "moc_XcbConnection.cpp"
