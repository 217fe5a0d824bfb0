#include "QuorvelleCore/Foundation/Time.h"

#include <cmath>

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

WallClock::time_point fromReferenceSeconds(double seconds)
{
    using namespace std::chrono;
    const double epochSeconds = seconds + double(kReferenceDateOffset.count());
    return WallClock::time_point(duration_cast<WallClock::duration>(duration<double>(epochSeconds)));
}

qint64 toEpochMilliseconds(WallClock::time_point t)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

} // namespace qv
