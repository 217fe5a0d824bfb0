#include "ExplorerCore/Subfolders.h"

#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

void Subfolders::add(const QString& folder, QStringView name, bool isHidden)
{
    const bool isSystem = DirectoryListing::isSystemEntry(FilePath::child(folder, name));
    if (isHidden && isSystem)
        hiddenSystem = true;
    else if (isHidden)
        hidden = true;
    else if (isSystem)
        system = true;
    else
        plain = true;
}

bool Subfolders::isShownBy(const ListingFilter& filter) const
{
    return plain || (filter.showsHidden && hidden) || (filter.showsSystem && system)
           || (filter.showsHidden && filter.showsSystem && hiddenSystem);
}

}  // namespace qv::explorer
