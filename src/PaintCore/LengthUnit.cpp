#include "PaintCore/LengthUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::paint {

qint64 clampedDPI(qint64 dpi)
{
    return std::clamp<qint64>(dpi, 1, 10000);
}

qint64 pixelCount(double value, LengthUnit unit, qint64 dpi)
{
    const double d = double(clampedDPI(dpi));
    double p = value;
    switch (unit) {
    case LengthUnit::pixels:
        break;
    case LengthUnit::inches:
        p = value * d;
        break;
    case LengthUnit::centimeters:
        p = (value / 2.54) * d;
        break;
    }
    if (!(p > 0))
        return 0;
    const double r = std::round(p);
    if (r >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    return std::max<qint64>(qint64(r), 1);
}

}  // namespace qv::paint
