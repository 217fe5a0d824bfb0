#include "ExplorerCore/FavoritesDrop.h"

namespace qv::explorer {

FavoritesDrop::Operations FavoritesDrop::operation(Operations allowed)
{
    if (allowed.contains(Operations::link))
        return Operations::link;
    if (allowed.contains(Operations::generic))
        return Operations::generic;
    return {};
}

}  // namespace qv::explorer
