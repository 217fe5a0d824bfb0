#pragma once

#include <optional>

#include <QString>

#include "ExplorerCore/FolderTemplate.h"
#include "ExplorerCore/ListingSortOrder.h"

namespace qv::explorer {

/// The template in force for a folder and the folder whose record holds it.
struct ResolvedFolderTemplate {
    FolderTemplate folderTemplate = FolderTemplate::generalItems;
    QString origin;
    /// The origin's recorded sort, else name ascending; always set by the store.
    std::optional<ListingSortOrder> sort;
    bool operator==(const ResolvedFolderTemplate&) const = default;
};

/// What applying a template to the folders below one folder did.
struct SubfolderApplyReport {
    int written = 0;
    int fellBack = 0;
    int failed = 0;
    /// The walk stopped before it visited every folder.
    bool cancelled = false;
    bool operator==(const SubfolderApplyReport&) const = default;
};

}  // namespace qv::explorer
