#pragma once

#include <optional>

#include <QString>

#include "Energy/EnergyHelperState.h"

namespace qv::energy {

/// The one line of the pane that says what the daemon is doing.
struct EnergyStateLine {
    QString key;
    /// The localized text (the refusal's code filled in).
    QString text;
    QString symbolName;
    /// Tinted yellow when true, green otherwise.
    bool isWarning = false;
    /// The row offers the button to the approval step.
    bool offersSettings = false;

    /// None for `inactive`.
    static std::optional<EnergyStateLine> of(const EnergyHelperState& state);
    static EnergyStateLine of(const powerhelper::HelperReason& reason);

    friend bool operator==(const EnergyStateLine&, const EnergyStateLine&) = default;
};

}  // namespace qv::energy
