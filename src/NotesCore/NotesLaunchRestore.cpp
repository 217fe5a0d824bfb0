#include "NotesCore/NotesLaunchRestore.h"

namespace qv::notes::NotesLaunchRestore {

Decision decide(const std::optional<SatelliteWindowSession>& session, bool rerurRequested, bool hasQueuedFiles,
                StartupBehavior startupBehavior)
{
    if (hasQueuedFiles)
        return OpenQueuedFiles{};
    if (rerurRequested && session)
        return RerurRelaunch{*session};
    if (startupBehavior == StartupBehavior::startFresh)
        return Ordinary{std::nullopt};
    return Ordinary{session};
}

}  // namespace qv::notes::NotesLaunchRestore
