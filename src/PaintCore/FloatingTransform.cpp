#include "PaintCore/FloatingTransform.h"

#include "PaintCore/Transforms.h"

namespace qv::paint {

int FloatingTransform::normalizedAngle() const
{
    if (kind != Kind::rotate)
        return 0;
    const int n = degrees % 360;
    return n < 0 ? n + 360 : n;
}

bool FloatingTransform::swapsSides() const
{
    const int n = normalizedAngle();
    return kind == Kind::rotate && (n == 90 || n == 270);
}

Canvas FloatingTransform::apply(const Canvas& canvas) const
{
    if (kind == Kind::flip)
        return Transforms::flip(canvas, horizontal);
    const int n = normalizedAngle();
    if (n == 90 || n == 180 || n == 270)
        return Transforms::rotate(canvas, n);
    return canvas.clone();
}

}  // namespace qv::paint
