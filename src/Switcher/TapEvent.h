#pragma once

#include <variant>

#include <QList>
#include <QtGlobal>

#include "Switcher/SwitcherBinding.h"

namespace qv::switcher {

/// One result of the tap thread, handed to the main thread in the order it was produced.
namespace tapevent {
/// A binding was pressed; `serial` counts the presses consumed since the tap started.
struct Hotkey {
    SwitcherBinding binding;
    quint64 serial = 0;
    bool operator==(const Hotkey&) const = default;
};
/// The tap was interrupted too often; `count` is the number of interruptions in the last minute.
struct ExcessiveTimeouts {
    qint64 count = 0;
    bool operator==(const ExcessiveTimeouts&) const = default;
};
/// The bindings another client keeps grabbed changed; empty once none is.
struct HeldElsewhere {
    QList<SwitcherBinding> bindings;
    bool operator==(const HeldElsewhere&) const = default;
};
struct ModifierRelease {
    bool operator==(const ModifierRelease&) const = default;
};
struct Escape {
    bool operator==(const Escape&) const = default;
};
}  // namespace tapevent

using TapEvent = std::variant<tapevent::Hotkey, tapevent::ExcessiveTimeouts, tapevent::ModifierRelease,
                              tapevent::Escape, tapevent::HeldElsewhere>;

}  // namespace qv::switcher
