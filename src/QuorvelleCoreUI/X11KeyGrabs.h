#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QtGlobal>

#include "PlatformX11/XcbConnection.h"

namespace qv {

/// The round trips passive key grabs need, on whichever connection makes them (the main loop's or a thread's own).
struct X11GrabLink {
    using Deadline = platform::XcbConnection::Deadline;
    xcb_connection_t* connection = nullptr;
    quint32 root = 0;
    std::function<Expected<void, platform::XcbRequestError>(xcb_void_cookie_t, Deadline)> check;
    std::function<platform::XcbPtr<void>(unsigned int sequence, Deadline)> reply;
};

/// One combination's passive grabs on the root window, one per lock variant.
struct X11KeyGrab {
    quint8 keycode = 0;
    quint16 modifiers = 0;
    /// The exact masks grabbed, lock variants included.
    QList<quint16> grabbedMasks;
};

/// Passive key grabs that hold whatever Caps Lock and Num Lock say: each combination is grabbed with and without
/// Lock and Num Lock's modifier, read from the modifier mapping.
namespace x11grabs {

QList<quint16> lockVariants(quint16 numLockMask);
/// The modifier that carries Num Lock, or 0 when none does or the server did not answer in time.
quint16 readNumLockMask(const X11GrabLink& link);
/// Grabs the lock variants not grabbed yet, each checked; on an error releases what this call grabbed and returns
/// the X error code (0: not confirmed in time), or xcb's error on a broken connection.
[[nodiscard]] std::optional<qint32> grab(const X11GrabLink& link, X11KeyGrab& grab, quint16 numLockMask);
void ungrab(const X11GrabLink& link, X11KeyGrab& grab);
/// After Num Lock's modifier moved: the new variants first, so that the combination never goes ungrabbed in
/// between, then the old ones are dropped. Fails as grab does, keeping the old variants.
[[nodiscard]] std::optional<qint32> renew(const X11GrabLink& link, X11KeyGrab& grab, quint16 numLockMask);

}  // namespace x11grabs
}  // namespace qv
