#include "PaintCore/ColorWell.h"

namespace qv::paint {

QString titleKey(ColorWell well)
{
    return well == ColorWell::primary ? QStringLiteral("paint.ribbon.color1") : QStringLiteral("paint.ribbon.color2");
}

}  // namespace qv::paint
