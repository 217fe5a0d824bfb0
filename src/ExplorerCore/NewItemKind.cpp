#include "ExplorerCore/NewItemKind.h"

#include "ExplorerCore/CommandID.h"

namespace qv::explorer {

QString nameKey(NewItemKind kind)
{
    return QStringLiteral("explorer.name.") + rawString(commandForNewItem(kind));
}

}  // namespace qv::explorer
