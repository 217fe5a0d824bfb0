#include "ExplorerCore/OperationReport.h"

#include <algorithm>

namespace qv::explorer {

namespace {

template <class Keep>
QList<ItemOutcome> filtered(const QList<ItemOutcome>& outcomes, Keep keep)
{
    QList<ItemOutcome> out;
    std::copy_if(outcomes.begin(), outcomes.end(), std::back_inserter(out), keep);
    return out;
}

}  // namespace

QList<ItemOutcome> OperationReport::succeeded() const
{
    return filtered(outcomes, [](const ItemOutcome& o) { return o.succeeded(); });
}

QList<ItemOutcome> OperationReport::failed() const
{
    return filtered(outcomes, [](const ItemOutcome& o) { return !o.succeeded(); });
}

QList<ItemOutcome> OperationReport::skipped() const
{
    return filtered(outcomes, [](const ItemOutcome& o) { return o.wasSkipped; });
}

QList<ItemOutcome> OperationReport::failures() const
{
    return filtered(outcomes, [](const ItemOutcome& o) {
        return o.error && *o.error != OperationError::cancelled && !o.wasSkipped;
    });
}

bool OperationReport::isCompleteSuccess() const
{
    return std::all_of(outcomes.begin(), outcomes.end(), [](const ItemOutcome& o) { return o.succeeded(); });
}

bool OperationReport::cancelled() const
{
    return std::any_of(outcomes.begin(), outcomes.end(),
                       [](const ItemOutcome& o) { return o.error == OperationError::cancelled; });
}

}  // namespace qv::explorer
