#pragma once

#include <QString>

#include "ExplorerCore/OperationError.h"

namespace qv::explorerapp {

/// One failed item of an operation's report.
struct OperationReportRow {
    /// The item's source path.
    QString id;
    QString name;
    /// The localized reason.
    QString reason;

    bool operator==(const OperationReportRow&) const = default;
};

/// The strings-table key of an operation error: "explorer.opError." and the case name.
QString messageKey(explorer::OperationError error);

}  // namespace qv::explorerapp
