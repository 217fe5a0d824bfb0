#pragma once

// The plain colours the paint suites draw with.

#include "PaintCore/RGBA.h"

namespace qv::test {

inline constexpr paint::RGBA red{255, 0, 0, 255};
inline constexpr paint::RGBA blue{0, 0, 255, 255};

}  // namespace qv::test
