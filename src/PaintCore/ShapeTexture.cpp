#include "PaintCore/ShapeTexture.h"

namespace qv::paint {

QString titleKey(ShapeTexture texture)
{
    return QStringLiteral("paint.texture.") + rawString(texture);
}

std::uint8_t alpha(ShapeTexture texture)
{
    switch (texture) {
    case ShapeTexture::marker: return 128;
    case ShapeTexture::watercolor: return 64;
    default: return 255;
    }
}

bool isTranslucent(ShapeTexture texture)
{
    return texture == ShapeTexture::marker || texture == ShapeTexture::watercolor;
}

} // namespace qv::paint
