#include "QuorvelleCoreUI/X11HotkeyService.h"

#include <algorithm>
#include <utility>

#include <xcb/xcb.h>
// The XKB header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "PlatformX11/XcbConnection.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv {
namespace {

using platform::XcbConnection;
using Deadline = XcbConnection::Deadline;

}  // namespace

X11HotkeyService::X11HotkeyService(QObject* parent) : QObject(parent) {}

X11HotkeyService::~X11HotkeyService()
{
    if (!m_connection)
        return;
    for (auto& r : m_registrations)
        x11grabs::ungrab(link(), r.grab);
    m_connection->flush();
    closeConnection();
}

Expected<void, HotkeyError> X11HotkeyService::registerClaims(const QList<HotkeyClaim>& claims, FireHandler onFire)
{
    QV_ASSERT_MAIN_THREAD();
    auto result = m_registry.claimingAll(claims);
    if (result.conflict)
        return Unexpected(HotkeyError{hotkeyerror::Conflict{*result.conflict}});
    // A broken connection answers every request as if it were carried out: it is replaced, never used.
    if (m_connection && m_connection->hasError())
        closeConnection();
    const bool reconnecting = !m_connection && !m_registrations.isEmpty();
    if (auto status = connectIfNeeded())
        return Unexpected(HotkeyError{hotkeyerror::RegistrationFailed{*status}});
    if (reconnecting)
        grabAgain();

    QList<Registration> added;
    for (const auto& claim : claims) {
        const bool held = std::any_of(m_registrations.begin(), m_registrations.end(),
                                      [&](const Registration& r) { return r.claim == claim; });
        if (held)
            continue;
        Registration r{claim, {x11Keycode(claim.binding.key), claim.binding.modifiers.x11Modifiers(), {}}, onFire};
        if (auto status = x11grabs::grab(link(), r.grab, m_numLockMask)) {
            for (auto& a : added)
                x11grabs::ungrab(link(), a.grab);
            sync();
            return Unexpected(HotkeyError{hotkeyerror::RegistrationFailed{*status}});
        }
        added.append(std::move(r));
    }
    m_registrations.append(added);
    m_registry = std::move(result.registry);
    return {};
}

void X11HotkeyService::unregister(const QString& ownerID)
{
    QV_ASSERT_MAIN_THREAD();
    bool released = false;
    for (auto& r : m_registrations) {
        if (r.claim.ownerID != ownerID)
            continue;
        x11grabs::ungrab(link(), r.grab);
        released = true;
    }
    m_registrations.removeIf([&](const Registration& r) { return r.claim.ownerID == ownerID; });
    m_registry.release(ownerID);
    // Once this returns the combinations are free for other clients.
    if (released)
        sync();
}

std::optional<qint32> X11HotkeyService::connectIfNeeded()
{
    if (m_connection)
        return std::nullopt;
    auto opened = XcbConnection::open();
    if (!opened)
        return opened.error();
    m_connection = std::move(*opened);
    m_root = m_connection->root();
    xcb_connection_t* c = m_connection->raw();

    if (const auto* xkb = m_connection->extension(&xcb_xkb_id, Deadline::fromNow())) {
        auto use = m_connection->reply<xcb_xkb_use_extension_reply_t>(
            xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), Deadline::fromNow());
        if (use && use->supported) {
            m_hasXkb = true;
            m_xkbEventBase = xkb->first_event;
            // Key repeat then comes as presses without releases in between.
            m_connection->reply<xcb_xkb_per_client_flags_reply_t>(
                xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
                Deadline::fromNow());
            const quint16 events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
            xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, 0xffff, 0xffff, nullptr);
        }
    }
    m_numLockMask = x11grabs::readNumLockMask(link());

    m_events = m_connection->addEventHandler([this](const xcb_generic_event_t& event) { handleEvent(&event); });
    connect(m_connection.get(), &XcbConnection::connectionLost, this, &X11HotkeyService::onConnectionLost);
    return std::nullopt;
}

void X11HotkeyService::closeConnection()
{
    m_events.cancel();
    m_connection.reset();
    // The server dropped this connection's grabs with it.
    for (auto& r : m_registrations)
        r.grab.grabbedMasks.clear();
    m_down.clear();
}

void X11HotkeyService::grabAgain()
{
    for (auto& r : m_registrations) {
        if (auto status = x11grabs::grab(link(), r.grab, m_numLockMask)) {
            qCWarning(lcShell).noquote() << QStringLiteral("atalho global não refeito após reconexão: %1/%2 status=%3")
                                                .arg(r.claim.ownerID, r.claim.actionID)
                                                .arg(*status);
        }
    }
}

X11GrabLink X11HotkeyService::link() const
{
    XcbConnection* connection = m_connection.get();
    return {connection->raw(), m_root,
            [connection](xcb_void_cookie_t cookie, Deadline deadline) { return connection->check(cookie, deadline); },
            [connection](unsigned int sequence, Deadline deadline) {
                return connection->waitForReply(sequence, deadline);
            }};
}

void X11HotkeyService::handleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const quint8 type = event->response_type & 0x7f;
    bool mappingChanged = false;
    if (type == XCB_KEY_PRESS) {
        const auto* press = static_cast<const xcb_key_press_event_t*>(raw);
        keyPressed(press->detail, press->state);
    } else if (type == XCB_KEY_RELEASE) {
        m_down.remove(static_cast<const xcb_key_release_event_t*>(raw)->detail);
    } else if (type == XCB_MAPPING_NOTIFY) {
        mappingChanged = static_cast<const xcb_mapping_notify_event_t*>(raw)->request != XCB_MAPPING_POINTER;
    } else if (m_hasXkb && type == m_xkbEventBase) {
        const quint8 xkbType = reinterpret_cast<const quint8*>(raw)[1];
        mappingChanged = xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY;
    }
    // The connection hands out a whole burst before the main loop runs again: one renewal after all of it.
    if (mappingChanged && !std::exchange(m_mappingChanged, true))
        QMetaObject::invokeMethod(this, &X11HotkeyService::onMappingChanged, Qt::QueuedConnection);
}

void X11HotkeyService::onMappingChanged()
{
    if (std::exchange(m_mappingChanged, false) && m_connection)
        renewGrabs();
}

void X11HotkeyService::onConnectionLost()
{
    qCWarning(lcShell).noquote() << QStringLiteral("conexão de atalhos globais perdida: erro=%1")
                                        .arg(xcb_connection_has_error(m_connection->raw()));
}

void X11HotkeyService::keyPressed(quint8 keycode, quint16 state)
{
    // Only presses that fired are tracked: their releases always reach the grab that the press activated.
    if (m_down.contains(keycode)) {
        Q_EMIT repeatIgnored();
        return;
    }
    const quint16 modifiers = state & 0xff & ~(x11mask::lock | m_numLockMask);
    // A snapshot: the callback may register or unregister, its own owner included.
    const QList<Registration> snapshot = m_registrations;
    for (const auto& r : snapshot) {
        if (r.grab.keycode != keycode || r.grab.modifiers != modifiers)
            continue;
        m_down.insert(keycode);
        r.onFire(r.claim);
        return;
    }
}

void X11HotkeyService::renewGrabs()
{
    const quint16 previous = m_numLockMask;
    m_numLockMask = x11grabs::readNumLockMask(link());
    // Key codes do not move with the mapping; only the Num Lock modifier decides the lock variants.
    if (m_numLockMask == previous)
        return;
    for (auto& r : m_registrations) {
        if (auto status = x11grabs::renew(link(), r.grab, m_numLockMask)) {
            qCWarning(lcShell).noquote() << QStringLiteral(
                                                "atalho global não refeito após mudança de teclado: %1/%2 status=%3")
                                                .arg(r.claim.ownerID, r.claim.actionID)
                                                .arg(*status);
        }
    }
    sync();
    Q_EMIT grabsRenewed();
}

void X11HotkeyService::sync()
{
    // Events read during the round trip reach the handler from the main loop.
    m_connection->sync(Deadline::fromNow());
}

}  // namespace qv

#include "moc_X11HotkeyService.cpp"
