#pragma once

#include <utility>

#include <QList>
#include <QString>

#include "ExplorerCore/OperationReport.h"

namespace qv::explorer {

/// The folders a rename or move took elsewhere, so the tree can open them again at their new place.
class TreeRenameExpansion final {
public:
    TreeRenameExpansion() = delete;

    /// (from, to) of each successful outcome with a destination, in the report's order.
    static QList<std::pair<QString, QString>> candidates(const OperationReport& report);
};

}  // namespace qv::explorer
