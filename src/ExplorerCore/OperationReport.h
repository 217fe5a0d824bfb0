#pragma once

#include <QList>

#include "ExplorerCore/ItemOutcome.h"

namespace qv::explorer {

/// One outcome per item, in the order the operation handled them. The views keep that order.
struct OperationReport {
    QList<ItemOutcome> outcomes;

    QList<ItemOutcome> succeeded() const;
    /// Skipped and cancelled items included.
    QList<ItemOutcome> failed() const;
    QList<ItemOutcome> skipped() const;
    /// The real failures to show: neither skipped nor cancelled.
    QList<ItemOutcome> failures() const;
    /// No item failed (an empty report is a complete success).
    bool isCompleteSuccess() const;
    /// Some item was cancelled.
    bool cancelled() const;

    bool operator==(const OperationReport&) const = default;
};

}  // namespace qv::explorer
