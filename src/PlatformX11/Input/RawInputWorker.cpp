#include "PlatformX11/Input/RawInputWorker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <future>
#include <optional>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include "Platform/PlatformLog.h"
#include "PlatformX11/Input/InputEventQueue.h"
#include "PlatformX11/XcbThreadConnection.h"
#include "PlatformX11/XcbWaits.h"
#include "QuorvelleCore/Keys/KeyCode.h"

namespace qv::platform {

namespace {

using Deadline = XcbConnection::Deadline;

constexpr quint32 kPointerMask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE
                                 | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
constexpr quint32 kKeyMask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;

bool isRawMotion(const xcb_generic_event_t& event, quint8 opcode)
{
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    return generic.extension == opcode && generic.event_type == XCB_INPUT_RAW_MOTION;
}

}  // namespace

/// The worker thread's connection and what it knows; lives on that thread only.
class RawInputWorker::Session final {
public:
    explicit Session(RawInputWorker& owner) : m_owner(owner) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Expected<void, QString> open()
    {
        // The worker reads its own raw events: waits keep them in xcb's queue.
        auto opened = XcbThreadConnection::open(m_owner.m_displayName, XcbThreadConnection::Events::kept);
        if (!opened) {
            if (opened.error() == XCB_CONN_CLOSED_INVALID_SCREEN)
                return Unexpected(QStringLiteral("sem a tela pedida"));
            return Unexpected(QStringLiteral("sem conexão com o servidor X (%1)").arg(opened.error()));
        }
        m_link = std::move(*opened);
        m_connection = m_link->raw();
        m_root = m_link->root();

        // xcb waits for extension data without a bound: ask, and take it only after a round trip brought it in.
        xcb_prefetch_extension_data(m_connection, &xcb_input_id);
        if (!sync())
            return Unexpected(QStringLiteral("o servidor X não respondeu"));
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_input_id);
        if (!extension || !extension->present)
            return Unexpected(QStringLiteral("XInput ausente"));
        m_opcode = extension->major_opcode;
        const auto version =
            reply<xcb_input_xi_query_version_reply_t>(xcb_input_xi_query_version(m_connection, 2, 2).sequence);
        if (!version)
            return Unexpected(QStringLiteral("o servidor X não respondeu à versão do XInput"));
        if (version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2))
            return Unexpected(
                QStringLiteral("XInput %1.%2, precisa de 2.2").arg(version->major_version).arg(version->minor_version));
        readPointerMapping();
        if (!select(false))
            return Unexpected(QStringLiteral("a seleção de eventos brutos foi recusada"));
        return {};
    }

    void run(const std::stop_token& stop)
    {
        while (!stop.stop_requested()) {
            applyKeySelection();
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
                m_events.emplace_back(event);
            while (!m_events.empty() && !stop.stop_requested()) {
                const XcbPtr<xcb_generic_event_t> event = std::move(m_events.front());
                m_events.pop_front();
                handle(*event);
            }
            if (xcb_connection_has_error(m_connection)) {
                qCWarning(lcPlatform).noquote() << QStringLiteral("escuta global: conexão com o servidor X perdida");
                return;
            }
            xcb_flush(m_connection);
            pollfd descriptors[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_owner.m_wakeFd, POLLIN, 0}};
            if (::poll(descriptors, 2, -1) < 0 && errno != EINTR)
                return;
            if (descriptors[1].revents & POLLIN) {
                eventfd_t ignored = 0;
                (void)::eventfd_read(m_owner.m_wakeFd, &ignored);
            }
        }
    }

private:
    template <class Reply>
    XcbPtr<Reply> reply(unsigned int sequence)
    {
        auto answer = xcbwaits::waitForReply(
            m_connection, sequence, Deadline::fromNow(XcbConnection::workerReplyTimeout), [this] { keepEvents(); });
        return XcbPtr<Reply>(static_cast<Reply*>(answer.reply.release()));
    }

    /// Events read off the socket during a wait wait their turn.
    void keepEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_connection))
            m_events.emplace_back(event);
    }

    bool sync()
    {
        const auto cookie = xcb_get_input_focus(m_connection);
        return bool(reply<xcb_get_input_focus_reply_t>(cookie.sequence));
    }

    bool select(bool keys)
    {
        struct {
            xcb_input_event_mask_t head;
            quint32 mask;
        } masks{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, kPointerMask | (keys ? kKeyMask : 0u)};
        const xcb_void_cookie_t cookie = xcb_input_xi_select_events_checked(m_connection, m_root, 1, &masks.head);
        const bool synced = sync();
        return xcbwaits::checkedResult(m_connection, cookie, synced).has_value();
    }

    /// Whether the server holds raw key presses in this client's selection on the root; absent without an answer.
    std::optional<bool> keysSelected()
    {
        const auto selected = reply<xcb_input_xi_get_selected_events_reply_t>(
            xcb_input_xi_get_selected_events(m_connection, m_root).sequence);
        if (!selected)
            return std::nullopt;
        for (auto it = xcb_input_xi_get_selected_events_masks_iterator(selected.get()); it.rem > 0;
             xcb_input_event_mask_next(&it)) {
            if (it.data->deviceid == XCB_INPUT_DEVICE_ALL_MASTER && it.data->mask_len >= 1)
                return (xcb_input_event_mask_mask(it.data)[0] & kKeyMask) != 0;
        }
        return false;
    }

    void applyKeySelection()
    {
        const bool wanted = m_owner.m_wantsKeys.load();
        if (wanted == m_keysAsked)
            return;
        m_keysAsked = wanted;
        // The read-back reports the server's state, also when the change was refused.
        (void)select(wanted);
        if (const auto selected = keysSelected())
            push(RawKeySelection{*selected});
    }

    void readPointerMapping()
    {
        const auto mapping = reply<xcb_get_pointer_mapping_reply_t>(xcb_get_pointer_mapping(m_connection).sequence);
        if (!mapping)
            return;
        const quint8* map = xcb_get_pointer_mapping_map(mapping.get());
        m_buttonMap.assign(map, map + xcb_get_pointer_mapping_map_length(mapping.get()));
    }

    /// The logical button of a physical one; 0 for a button the mapping turns off or that X cannot have.
    int logicalButton(quint32 physical) const
    {
        if (physical == 0 || physical > 255)
            return 0;
        if (physical <= m_buttonMap.size())
            return m_buttonMap[physical - 1];
        return int(physical);
    }

    void handle(const xcb_generic_event_t& event)
    {
        const quint8 type = event.response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request == XCB_MAPPING_POINTER)
                readPointerMapping();
            return;
        }
        if (type != XCB_GE_GENERIC || reinterpret_cast<const xcb_ge_generic_event_t&>(event).extension != m_opcode)
            return;
        // Raw key and button events share one layout.
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        switch (raw.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
            // Only Escape is ever looked at; any other key ends here.
            if (m_keysAsked && raw.detail == m_escape)
                push(EscapePress{});
            break;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            if (const int button = logicalButton(raw.detail))
                pushPointer(raw.event_type == XCB_INPUT_RAW_BUTTON_PRESS ? GlobalPointerEvent::Kind::press
                                                                         : GlobalPointerEvent::Kind::release,
                            button);
            break;
        case XCB_INPUT_RAW_MOTION:
            // A motion already read behind this one will be reported in its place.
            keepEvents();
            if (m_events.empty() || !isRawMotion(*m_events.front(), m_opcode))
                pushPointer(GlobalPointerEvent::Kind::motion, 0);
            break;
        default:
            break;
        }
    }

    void pushPointer(GlobalPointerEvent::Kind kind, int button)
    {
        const SteadyClock::time_point receivedAt = SteadyClock::now();
        const auto pointer = reply<xcb_query_pointer_reply_t>(xcb_query_pointer(m_connection, m_root).sequence);
        if (!pointer)
            return;
        push(GlobalPointerEvent{kind, button, m_owner.m_scale.toLogical(QPointF(pointer->root_x, pointer->root_y)),
                                pointer->mask, receivedAt});
    }

    void push(const InputItem& item)
    {
        if (m_owner.m_queue.push(item))
            m_owner.m_pushed();
    }

    RawInputWorker& m_owner;
    std::unique_ptr<XcbThreadConnection> m_link;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    quint8 m_opcode = 0;
    std::vector<quint8> m_buttonMap;
    bool m_keysAsked = false;
    const quint8 m_escape = x11Keycode(KeyCode::escape);
    std::deque<XcbPtr<xcb_generic_event_t>> m_events;
};

RawInputWorker::RawInputWorker(PixelScale scale, QByteArray displayName, InputEventQueue& queue,
                               std::function<void()> pushed)
    : m_scale(scale), m_displayName(std::move(displayName)), m_queue(queue), m_pushed(std::move(pushed)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

RawInputWorker::~RawInputWorker()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        wake();
        m_thread.join();
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

Expected<void, QString> RawInputWorker::start()
{
    if (m_wakeFd < 0)
        return Unexpected(QStringLiteral("eventfd falhou"));
    std::promise<Expected<void, QString>> started;
    std::future<Expected<void, QString>> result = started.get_future();
    m_thread = std::jthread([this, started = std::move(started)](std::stop_token stop) mutable {
        Session session(*this);
        Expected<void, QString> opened = session.open();
        const bool listening = opened.has_value();
        started.set_value(std::move(opened));
        if (listening)
            session.run(stop);
    });
    return result.get();
}

void RawInputWorker::setWantsKeys(bool wantsKeys)
{
    if (m_wantsKeys.exchange(wantsKeys) != wantsKeys)
        wake();
}

void RawInputWorker::wake()
{
    (void)::eventfd_write(m_wakeFd, 1);
}

}  // namespace qv::platform
