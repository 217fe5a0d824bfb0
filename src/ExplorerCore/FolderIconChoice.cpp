#include "ExplorerCore/FolderIconChoice.h"

namespace qv::explorer {

QString FolderIconChoice::titleKey() const
{
    return QStringLiteral("explorer.folderIcon.") + QString(symbol).replace(u'.', u'-');
}

}  // namespace qv::explorer
