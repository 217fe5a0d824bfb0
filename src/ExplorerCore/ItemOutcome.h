#pragma once

#include <optional>

#include <QString>

#include "ExplorerCore/OperationError.h"

namespace qv::explorer {

/// What became of one item of an operation. A skipped item still carries `destinationExists`.
struct ItemOutcome {
    QString source;
    std::optional<QString> destination;
    std::optional<OperationError> error;
    bool overwrote = false;
    bool wasSkipped = false;

    bool succeeded() const { return !error.has_value(); }

    bool operator==(const ItemOutcome&) const = default;
};

}  // namespace qv::explorer
