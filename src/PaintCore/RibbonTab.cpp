#include "PaintCore/RibbonTab.h"

namespace qv::paint {

QString titleKey(RibbonTab tab)
{
    return QStringLiteral("paint.ribbon.tab.") + rawString(tab);
}

}  // namespace qv::paint
