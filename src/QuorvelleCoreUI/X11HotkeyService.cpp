#include "QuorvelleCoreUI/X11HotkeyService.h"

#include <cstdlib>
#include <memory>

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv {
namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XcbReply<T> adopt(T* reply)
{
    return XcbReply<T>(reply, &std::free);
}

} // namespace

X11HotkeyService::X11HotkeyService(QObject* parent)
    : QObject(parent)
{
}

X11HotkeyService::~X11HotkeyService()
{
    if (!m_connection)
        return;
    for (auto& r : m_registrations)
        ungrab(r);
    xcb_flush(m_connection);
    closeConnection();
}

Expected<void, HotkeyError> X11HotkeyService::registerClaims(const QList<HotkeyClaim>& claims, FireHandler onFire)
{
    QV_ASSERT_MAIN_THREAD();
    auto result = m_registry.claimingAll(claims);
    if (result.conflict)
        return Unexpected(HotkeyError{hotkeyerror::Conflict{*result.conflict}});
    if (auto status = connectIfNeeded())
        return Unexpected(HotkeyError{hotkeyerror::RegistrationFailed{*status}});

    QList<Registration> added;
    for (const auto& claim : claims) {
        const bool held = std::any_of(m_registrations.begin(), m_registrations.end(),
                                      [&](const Registration& r) { return r.claim == claim; });
        if (held)
            continue;
        Registration r{claim, x11Keycode(claim.binding.key), claim.binding.modifiers.x11Modifiers(), {}, onFire};
        if (auto status = grab(r)) {
            for (auto& a : added)
                ungrab(a);
            sync();
            return Unexpected(HotkeyError{hotkeyerror::RegistrationFailed{*status}});
        }
        added.append(std::move(r));
    }
    m_registrations.append(added);
    m_registry = std::move(result.registry);
    // Replies may have queued events behind them that the socket will not announce again.
    QMetaObject::invokeMethod(this, &X11HotkeyService::onReadable, Qt::QueuedConnection);
    return {};
}

void X11HotkeyService::unregister(const QString& ownerID)
{
    QV_ASSERT_MAIN_THREAD();
    bool released = false;
    for (auto& r : m_registrations) {
        if (r.claim.ownerID != ownerID)
            continue;
        ungrab(r);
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
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (const int error = xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return error;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return XCB_CONN_CLOSED_INVALID_SCREEN;
    }
    m_connection = c;
    m_root = screens.data->root;

    const auto* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (xkb && xkb->present) {
        auto use = adopt(xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        if (use && use->supported) {
            m_hasXkb = true;
            m_xkbEventBase = xkb->first_event;
            // Key repeat then comes as presses without releases in between.
            adopt(xcb_xkb_per_client_flags_reply(
                c,
                xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                         XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
                nullptr));
            const quint16 events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
            xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, 0xffff, 0xffff, nullptr);
        }
    }
    readNumLockMask();

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11HotkeyService::onReadable);
    return std::nullopt;
}

void X11HotkeyService::closeConnection()
{
    delete m_notifier;
    m_notifier = nullptr;
    xcb_disconnect(m_connection);
    m_connection = nullptr;
}

QList<quint16> X11HotkeyService::lockVariants() const
{
    QList<quint16> masks{0, x11mask::lock};
    if (m_numLockMask && m_numLockMask != x11mask::lock)
        masks += {m_numLockMask, quint16(m_numLockMask | x11mask::lock)};
    return masks;
}

std::optional<qint32> X11HotkeyService::grab(Registration& registration)
{
    QList<std::pair<quint16, xcb_void_cookie_t>> requests;
    for (const quint16 variant : lockVariants()) {
        if (registration.grabbedMasks.contains(variant))
            continue;
        requests.append({variant, xcb_grab_key_checked(m_connection, 0, m_root, registration.modifiers | variant,
                                                      registration.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    }
    std::optional<qint32> failure;
    QList<quint16> grabbed;
    for (const auto& [variant, cookie] : requests) {
        if (auto error = adopt(xcb_request_check(m_connection, cookie))) {
            if (!failure)
                failure = error->error_code;
        } else {
            grabbed.append(variant);
        }
    }
    if (!failure) {
        registration.grabbedMasks.append(grabbed);
        return std::nullopt;
    }
    for (const quint16 variant : std::as_const(grabbed))
        xcb_ungrab_key(m_connection, registration.keycode, m_root, registration.modifiers | variant);
    return failure;
}

void X11HotkeyService::ungrab(Registration& registration)
{
    for (const quint16 variant : std::as_const(registration.grabbedMasks))
        xcb_ungrab_key(m_connection, registration.keycode, m_root, registration.modifiers | variant);
    registration.grabbedMasks.clear();
}

void X11HotkeyService::readNumLockMask()
{
    m_numLockMask = 0;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    if (!symbols)
        return;
    auto numLockKeys = adopt(xcb_key_symbols_get_keycode(symbols, kNumLockKeysym));
    xcb_key_symbols_free(symbols);
    auto map = adopt(xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!numLockKeys || !map)
        return;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = keycodes[modifier * perModifier + k];
            for (const xcb_keycode_t* n = numLockKeys.get(); code && *n != XCB_NO_SYMBOL; ++n)
                if (*n == code)
                    m_numLockMask = quint16(1 << modifier);
        }
    }
}

void X11HotkeyService::onReadable()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        handleEvent(event);
        std::free(event);
        if (!m_connection)
            return;
    }
    if (xcb_connection_has_error(m_connection)) {
        qCWarning(lcShell).noquote() << QStringLiteral("conexão de atalhos globais perdida: erro=%1")
                                            .arg(xcb_connection_has_error(m_connection));
        m_notifier->setEnabled(false);
        return;
    }
    if (std::exchange(m_mappingChanged, false))
        renewGrabs();
}

void X11HotkeyService::handleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        const auto* press = static_cast<const xcb_key_press_event_t*>(raw);
        keyPressed(press->detail, press->state);
    } else if (type == XCB_KEY_RELEASE) {
        m_down.remove(static_cast<const xcb_key_release_event_t*>(raw)->detail);
    } else if (type == XCB_MAPPING_NOTIFY) {
        if (static_cast<const xcb_mapping_notify_event_t*>(raw)->request != XCB_MAPPING_POINTER)
            m_mappingChanged = true;
    } else if (m_hasXkb && type == m_xkbEventBase) {
        const quint8 xkbType = reinterpret_cast<const quint8*>(raw)[1];
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
            m_mappingChanged = true;
    }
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
        if (r.keycode != keycode || r.modifiers != modifiers)
            continue;
        m_down.insert(keycode);
        r.onFire(r.claim);
        return;
    }
}

void X11HotkeyService::renewGrabs()
{
    const quint16 previous = m_numLockMask;
    readNumLockMask();
    // Key codes do not move with the mapping; only the Num Lock modifier decides the lock variants.
    if (m_numLockMask == previous)
        return;
    const QList<quint16> variants = lockVariants();
    for (auto& r : m_registrations) {
        // New variants first, so that the combination never goes ungrabbed in between.
        if (auto status = grab(r)) {
            qCWarning(lcShell).noquote() << QStringLiteral("atalho global não refeito após mudança de teclado: %1/%2 status=%3")
                                                .arg(r.claim.ownerID, r.claim.actionID)
                                                .arg(*status);
            continue;
        }
        for (const quint16 old : QList<quint16>(r.grabbedMasks)) {
            if (variants.contains(old))
                continue;
            xcb_ungrab_key(m_connection, r.keycode, m_root, r.modifiers | old);
            r.grabbedMasks.removeAll(old);
        }
    }
    sync();
    Q_EMIT grabsRenewed();
}

void X11HotkeyService::sync()
{
    adopt(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    QMetaObject::invokeMethod(this, &X11HotkeyService::onReadable, Qt::QueuedConnection);
}

} // namespace qv
