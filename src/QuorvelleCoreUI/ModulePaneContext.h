#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "QuorvelleCore/Bus/ShowGeneralPreferencesAction.h"
#include "QuorvelleCoreUI/ModuleEnableControls.h"

namespace qv {

/// What the preferences window hands a module's pane: the switches its `ModuleEnableSection` shows and the
/// way back to the General section. A pane made only to learn whether the module has one gets the empty
/// context (no controls, an action that does nothing).
struct ModulePaneContext {
    std::optional<ModuleEnableControls> enableControls;
    ShowGeneralPreferencesAction showGeneralPreferences;
    /// Opens a page of the system's privacy settings by its address (the agent's stand-in only logs it);
    /// none: nothing opens.
    std::function<void(const QString& address)> openSystemSettings;
};

}  // namespace qv
