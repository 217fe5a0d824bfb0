#pragma once

#include "PaintCore/Canvas.h"

namespace qv::paint {

/// A quarter-turn rotation or a mirror of the floating selection. Compared by kind and payload as given:
/// rotate(90) and rotate(450) are different values that move the same pixels.
struct FloatingTransform {
    enum class Kind { rotate, flip };

    Kind kind = Kind::rotate;
    /// Clockwise on screen; only a normalised angle of 90, 180 or 270 moves pixels. Rotations only.
    int degrees = 0;
    /// Left–right when true, top–bottom otherwise. Flips only.
    bool horizontal = false;

    static FloatingTransform rotate(int degrees) { return {Kind::rotate, degrees, false}; }
    static FloatingTransform flip(bool horizontal) { return {Kind::flip, 0, horizontal}; }

    /// The angle brought into 0 ... 359 (−90 is 270, 450 is 90); 0 for a flip.
    int normalizedAngle() const;
    /// Whether this is a rotation by a normalised 90 or 270 degrees, which swaps width and height.
    bool swapsSides() const;
    /// The transformed picture as a new canvas; an angle that is no quarter turn gives an unchanged copy.
    Canvas apply(const Canvas& canvas) const;

    bool operator==(const FloatingTransform&) const = default;
};

}  // namespace qv::paint
