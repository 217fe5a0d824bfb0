#pragma once

#include <QList>

#include "ExplorerCore/FolderIconChoice.h"

namespace qv::explorer {

/// The folder icons offered in a folder's properties, in the order the picker shows them.
struct FolderIconCatalog {
    static const QList<FolderIconChoice>& choices();
};

}  // namespace qv::explorer
