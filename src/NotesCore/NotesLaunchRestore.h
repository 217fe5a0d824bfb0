#pragma once

#include <optional>
#include <variant>

#include "NotesCore/StartupBehavior.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"

namespace qv::notes::NotesLaunchRestore {

/// The suite relaunched the editor with its saved session: restore it whatever the startup setting.
struct RerurRelaunch {
    SatelliteWindowSession session;
    bool operator==(const RerurRelaunch&) const = default;
};
/// An ordinary launch: restore as the startup setting says, placing windows with `layout` when there is one.
struct Ordinary {
    std::optional<SatelliteWindowSession> layout;
    bool operator==(const Ordinary&) const = default;
};
/// The system asked for files while the editor launched: open only those.
struct OpenQueuedFiles {
    bool operator==(const OpenQueuedFiles&) const = default;
};

using Decision = std::variant<RerurRelaunch, Ordinary, OpenQueuedFiles>;

/// Queued files win over a relaunch; a relaunch without a usable session falls back to the startup setting;
/// `startFresh` uses no layout.
Decision decide(const std::optional<SatelliteWindowSession>& session, bool rerurRequested, bool hasQueuedFiles,
                StartupBehavior startupBehavior);

}  // namespace qv::notes::NotesLaunchRestore
