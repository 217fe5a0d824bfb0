#include "ExplorerCore/TreeRenameExpansion.h"

namespace qv::explorer {

QList<std::pair<QString, QString>> TreeRenameExpansion::candidates(const OperationReport& report)
{
    QList<std::pair<QString, QString>> pairs;
    for (const ItemOutcome& outcome : report.outcomes)
        if (outcome.succeeded() && outcome.destination)
            pairs.append({outcome.source, *outcome.destination});
    return pairs;
}

}  // namespace qv::explorer
