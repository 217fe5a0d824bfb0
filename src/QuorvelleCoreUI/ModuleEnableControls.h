#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace qv {

/// What a module pane's enable section shows and calls; every callback runs on the main thread.
struct ModuleEnableControls {
    /// Only for modules whose application can keep an icon in the Dock.
    struct KeepInDock {
        std::function<bool()> isOn;
        std::function<void(bool)> set;
    };

    /// Used in the controls' object names.
    QString moduleID;
    std::function<bool()> isEnabled;
    /// The user flipped the module switch.
    std::function<void(bool)> setEnabled;
    std::optional<KeepInDock> keepInDock;
};

}  // namespace qv
