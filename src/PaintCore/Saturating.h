#pragma once

#include <cmath>
#include <limits>

#include <QtGlobal>

namespace qv::paint {

/// A double as a 64-bit integer without undefined behaviour: values beyond ±2^61 stop there (so a difference of two still fits), NaN gives 0.
/// Geometry from view points stays far inside this range; the bound only keeps stray input harmless.
inline qint64 saturatingInt(double value)
{
    constexpr double limit = 2305843009213693952.0;  // 2^61
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return qint64(1) << 61;
    if (value <= -limit)
        return -(qint64(1) << 61);
    return qint64(value);
}

/// Rounding to the nearest integer with halves away from zero, saturating.
inline qint64 roundedInt(double value)
{
    return saturatingInt(std::round(value));
}

}  // namespace qv::paint
