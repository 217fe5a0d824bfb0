#include "QuorvelleCore/Foundation/Time.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace qv {

SteadyNow systemSteadyNow()
{
    return [] { return SteadyClock::now(); };
}

WallNow systemWallNow()
{
    return [] { return WallClock::now(); };
}

double toReferenceSeconds(WallClock::time_point t)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<duration<double>>(t.time_since_epoch());
    return sinceEpoch.count() - double(kReferenceDateOffset.count());
}

std::optional<WallClock::time_point> fromReferenceSeconds(double seconds)
{
    using Rep = WallClock::duration::rep;
    using Period = WallClock::duration::period;
    static_assert(std::is_signed_v<Rep> && Period::num == 1);
    // Exclusive power-of-two bounds, compared before the cast: the largest Rep is not a double.
    constexpr double bound = double(Rep(1) << (std::numeric_limits<Rep>::digits - 1)) * 2.0;
    const double ticks = (seconds + double(kReferenceDateOffset.count())) * double(Period::den);
    if (!(ticks >= -bound && ticks < bound))
        return std::nullopt;
    return WallClock::time_point(WallClock::duration(static_cast<Rep>(ticks)));
}

qint64 toEpochMilliseconds(WallClock::time_point t)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

}  // namespace qv
