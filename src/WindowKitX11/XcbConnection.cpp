#include "WindowKitX11/XcbConnection.h"

#include <poll.h>

#include <cstring>

#include <QPointer>
#include <QSocketNotifier>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace qv::windowkit {

namespace {

xcb_screen_t* screenOf(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber)
            return it.data;
    }
    return nullptr;
}

} // namespace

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

std::unique_ptr<XcbConnection> XcbConnection::open(const QByteArray& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    return adopt(connection, screenNumber);
}

std::unique_ptr<XcbConnection> XcbConnection::adopt(xcb_connection_t* connection, int screenNumber)
{
    if (!connection)
        return nullptr;
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<XcbConnection> result(new XcbConnection(connection, screenNumber));
    if (!result->setUp(screenNumber))
        return nullptr;
    return result;
}

XcbConnection::XcbConnection(xcb_connection_t* connection, int) : m_connection(connection) {}

XcbConnection::~XcbConnection()
{
    m_queue.clear();
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XcbConnection::setUp(int screenNumber)
{
    xcb_screen_t* screen = screenOf(m_connection, screenNumber);
    if (!screen)
        return false;
    m_root = screen->root;
    m_rootSize = QSize(screen->width_in_pixels, screen->height_in_pixels);

    // Everything is asked in one batch and answered within one bound. Extension data is only prefetched: xcb
    // waits for it without a bound when asked, so it is asked only once the server has shown that it answers.
    xcb_prefetch_extension_data(m_connection, &xcb_randr_id);
    xcb_prefetch_extension_data(m_connection, &xcb_res_id);
    std::array<xcb_intern_atom_cookie_t, kX11AtomCount> atomCookies{};
    for (std::size_t i = 0; i < kX11AtomCount; ++i)
        atomCookies[i] = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(kX11AtomNames[i])),
                                         kX11AtomNames[i]);
    const xcb_get_input_focus_cookie_t sync = xcb_get_input_focus(m_connection);

    const Deadline deadline = Deadline::fromNow();
    for (std::size_t i = 0; i < kX11AtomCount; ++i) {
        if (auto atom = reply<xcb_intern_atom_reply_t>(atomCookies[i], deadline))
            m_atoms[i] = atom->atom;
    }
    if (reply<xcb_get_input_focus_reply_t>(sync, deadline)) {
        // Answered after the extension queries, so those answers are in: asking no longer waits.
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_connection, &xcb_randr_id);
        const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
        std::optional<xcb_randr_query_version_cookie_t> randrVersion;
        if (randr && randr->present)
            randrVersion = xcb_randr_query_version(m_connection, 1, 5);
        std::optional<xcb_res_query_version_cookie_t> resVersion;
        if (res && res->present)
            resVersion = xcb_res_query_version(m_connection, 1, 2);
        const Deadline versions = Deadline::fromNow();
        if (randrVersion) {
            if (auto version = reply<xcb_randr_query_version_reply_t>(*randrVersion, versions)) {
                m_randrEventBase = randr->first_event;
                m_hasMonitors = version->major_version > 1 || version->minor_version >= 5;
            }
        }
        if (resVersion) {
            if (auto version = reply<xcb_res_query_version_reply_t>(*resVersion, versions))
                m_hasClientIds = version->server_major > 1 || version->server_minor >= 2;
        }
    }
    if (hasError())
        return false;

    const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
                              | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
    if (m_randrEventBase)
        xcb_randr_select_input(m_connection, m_root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                                   | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    flush();

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbConnection::dispatchEvents);
    return true;
}

bool XcbConnection::hasError() const
{
    return xcb_connection_has_error(m_connection) != 0;
}

void XcbConnection::flush()
{
    xcb_flush(m_connection);
}

XcbPtr<void> XcbConnection::waitForReply(unsigned int sequence, Deadline deadline)
{
    xcb_flush(m_connection);
    for (;;) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        const int done = xcb_poll_for_reply(m_connection, sequence, &answer, &error);
        // Polling may have read events off the socket; the notifier will not see them again.
        scheduleDispatch();
        if (done) {
            std::free(error);
            if (!answer)
                checkConnection();
            return XcbPtr<void>(answer);
        }
        if (hasError()) {
            checkConnection();
            return nullptr;
        }
        const int left = deadline.remainingMilliseconds();
        if (left <= 0) {
            xcb_discard_reply(m_connection, sequence);
            return nullptr;
        }
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, left);
    }
}

void XcbConnection::discardReply(unsigned int sequence)
{
    xcb_discard_reply(m_connection, sequence);
}

bool XcbConnection::readEvents()
{
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        noteEvent(*event);
        m_queue.push_back({++m_eventSerial, XcbPtr<xcb_generic_event_t>(event)});
        any = true;
    }
    return any;
}

void XcbConnection::noteEvent(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return;
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (configure.window == m_root)
        m_rootSize = QSize(configure.width, configure.height);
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
        return; // a handler's own wait: the running loop below hands these out too
    m_dispatching = true;
    readEvents();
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
    m_dispatching = false;
    checkConnection();
}

void XcbConnection::checkConnection()
{
    if (m_lost || !hasError())
        return;
    m_lost = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    Q_EMIT connectionLost();
}

} // namespace qv::windowkit
