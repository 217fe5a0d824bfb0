#include "SwitcherX11/X11TapPort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSet>

#include <xcb/xcb.h>
// The XKB header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "PlatformX11/Input/GlobalInputListener.h"
#include "PlatformX11/XcbThreadConnection.h"
#include "PlatformX11/XcbWaits.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCoreUI/X11KeyGrabs.h"

namespace qv::switcher {
namespace {

using platform::XcbConnection;
using platform::XcbPtr;
using Deadline = XcbConnection::Deadline;

// How long the loop waits before trying a lost connection again.
constexpr int reconnectRetryMs = 500;
// How long the loop waits before grabbing again a binding another client held. X tells no one when a passive grab
// goes: the agent that ran before may still hold the switcher's keys while this one starts, and lets go of them
// only once the server has seen its connection close.
constexpr int grabRetryMs = 500;

/// Escape as the suite's global input listener sees it, for a port whose Escape grab another client holds. The
/// subscription lives on the main thread beside the listener; the port takes what was seen on its own thread.
struct RawEscapeRelay {
    std::mutex mutex;
    /// The port's wake descriptor, -1 once the port is gone.
    int wakeFd = -1;
    quint64 seen = 0;
    /// Main thread only.
    std::optional<Subscription> subscription;
};

void signalWake(int fd)
{
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

class X11TapPort final : public TapPort {
public:
    X11TapPort(TapSink& sink, TapRefusal refused)
        : m_sink(sink), m_refusal(std::move(refused)), m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        m_relay->wakeFd = m_wakeFd;
    }

    ~X11TapPort() override
    {
        closeConnection();
        {
            std::lock_guard locked(m_relay->mutex);
            m_relay->wakeFd = -1;
        }
        postRawEscape(false);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    /// Opens the connection and grabs the bindings; false when nothing could ever be captured. A binding another
    /// client holds is grabbed later, once it is free.
    bool open()
    {
        if (m_wakeFd < 0 || !connect())
            return false;
        return !m_grabs.isEmpty() || hasPending();
    }

    void run() override
    {
        while (!m_stopping.load()) {
            if (!m_connection) {
                if (!waitForWake(reconnectRetryMs))
                    break;
                if (connect()) {
                    // X has no tap time-out: a lost connection is the nearest thing, and counts as one, even
                    // when no binding could be grabbed again.
                    m_sink.reenabled(true, readModifiers());
                    // A release missed meanwhile ended the session, whose Escape must not stay taken.
                    syncEscape();
                }
                continue;
            }
            drainEvents();
            if (xcb_connection_has_error(m_connection)) {
                qCWarning(lcShell).noquote() << QStringLiteral("conexão do alternador perdida: erro=%1")
                                                    .arg(xcb_connection_has_error(m_connection));
                closeConnection();
                continue;
            }
            xcb_flush(m_connection);
            pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, retryTimeoutMs()) < 0 && errno != EINTR)
                break;
            if (fds[1].revents & POLLIN) {
                clearWake();
                if (!m_stopping.load()) {
                    takeRawEscapes();
                    syncGrabs();
                }
            } else if (!m_stopping.load() && hasPending() && std::chrono::steady_clock::now() >= m_nextRetry) {
                syncGrabs();
            }
        }
    }

    void stop() override
    {
        m_stopping.store(true);
        signalWake();
    }

    void wake() override { signalWake(); }

private:
    struct BindingGrab {
        SwitcherBinding binding;
        X11KeyGrab grab;
    };

    void signalWake() { qv::switcher::signalWake(m_wakeFd); }

    void clearWake()
    {
        quint64 count = 0;
        [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
    }

    /// False once stopped.
    bool waitForWake(int timeoutMs)
    {
        pollfd fd{m_wakeFd, POLLIN, 0};
        ::poll(&fd, 1, timeoutMs);
        if (fd.revents & POLLIN)
            clearWake();
        return !m_stopping.load();
    }

    bool connect()
    {
        // The tap reads its own key and keyboard events: waits keep them in xcb's queue.
        auto opened = platform::XcbThreadConnection::open({}, platform::XcbThreadConnection::Events::kept);
        if (!opened)
            return false;
        m_link = std::move(*opened);
        m_connection = m_link->raw();
        m_root = m_link->root();
        setUpXkb();
        m_numLockMask = x11grabs::readNumLockMask(link());
        syncGrabs();
        return true;
    }

    void closeConnection()
    {
        if (!m_connection)
            return;
        m_connection = nullptr;
        m_link.reset();
        // The server dropped this connection's grabs with it.
        m_grabs.clear();
        m_escapeWatched = false;
        m_escapeGrabbed = false;
        setRawEscape(false);
        m_hasXkb = false;
    }

    void setUpXkb()
    {
        xcb_connection_t* c = m_connection;
        // xcb waits for extension data without a bound, also inside the first request of an extension: ask,
        // and take it only after a round trip brought it in.
        xcb_prefetch_extension_data(c, &xcb_xkb_id);
        if (!reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c).sequence))
            return;
        const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
        if (!xkb || !xkb->present)
            return;
        auto use = reply<xcb_xkb_use_extension_reply_t>(
            xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION).sequence);
        if (!use || !use->supported)
            return;
        m_hasXkb = true;
        m_xkbEventBase = xkb->first_event;
        // Auto-repeat of a held binding then arrives as presses without releases in between.
        reply<xcb_xkb_per_client_flags_reply_t>(
            xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                .sequence);
        const quint16 events =
            XCB_XKB_EVENT_TYPE_STATE_NOTIFY | XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, 0xffff, 0xffff, nullptr);
        m_lastMods = readModifiers().x11Modifiers();
    }

    ModifierCombo readModifiers()
    {
        if (!m_connection || !m_hasXkb)
            return {};
        auto state =
            reply<xcb_xkb_get_state_reply_t>(xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD).sequence);
        return state ? ModifierCombo::fromX11Modifiers(state->mods) : ModifierCombo{};
    }

    template <class T>
    XcbPtr<T> reply(unsigned int sequence)
    {
        // Events read meanwhile stay in xcb's queue; the loop drains it before every poll.
        auto wait = platform::xcbwaits::waitForReply(m_connection, sequence,
                                                     Deadline::fromNow(XcbConnection::workerReplyTimeout), [] {});
        return XcbPtr<T>(static_cast<T*>(wait.reply.release()));
    }

    X11GrabLink link()
    {
        xcb_connection_t* c = m_connection;
        return {c, m_root,
                [c](xcb_void_cookie_t cookie, Deadline deadline) -> Expected<void, platform::XcbRequestError> {
                    // One round trip after the request: its error, if any, has been read by then.
                    const auto sync = xcb_get_input_focus(c).sequence;
                    auto wait = platform::xcbwaits::waitForReply(c, sync, deadline, [] {});
                    return platform::xcbwaits::checkedResult(c, cookie,
                                                             wait.end == platform::xcbwaits::ReplyEnd::answered);
                },
                [c](unsigned int sequence, Deadline deadline) {
                    return platform::xcbwaits::waitForReply(c, sequence, deadline, [] {}).reply;
                }};
    }

    /// Grabs what the core wants now and releases what it no longer wants.
    void syncGrabs()
    {
        if (!m_connection)
            return;
        const QList<SwitcherBinding> wanted = m_sink.currentBindings();
        for (qsizetype i = m_grabs.size() - 1; i >= 0; --i) {
            if (!wanted.contains(m_grabs[i].binding)) {
                x11grabs::ungrab(link(), m_grabs[i].grab);
                m_grabs.removeAt(i);
            }
        }
        QList<SwitcherBinding> heldElsewhere;
        for (const auto& binding : wanted) {
            const bool held = std::any_of(m_grabs.cbegin(), m_grabs.cend(),
                                          [&](const BindingGrab& g) { return g.binding == binding; });
            if (held)
                continue;
            BindingGrab g{binding, {x11Keycode(binding.key()), binding.modifiers().x11Modifiers(), {}}};
            if (g.grab.keycode == 0) {
                logRefused(binding, -1);
                continue;
            }
            if (auto status = x11grabs::grab(link(), g.grab, m_numLockMask)) {
                // A connection lost meanwhile refused nothing: the next one grabs again.
                if (xcb_connection_has_error(m_connection))
                    return;
                logRefused(binding, *status);
                heldElsewhere.append(binding);
                continue;
            }
            logTaken(binding);
            m_grabs.append(std::move(g));
        }
        m_nextRetry = std::chrono::steady_clock::now() + std::chrono::milliseconds(grabRetryMs);
        reportHeldElsewhere(heldElsewhere);
        syncEscape();
    }

    /// Told at the first sync whatever it is, so that the owner never keeps a list a port before this one left.
    void reportHeldElsewhere(const QList<SwitcherBinding>& bindings)
    {
        if (m_reportedHeldElsewhere == bindings)
            return;
        m_reportedHeldElsewhere = bindings;
        m_sink.heldElsewhere(bindings);
    }

    /// How long the loop may wait for the server before grabbing again what is pending; -1: nothing is.
    int retryTimeoutMs() const
    {
        if (!hasPending())
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_nextRetry - std::chrono::steady_clock::now());
        return int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, grabRetryMs));
    }

    /// Whether a binding wanted now is not grabbed yet but could be: another client held it, or the server did not
    /// confirm it in time.
    bool hasPending() const
    {
        if (!m_connection)
            return false;
        const QList<SwitcherBinding> wanted = m_sink.currentBindings();
        return std::any_of(wanted.cbegin(), wanted.cend(), [this](const SwitcherBinding& binding) {
            return x11Keycode(binding.key()) != 0
                   && std::none_of(m_grabs.cbegin(), m_grabs.cend(),
                                   [&](const BindingGrab& g) { return g.binding == binding; });
        });
    }

    /// A binding refused before is held now: said once, and a later refusal is said again.
    void logTaken(const SwitcherBinding& binding)
    {
        const QString name = binding.base.displayName();
        if (!m_refused.remove(name))
            return;
        qCInfo(lcShell).noquote() << QStringLiteral("atalho do alternador capturado: %1").arg(name);
    }

    void logRefused(const SwitcherBinding& binding, qint32 status)
    {
        const QString name = binding.base.displayName();
        if (m_refused.contains(name))
            return;
        m_refused.insert(name);
        qCWarning(lcShell).noquote()
            << QStringLiteral("atalho do alternador não capturado: %1 status=%2").arg(name).arg(status);
        if (m_refusal)
            m_refusal(binding);
    }

    /// Escape is taken while a session watches; when another client holds it, it is only seen, through the
    /// global input listener.
    void syncEscape()
    {
        const bool want = m_connection && m_sink.isWatching();
        if (want == m_escapeWatched)
            return;
        m_escapeWatched = want;
        const quint8 escape = x11Keycode(KeyCode::escape);
        if (want) {
            const auto cookie = xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_ANY, escape,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            m_escapeGrabbed = link().check(cookie, Deadline::fromNow(XcbConnection::workerReplyTimeout)).has_value();
            // One not confirmed in time may hold all the same.
            if (!m_escapeGrabbed)
                xcb_ungrab_key(m_connection, escape, m_root, XCB_MOD_MASK_ANY);
            setRawEscape(!m_escapeGrabbed);
        } else {
            if (m_escapeGrabbed)
                xcb_ungrab_key(m_connection, escape, m_root, XCB_MOD_MASK_ANY);
            m_escapeGrabbed = false;
            setRawEscape(false);
        }
        xcb_flush(m_connection);
    }

    void setRawEscape(bool on)
    {
        if (on == m_rawEscape)
            return;
        m_rawEscape = on;
        {
            std::lock_guard locked(m_relay->mutex);
            m_relay->seen = 0;
        }
        postRawEscape(on);
    }

    /// Subscribes to Escape on the main thread, where the listener lives, or ends the subscription there.
    void postRawEscape(bool on)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [relay = m_relay, on] {
                if (!on) {
                    relay->subscription.reset();
                    return;
                }
                if (relay->subscription)
                    return;
                relay->subscription =
                    platform::GlobalInputListener::shared().observeEscape([weak = std::weak_ptr(relay)] {
                        const auto r = weak.lock();
                        if (!r)
                            return;
                        std::lock_guard locked(r->mutex);
                        if (r->wakeFd < 0)
                            return;
                        ++r->seen;
                        qv::switcher::signalWake(r->wakeFd);
                    });
            },
            Qt::QueuedConnection);
    }

    void takeRawEscapes()
    {
        quint64 seen = 0;
        {
            std::lock_guard locked(m_relay->mutex);
            seen = std::exchange(m_relay->seen, 0);
        }
        if (seen > 0 && m_rawEscape)
            m_sink.escapeSeen();
    }

    void drainEvents()
    {
        while (m_connection) {
            XcbPtr<xcb_generic_event_t> event(xcb_poll_for_event(m_connection));
            if (!event)
                return;
            handle(*event);
        }
    }

    void handle(const xcb_generic_event_t& event)
    {
        const quint8 type = event.response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
            // Only grabbed keys come here: each is consumed by the grab itself.
            m_sink.keyDown(press.detail, press.state);
            // A press may open a session, which watches Escape.
            syncEscape();
        } else if (type == XCB_MAPPING_NOTIFY) {
            if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request != XCB_MAPPING_POINTER)
                renewGrabs();
        } else if (m_hasXkb && type == m_xkbEventBase) {
            const quint8 xkbType = reinterpret_cast<const quint8*>(&event)[1];
            if (xkbType == XCB_XKB_STATE_NOTIFY) {
                const quint16 mods = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).mods;
                if (mods != m_lastMods) {
                    m_lastMods = mods;
                    m_sink.flagsChanged(ModifierCombo::fromX11Modifiers(mods));
                    syncEscape();
                }
            } else if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
                renewGrabs();
            }
        }
    }

    void renewGrabs()
    {
        const quint16 mask = x11grabs::readNumLockMask(link());
        if (mask == m_numLockMask)
            return;
        m_numLockMask = mask;
        for (auto& g : m_grabs) {
            if (auto status = x11grabs::renew(link(), g.grab, m_numLockMask)) {
                if (xcb_connection_has_error(m_connection))
                    return;
                logRefused(g.binding, *status);
            }
        }
    }

    TapSink& m_sink;
    const TapRefusal m_refusal;
    const int m_wakeFd;
    const std::shared_ptr<RawEscapeRelay> m_relay = std::make_shared<RawEscapeRelay>();
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<platform::XcbThreadConnection> m_link;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    bool m_hasXkb = false;
    quint8 m_xkbEventBase = 0;
    quint16 m_numLockMask = 0;
    quint16 m_lastMods = 0;
    /// Escape is being taken or seen for the session watching now.
    bool m_escapeWatched = false;
    bool m_escapeGrabbed = false;
    bool m_rawEscape = false;
    QList<BindingGrab> m_grabs;
    /// Display texts already logged as refused, so each is logged once.
    QSet<QString> m_refused;
    /// What the sink was last told another client keeps; none before the first sync.
    std::optional<QList<SwitcherBinding>> m_reportedHeldElsewhere;
    /// When a binding not grabbed yet is tried again.
    std::chrono::steady_clock::time_point m_nextRetry;
};

std::unique_ptr<TapPort> openPort(TapSink& sink, TapRefusal refused)
{
    auto port = std::make_unique<X11TapPort>(sink, std::move(refused));
    if (!port->open())
        return nullptr;
    return port;
}

}  // namespace

std::unique_ptr<TapPort> systemPort(TapSink& sink)
{
    return openPort(sink, {});
}

TapCore::MakePort systemPortReporting(TapRefusal refused)
{
    return [refused = std::move(refused)](TapSink& sink) { return openPort(sink, refused); };
}

}  // namespace qv::switcher
