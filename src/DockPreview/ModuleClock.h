#pragma once

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::dockpreview {

/// The one steady clock of the Dock previews, in seconds: input time stamps, the hover timer and the frontmost
/// history all read it, so their times compare.
namespace ModuleClock {
inline double seconds(SteadyClock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}
inline double now()
{
    return seconds(SteadyClock::now());
}
}  // namespace ModuleClock

}  // namespace qv::dockpreview
