#include "ExplorerCore/SearchQuery.h"

namespace qv::explorer {

SearchEngineKind SearchQuery::engineKind(bool spotlightAvailable) const
{
    if (!spotlightAvailable)
        return SearchEngineKind::scan(ScanReason::spotlightUnavailable);
    if (options.includesHidden)
        return SearchEngineKind::scan(ScanReason::hiddenRequested);
    if (options.includesSystem)
        return SearchEngineKind::scan(ScanReason::systemRequested);
    return SearchEngineKind::spotlight();
}

}  // namespace qv::explorer
