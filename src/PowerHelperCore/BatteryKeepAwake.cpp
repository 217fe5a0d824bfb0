#include "PowerHelperCore/BatteryKeepAwake.h"

#include <algorithm>
#include <cmath>

namespace qv::powerhelper {

qint64 BatteryKeepAwake::normalizedFloor(qint64 value)
{
    const qint64 clamped = std::clamp(value, floorMin, floorMax);
    const auto steps = qint64(std::round(double(clamped) / double(floorStep)));
    return std::clamp(steps * floorStep, floorMin, floorMax);
}

}  // namespace qv::powerhelper
