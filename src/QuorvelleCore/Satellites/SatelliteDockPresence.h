#pragma once

class QCoreApplication;

namespace qv {

/// Whether a document application shows up as a running application of its own, and when it quits.
/// Linux has no separate dock icon per process: the choice is recorded on the application object, and
/// quitting after the last window follows it.
struct SatelliteDockPresence {
    enum class ActivationPolicy {
        regular,   ///< present in the dock and task switcher
        accessory  ///< present only through its windows
    };

    static ActivationPolicy policy(bool keepsInDock);
    static bool terminatesAfterLastWindow(bool keepsInDock) { return !keepsInDock; }
    /// The application no longer keeps its icon and has no window: it should quit.
    static bool terminatesOnDockChange(bool keepsInDock, bool hasWindows) { return !keepsInDock && !hasWindows; }

    /// The policy recorded on `application` (regular until set).
    static ActivationPolicy current(const QCoreApplication& application);
    /// Records the policy for the choice; true when it changed.
    static bool apply(bool keepsInDock, QCoreApplication& application);
};

}  // namespace qv
