#pragma once

#include <QPointF>
#include <QtGlobal>

namespace qv::dockpreview {

/// One input event as the Dock previews' monitors hand it over, in place of the platform's event object.
struct InputEvent {
    enum class Type { leftMouseDown, mouseMoved, keyDown };

    Type type = Type::mouseMoved;
    /// Seconds on the module's steady clock (`ModuleClock`), taken when the event was received.
    double timestamp = 0;
    /// Presses only: 1 for a single click, 2 for the second of a double click, and so on.
    int clickCount = 0;
    /// Key-down only: the stored key code (Escape is 53).
    quint16 keyCode = 0;
    /// Where the pointer was, in Qt logical pixels (top-left origin, y downwards).
    QPointF position;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// Which event types a monitor asks for: bit n for event type n.
namespace EventMask {
inline constexpr quint64 leftMouseDown = quint64(1) << 1;
inline constexpr quint64 mouseMoved = quint64(1) << 5;
inline constexpr quint64 keyDown = quint64(1) << 10;
}  // namespace EventMask

/// The stored key code of Escape.
inline constexpr quint16 kEscapeKeyCode = 53;

}  // namespace qv::dockpreview
