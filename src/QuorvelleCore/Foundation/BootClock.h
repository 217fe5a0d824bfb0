#pragma once

#include <chrono>
#include <limits>

namespace qv {

/// The continuous clock: `CLOCK_BOOTTIME`. Steady, and it counts time spent suspended, so a lease or an idle time-out
/// runs out after the seconds it was given however long the machine slept, and setting the time of day moves nothing.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock, duration>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;

    /// A time before any real one, far enough from the type's minimum that subtracting any duration the policy
    /// uses cannot overflow.
    static constexpr time_point distantPast() noexcept
    {
        return time_point(duration(std::numeric_limits<rep>::min() / 4));
    }
};

using BootTime = BootClock::time_point;

}  // namespace qv
