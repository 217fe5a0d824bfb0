#include "QuorvelleCoreUI/X11KeyGrabs.h"

#include <algorithm>
#include <utility>

#include <QSet>

#include "QuorvelleCore/Keys/ModifierCombo.h"

namespace qv::x11grabs {
namespace {

using Deadline = X11GrabLink::Deadline;

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f;

}  // namespace

QList<quint16> lockVariants(quint16 numLockMask)
{
    QList<quint16> masks{0, x11mask::lock};
    if (numLockMask && numLockMask != x11mask::lock)
        masks += {numLockMask, quint16(numLockMask | x11mask::lock)};
    return masks;
}

std::optional<qint32> grab(const X11GrabLink& link, X11KeyGrab& registration, quint16 numLockMask)
{
    if (const int broken = xcb_connection_has_error(link.connection))
        return broken;
    QList<std::pair<quint16, xcb_void_cookie_t>> requests;
    for (const quint16 variant : lockVariants(numLockMask)) {
        if (registration.grabbedMasks.contains(variant))
            continue;
        requests.append(
            {variant, xcb_grab_key_checked(link.connection, 0, link.root, registration.modifiers | variant,
                                           registration.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    }
    std::optional<qint32> failure;
    // Grabbed, or not refused in time and so perhaps grabbed later.
    QList<quint16> grabbed;
    const Deadline deadline = Deadline::fromNow();
    for (const auto& [variant, cookie] : requests) {
        const auto checked = link.check(cookie, deadline);
        if (!checked && !failure)
            failure = checked.error().code;
        if (checked || checked.error().code == 0)
            grabbed.append(variant);
    }
    // Requests on a connection that broke meanwhile may look answered; none of them was carried out.
    if (const int broken = xcb_connection_has_error(link.connection))
        return broken;
    if (!failure) {
        registration.grabbedMasks.append(grabbed);
        return std::nullopt;
    }
    for (const quint16 variant : std::as_const(grabbed))
        xcb_ungrab_key(link.connection, registration.keycode, link.root, registration.modifiers | variant);
    return failure;
}

void ungrab(const X11GrabLink& link, X11KeyGrab& registration)
{
    for (const quint16 variant : std::as_const(registration.grabbedMasks))
        xcb_ungrab_key(link.connection, registration.keycode, link.root, registration.modifiers | variant);
    registration.grabbedMasks.clear();
}

std::optional<qint32> renew(const X11GrabLink& link, X11KeyGrab& registration, quint16 numLockMask)
{
    if (auto status = grab(link, registration, numLockMask))
        return status;
    const QList<quint16> variants = lockVariants(numLockMask);
    for (const quint16 old : QList<quint16>(registration.grabbedMasks)) {
        if (variants.contains(old))
            continue;
        xcb_ungrab_key(link.connection, registration.keycode, link.root, registration.modifiers | old);
        registration.grabbedMasks.removeAll(old);
    }
    return std::nullopt;
}

quint16 readNumLockMask(const X11GrabLink& link)
{
    xcb_connection_t* c = link.connection;
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->max_keycode < setup->min_keycode)
        return 0;
    const int first = setup->min_keycode;
    // A request names at most 255 key codes; the protocol keeps the range within that.
    const int count = std::min(255, setup->max_keycode - setup->min_keycode + 1);
    const Deadline deadline = Deadline::fromNow();
    const auto keyboardCookie = xcb_get_keyboard_mapping(c, xcb_keycode_t(first), quint8(count));
    const auto modifierCookie = xcb_get_modifier_mapping(c);
    const platform::XcbPtr<xcb_get_keyboard_mapping_reply_t> keyboard(
        static_cast<xcb_get_keyboard_mapping_reply_t*>(link.reply(keyboardCookie.sequence, deadline).release()));
    const platform::XcbPtr<xcb_get_modifier_mapping_reply_t> map(
        static_cast<xcb_get_modifier_mapping_reply_t*>(link.reply(modifierCookie.sequence, deadline).release()));
    if (!keyboard || !map)
        return 0;

    // The key codes that carry the Num Lock symbol in any column.
    QSet<xcb_keycode_t> numLockKeys;
    const int perKeycode = keyboard->keysyms_per_keycode;
    const int symbols = xcb_get_keyboard_mapping_keysyms_length(keyboard.get());
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    for (int key = 0; perKeycode > 0 && key < count && (key + 1) * perKeycode <= symbols; ++key) {
        for (int column = 0; column < perKeycode; ++column)
            if (keysyms[key * perKeycode + column] == kNumLockKeysym)
                numLockKeys.insert(xcb_keycode_t(first + key));
    }

    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    if (perModifier * 8 > xcb_get_modifier_mapping_keycodes_length(map.get()))
        return 0;
    quint16 mask = 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = keycodes[modifier * perModifier + k];
            if (code && numLockKeys.contains(code))
                mask = quint16(1 << modifier);
        }
    }
    return mask;
}

}  // namespace qv::x11grabs
