#include "ClipboardX11/X11PasteKeys.h"

#include <algorithm>

#include <QTimer>

#include "PlatformX11/XcbConnection.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"

// The XKB header names a member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

namespace qv::clipboard {

namespace {

using platform::XcbConnection;
using platform::XcbPtr;

constexpr std::chrono::milliseconds kModifierPoll{10};

struct Mapping {
    XcbPtr<xcb_get_keyboard_mapping_reply_t> reply;
    X11PasteKeys::KeyboardMapping view;
};

std::optional<Mapping> readMapping(XcbConnection& c)
{
    const xcb_setup_t* setup = xcb_get_setup(c.raw());
    const int count = int(setup->max_keycode) - int(setup->min_keycode) + 1;
    auto reply = c.reply<xcb_get_keyboard_mapping_reply_t>(
        xcb_get_keyboard_mapping(c.raw(), setup->min_keycode, quint8(count)), XcbConnection::Deadline::fromNow());
    if (!reply)
        return std::nullopt;
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    const int perKeycode = reply->keysyms_per_keycode;
    if (perKeycode <= 0 || length < 0)
        return std::nullopt;
    const auto* keysyms = reinterpret_cast<const quint32*>(xcb_get_keyboard_mapping_keysyms(reply.get()));
    X11PasteKeys::KeyboardMapping view{setup->min_keycode, perKeycode, std::span(keysyms, size_t(length))};
    return Mapping{std::move(reply), view};
}

}  // namespace

Expected<std::shared_ptr<X11PasteKeys>, QString> X11PasteKeys::open(const QByteArray& displayName)
{
    auto connection = XcbConnection::open(displayName);
    if (!connection)
        return Unexpected(QStringLiteral("no connection to the X server"));
    XcbConnection& c = **connection;
    c.prefetchExtension(&xcb_test_id);
    c.prefetchExtension(&xcb_xkb_id);
    const auto deadline = XcbConnection::Deadline::fromNow();
    const auto* test = c.extension(&xcb_test_id, deadline);
    if (!test || !test->present)
        return Unexpected(QStringLiteral("the X server lacks XTest"));
    const auto* xkb = c.extension(&xcb_xkb_id, deadline);
    if (!xkb || !xkb->present)
        return Unexpected(QStringLiteral("the X server lacks XKB"));
    const auto use = c.reply<xcb_xkb_use_extension_reply_t>(
        xcb_xkb_use_extension(c.raw(), XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), deadline);
    if (!use || !use->supported)
        return Unexpected(QStringLiteral("the X server lacks XKB"));
    return std::shared_ptr<X11PasteKeys>(new X11PasteKeys(std::move(*connection)));
}

X11PasteKeys::X11PasteKeys(std::unique_ptr<XcbConnection> connection) : m_connection(std::move(connection)) {}

X11PasteKeys::~X11PasteKeys() = default;

quint16 X11PasteKeys::blockingModifiers(quint16 depressed, quint16 latched)
{
    return quint16((depressed | latched) & ~x11mask::control);
}

std::optional<quint8> X11PasteKeys::keycodeFor(quint32 keysym, const KeyboardMapping& mapping, int group)
{
    if (mapping.perKeycode <= 0)
        return std::nullopt;
    const size_t keys = mapping.keysyms.size() / size_t(mapping.perKeycode);
    const auto at = [&](size_t key, int column) {
        return mapping.keysyms[key * size_t(mapping.perKeycode) + size_t(column)];
    };
    const int groupColumn = group * 2;
    if (group >= 0 && group < 2 && groupColumn < mapping.perKeycode) {
        for (size_t key = 0; key < keys; ++key)
            if (at(key, groupColumn) == keysym && mapping.firstKeycode + key <= 255)
                return quint8(mapping.firstKeycode + key);
    }
    // Column by column, so that a key's first level wins over another key's shifted one.
    for (int column = 0; column < mapping.perKeycode; ++column)
        for (size_t key = 0; key < keys; ++key)
            if (at(key, column) == keysym && mapping.firstKeycode + key <= 255)
                return quint8(mapping.firstKeycode + key);
    return std::nullopt;
}

std::optional<quint16> X11PasteKeys::heldModifiers()
{
    const auto state = m_connection->reply<xcb_xkb_get_state_reply_t>(
        xcb_xkb_get_state(m_connection->raw(), XCB_XKB_ID_USE_CORE_KBD), XcbConnection::Deadline::fromNow());
    if (!state)
        return std::nullopt;
    return blockingModifiers(state->baseMods, state->latchedMods);
}

void X11PasteKeys::post(bool keyDown)
{
    QV_ASSERT_MAIN_THREAD();
    xcb_connection_t* c = m_connection->raw();
    if (keyDown) {
        if (m_down)
            return;
        const auto state = m_connection->reply<xcb_xkb_get_state_reply_t>(xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD),
                                                                          XcbConnection::Deadline::fromNow());
        const auto mapping = readMapping(*m_connection);
        if (!state || !mapping)
            return;
        // Read each time: the user may switch layouts between two pastes.
        const auto control = keycodeFor(keysymControlL, mapping->view, 0);
        const auto v = keycodeFor(keysymV, mapping->view, state->group);
        if (!control || !v)
            return;
        xcb_test_fake_input(c, XCB_KEY_PRESS, *control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_PRESS, *v, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        m_down = std::pair(*control, *v);
    } else {
        if (!m_down)
            return;
        xcb_test_fake_input(c, XCB_KEY_RELEASE, m_down->second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, m_down->first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        m_down.reset();
    }
    m_connection->flush();
    if (keyDown)
        return;
    // Until the server has answered, the keys may still lie unread on the socket, and a client that ends now
    // would lose them.
    (void)m_connection->sync(XcbConnection::Deadline::fromNow());
    Q_EMIT shortcutPosted();
}

void X11PasteKeys::whenModifiersReleased(std::chrono::milliseconds bound, std::function<void()> work)
{
    pollModifiers(std::chrono::steady_clock::now() + bound, false, std::move(work));
}

void X11PasteKeys::pollModifiers(std::chrono::steady_clock::time_point deadline, bool told, std::function<void()> work)
{
    const auto held = heldModifiers();
    if (held && *held == 0) {
        work();
        return;
    }
    // A key the user still holds would join the synthetic ones; it is never released for the user, since a key
    // held on the keyboard would then stay down in the server's view.
    if (std::chrono::steady_clock::now() >= deadline) {
        Q_EMIT modifierWaitExpired();
        return;
    }
    if (!told && held)
        Q_EMIT waitingForModifiers(*held);
    QTimer::singleShot(kModifierPoll, this,
                       [this, deadline, told = told || held.has_value(), work = std::move(work)]() mutable {
                           pollModifiers(deadline, told, std::move(work));
                       });
}

std::shared_ptr<CGEventKeystroke> X11PasteKeys::keystroke(double delay, std::shared_ptr<X11PasteKeys> keys,
                                                          std::function<bool()> isTrusted,
                                                          CGEventKeystroke::FrontmostLookup frontmost,
                                                          std::chrono::milliseconds modifierWait)
{
    // The keystroke owns the connection; a timer still pending when it goes is dropped with it.
    auto schedule = [keys, modifierWait](double seconds, std::function<void()> work) {
        const auto ms = std::chrono::milliseconds(qint64(std::clamp(seconds, 0.0, 60.0) * 1000));
        QTimer::singleShot(ms, keys.get(), [raw = keys.get(), modifierWait, work = std::move(work)]() mutable {
            raw->whenModifiersReleased(modifierWait, std::move(work));
        });
    };
    auto post = [keys](bool down) { keys->post(down); };
    return std::make_shared<CGEventKeystroke>(delay, std::move(isTrusted), std::move(frontmost), std::move(schedule),
                                              std::move(post));
}

std::shared_ptr<CGEventKeystroke> X11PasteKeys::systemKeystroke(double delay, std::function<bool()> isTrusted,
                                                                CGEventKeystroke::FrontmostLookup frontmost,
                                                                const QByteArray& displayName)
{
    auto keys = open(displayName);
    if (keys)
        return keystroke(delay, *keys, std::move(isTrusted), std::move(frontmost));
    qCWarning(lcClipboard) << "pasting is not possible:" << keys.error();
    return std::make_shared<CGEventKeystroke>(
        delay, [] { return false; }, std::move(frontmost), [](double, std::function<void()>) {}, [](bool) {});
}

}  // namespace qv::clipboard

#include "moc_X11PasteKeys.cpp"
