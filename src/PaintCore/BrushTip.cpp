#include "PaintCore/BrushTip.h"

namespace qv::paint {

QString titleKey(BrushTip tip)
{
    return QStringLiteral("paint.tip.") + rawString(tip);
}

bool isLine(BrushTip tip)
{
    return tip == BrushTip::horizontalLine || tip == BrushTip::verticalLine || tip == BrushTip::slash
           || tip == BrushTip::backslash;
}

}  // namespace qv::paint
