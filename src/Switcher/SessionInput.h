#pragma once

#include <variant>

#include <QtGlobal>

#include "Switcher/SwitcherMode.h"

namespace qv::switcher {

/// What happened during a switcher session, as the session machine takes it. Indices name cells of the list
/// the owner shows.
namespace sessioninput {
/// A switcher binding fired (every consumed key-down, repeats included).
struct Hotkey {
    bool reverse = false;
    SwitcherMode mode = SwitcherMode::windows;
    bool operator==(const Hotkey&) const = default;
};
struct Hover {
    qsizetype index = 0;
    bool operator==(const Hover&) const = default;
};
struct Click {
    qsizetype index = 0;
    bool operator==(const Click&) const = default;
};
/// The cell's close action.
struct Close {
    qsizetype index = 0;
    bool operator==(const Close&) const = default;
};
/// The cell's minimise action.
struct Minimize {
    qsizetype index = 0;
    bool operator==(const Minimize&) const = default;
};
/// The modifiers that opened the session were released.
struct ModifierReleased {
    bool operator==(const ModifierReleased&) const = default;
};
/// Escape during the session, or the screen locked.
struct Escape {
    bool operator==(const Escape&) const = default;
};
}  // namespace sessioninput

using SessionInput = std::variant<sessioninput::Hotkey, sessioninput::Hover, sessioninput::Click, sessioninput::Close,
                                  sessioninput::Minimize, sessioninput::ModifierReleased, sessioninput::Escape>;

}  // namespace qv::switcher
