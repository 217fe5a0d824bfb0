#pragma once

#include <QList>
#include <QSet>

#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/MenuTarget.h"

namespace qv::explorer {

/// Which commands a context menu offers for its target, in the catalogue's fixed order.
class ContextMenuModel final {
public:
    ContextMenuModel() = delete;

    /// The order every context menu keeps.
    static const QList<CommandID>& order();

    /// `clipboardHasContent`: files on the clipboard; `isFavorite`: the target folder is a favourite; `types`: the
    /// content classes of a file selection; `isTrashFolder`: the shown folder is a trash; `isPlainText`: the one
    /// selected file is plain text; `isEjectable`: the target volume can be ejected.
    static QList<CommandID> items(const MenuTarget& target, bool clipboardHasContent, bool isFavorite,
                                  const QSet<ContentClass>& types, bool canRestore, bool isTrashFolder,
                                  bool isPlainText, bool isEjectable);
};

}  // namespace qv::explorer
