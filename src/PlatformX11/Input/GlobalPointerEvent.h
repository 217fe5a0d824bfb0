#pragma once

#include <QPointF>
#include <QtGlobal>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::platform {

/// One pointer event seen anywhere on the display, whichever client it went to.
struct GlobalPointerEvent {
    enum class Kind { press, release, motion };

    Kind kind = Kind::motion;
    /// X's logical button after the pointer mapping (1 left, 2 middle, 3 right, 4 to 7 the wheel, 8 and up the
    /// others); 0 for motion.
    int button = 0;
    /// Where the pointer was when the event was read, in Qt logical pixels (top-left origin, y downwards).
    QPointF position;
    /// Modifier and button state of the pointer read after the event (X's key-and-button mask: Shift 0x1 ...
    /// Mod5 0x80, Button1 0x100 ... Button5 0x1000).
    quint16 mask = 0;
    /// When the listener read the event from the server, on the steady clock: earlier than anything the event
    /// caused that the main thread handles (an activation, for one), whatever order the two are handled in.
    SteadyClock::time_point receivedAt{};

    friend bool operator==(const GlobalPointerEvent&, const GlobalPointerEvent&) = default;
};

}  // namespace qv::platform
