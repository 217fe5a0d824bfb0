#pragma once

#include <deque>
#include <mutex>
#include <variant>

#include "PlatformX11/Input/GlobalPointerEvent.h"

namespace qv::platform {

/// The listener's worker saw Escape pressed.
struct EscapePress {
    friend bool operator==(const EscapePress&, const EscapePress&) = default;
};

/// The server's answer, read back after a change, to whether raw key presses are selected.
struct RawKeySelection {
    bool selected = false;
    friend bool operator==(const RawKeySelection&, const RawKeySelection&) = default;
};

using InputItem = std::variant<GlobalPointerEvent, EscapePress, RawKeySelection>;

/// What the worker thread has seen and the main thread has not taken yet, in the order seen. Motion is coalesced:
/// a motion joins an unsent motion at the tail, so only the latest sample of a run waits, and a press or release
/// never overtakes or falls behind the motion around it.
///
/// Thread-safe: one thread pushes, another takes.
class InputEventQueue final {
public:
    /// True when the queue was empty before: the caller then asks the main thread to take.
    bool push(const InputItem& item);
    std::deque<InputItem> take();

private:
    std::mutex m_mutex;
    std::deque<InputItem> m_items;
};

}  // namespace qv::platform
