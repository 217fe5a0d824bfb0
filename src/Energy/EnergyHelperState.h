#pragma once

#include <optional>

#include "PowerHelperCore/HelperStatus.h"

namespace qv::energy {

/// What the keep-awake module knows of the daemon, as its pane shows it.
struct EnergyHelperState {
    /// `checking`: systemd has not yet said whether the service is allowed.
    enum class Kind { needsApproval, helper, inactive, connecting, unreachable, registrationFailed, checking };

    Kind kind = Kind::inactive;
    /// For `needsApproval`: whether the user is an administrator.
    bool isAdmin = false;
    /// For `helper`: the daemon's latest status.
    std::optional<powerhelper::HelperStatus> status;

    static EnergyHelperState needsApproval(bool isAdmin) { return {Kind::needsApproval, isAdmin, std::nullopt}; }
    static EnergyHelperState helper(const powerhelper::HelperStatus& status) { return {Kind::helper, false, status}; }
    static EnergyHelperState of(Kind kind) { return {kind, false, std::nullopt}; }

    friend bool operator==(const EnergyHelperState&, const EnergyHelperState&) = default;
};

}  // namespace qv::energy
