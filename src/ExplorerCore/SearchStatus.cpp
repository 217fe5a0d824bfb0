#include "ExplorerCore/SearchStatus.h"

namespace qv::explorer {

QString SearchStatus::key(const SearchEngineKind& kind)
{
    if (const auto reason = kind.scanReason())
        return QStringLiteral("explorer.search.status.scan.") + rawString(*reason);
    return QStringLiteral("explorer.search.status.spotlight");
}

}  // namespace qv::explorer
