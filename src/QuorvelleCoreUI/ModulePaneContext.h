#pragma once

#include <optional>

#include "QuorvelleCore/Bus/ShowGeneralPreferencesAction.h"
#include "QuorvelleCoreUI/ModuleEnableControls.h"

namespace qv {

/// What the preferences window hands a module's pane: the switches its `ModuleEnableSection` shows and the
/// way back to the General section. A pane made only to learn whether the module has one gets the empty
/// context (no controls, an action that does nothing).
struct ModulePaneContext {
    std::optional<ModuleEnableControls> enableControls;
    ShowGeneralPreferencesAction showGeneralPreferences;
};

}  // namespace qv
