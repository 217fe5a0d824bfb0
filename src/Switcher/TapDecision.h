#pragma once

#include <variant>

#include "Switcher/SwitcherBinding.h"

namespace qv::switcher {

/// What the keyboard capture does with one key event.
namespace tapdecision {
/// The event is this switcher shortcut: swallow it.
struct Consume {
    SwitcherBinding binding;
    bool operator==(const Consume&) const = default;
};
/// Leave the event to the system.
struct PassThrough {
    bool operator==(const PassThrough&) const = default;
};
}  // namespace tapdecision

using TapDecision = std::variant<tapdecision::Consume, tapdecision::PassThrough>;

}  // namespace qv::switcher
