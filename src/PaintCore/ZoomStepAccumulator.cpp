#include "PaintCore/ZoomStepAccumulator.h"

#include <cmath>
#include <limits>

namespace qv::paint {

int ZoomStepAccumulator::add(double delta)
{
    const double total = accumulated + delta;
    if (!std::isfinite(total) || !std::isfinite(unit) || unit == 0)
        return 0;
    double steps = std::trunc(total / unit);
    // A stray huge delta still yields a representable step count; zooming clamps at the ends anyway.
    const double limit = double(std::numeric_limits<int>::max());
    if (steps > limit)
        steps = limit;
    if (steps < -limit)
        steps = -limit;
    accumulated = total - steps * unit;
    return int(steps);
}

int ZoomStepAccumulator::notchSteps(double delta)
{
    if (delta > 0)
        return 1;
    if (delta < 0)
        return -1;
    return 0;
}

}  // namespace qv::paint
