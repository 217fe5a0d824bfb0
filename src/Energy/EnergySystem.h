#pragma once

#include <memory>

#include "Energy/EnergyModule.h"

namespace qv {
class SettingsStore;
}

namespace qv::energy {

/// The keep-awake module's production surroundings on Linux.
namespace EnergySystem {

/// Warning alert; Cancel is the default and the escape button, so Return and Escape both cancel.
bool confirmBattery();
/// Continue is the default button, Cancel the escape button.
bool confirmConsent();
/// Root, or a member of "sudo", "wheel" or "admin"; true when the user or the groups cannot be read.
bool currentUserIsAdmin();
/// A screen whose output is not a built-in panel (eDP, LVDS, DSI).
bool hasActiveExternalDisplay();
/// `isClosed` of the clamshell state.
std::optional<bool> lidClosed();
/// The application becoming active.
EnergyModule::ActivationSource applicationActivation();

/// The module as the agent builds it: the systemd registrar, the client of the daemon's socket (peer uid 0),
/// the bundle's build and a retry delay of 1 s.
std::shared_ptr<EnergyModule> makeModule(SettingsStore& settings);

}  // namespace EnergySystem

}  // namespace qv::energy
