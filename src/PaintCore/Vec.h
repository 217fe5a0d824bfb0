#pragma once

namespace qv::paint {

/// A point or direction in continuous canvas coordinates: x to the right, y downwards; pixel (px, py)
/// covers the square from (px, py) to (px + 1, py + 1).
struct Vec {
    double x = 0;
    double y = 0;

    bool operator==(const Vec&) const = default;
};

}  // namespace qv::paint
