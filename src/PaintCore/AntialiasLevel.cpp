#include "PaintCore/AntialiasLevel.h"

namespace qv::paint {

int samples(AntialiasLevel level)
{
    return int(level) + 1;
}

bool isOn(AntialiasLevel level)
{
    return level != AntialiasLevel::off;
}

QString titleKey(AntialiasLevel level)
{
    return QStringLiteral("paint.antialias.") + rawString(level);
}

}  // namespace qv::paint
