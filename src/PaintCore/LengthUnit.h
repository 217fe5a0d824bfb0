#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The units lengths are shown in; lengths are always stored in pixels.
enum class LengthUnit { pixels, inches, centimeters };

/// Resolutions are held to 1 ... 10000 dots per inch before any conversion.
qint64 clampedDPI(qint64 dpi);
/// A length in the unit as whole pixels at a resolution, halves away from zero: at least 1 for a positive
/// length, 0 for zero, negative or NaN; beyond the 64-bit range it stops at the largest count.
qint64 pixelCount(double value, LengthUnit unit, qint64 dpi);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::LengthUnit> {
    using T = qv::paint::LengthUnit;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::pixels, "pixels"},
        {T::inches, "inches"},
        {T::centimeters, "centimeters"},
    }};
};
