#pragma once

#include <functional>

#include <QString>

namespace qv::ui {

/// Asks whether an application that did not quit should be forced to. `system` is what the switcher and the Dock
/// previews receive as their injectable confirmation; tests replace it.
struct ForceTerminateConfirmation {
    using Completion = std::function<void(bool confirmed)>;
    using Function = std::function<void(const QString& appDisplayName, Completion completion)>;

    /// Returns at once; on the next turn of the main loop it raises this program and shows a modal warning box.
    /// The completion gets true only for the confirm button. Main thread only.
    static Function system;
};

}  // namespace qv::ui
