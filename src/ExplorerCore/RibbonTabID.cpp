#include "ExplorerCore/RibbonTabID.h"

namespace qv::explorer {

QString titleKey(RibbonTabID tab)
{
    return QStringLiteral("explorer.ribbon.tab.") + rawString(tab);
}

}  // namespace qv::explorer
