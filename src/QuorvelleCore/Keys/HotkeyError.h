#pragma once

#include <variant>

#include <QtGlobal>

#include "QuorvelleCore/Keys/HotkeyClaim.h"

namespace qv {

/// Why a batch of hot-key claims was refused. Carries no text: callers choose the message key.
namespace hotkeyerror {
/// A claim wants a binding that another owner, or another action of the same owner, already holds.
struct Conflict {
    HotkeyConflict conflict;
    bool operator==(const Conflict&) const = default;
};
/// The system refused a grab; on X11 the status is the X error code (10, BadAccess, when another client
/// holds the combination).
struct RegistrationFailed {
    qint32 status = 0;
    bool operator==(const RegistrationFailed&) const = default;
};
}  // namespace hotkeyerror

using HotkeyError = std::variant<hotkeyerror::Conflict, hotkeyerror::RegistrationFailed>;

}  // namespace qv
