#pragma once

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv {

/// Puts a prepared folder at its final place in one step, so that the final path always holds either
/// the old or the complete new folder.
struct FolderSwap {
    enum class Mode {
        exchange,   ///< renameat2(RENAME_EXCHANGE); falls back to `moveAside` where the file system refuses it
        moveAside,  ///< rename the old folder to a hidden name, rename the new one in, then delete the old
    };

    /// Moves `staging` to `target`, replacing what is there (the old content is deleted afterwards,
    /// best effort). The error is the errno of the step that failed; `staging` is then left in place.
    static Expected<void, int> replace(const QString& staging, const QString& target, Mode mode = Mode::exchange);
    /// Deletes a file or a folder tree; true when nothing is left at `path`.
    static bool removeAll(const QString& path);
    /// A hidden sibling of `target`: ".<name>.<uuid>.<suffix>".
    static QString hiddenSibling(const QString& target, const QString& suffix);
};

}  // namespace qv
