#pragma once

#include <variant>

#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/HotkeyClaim.h"

namespace qv {

/// The recorder's judgement of a combination the user pressed.
namespace proposal {
struct Accepted {
    HotkeyBinding binding;
    bool operator==(const Accepted&) const = default;
};
struct Conflict {
    HotkeyClaim existing;
    bool operator==(const Conflict&) const = default;
};
struct RejectedNoModifier {
    bool operator==(const RejectedNoModifier&) const = default;
};
struct RejectedReservedBySystem {
    bool operator==(const RejectedReservedBySystem&) const = default;
};
}  // namespace proposal

using ShortcutProposal = std::variant<proposal::Accepted, proposal::Conflict, proposal::RejectedNoModifier,
                                      proposal::RejectedReservedBySystem>;

}  // namespace qv
