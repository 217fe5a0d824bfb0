#pragma once

#include <stop_token>

#include <QList>
#include <QStringList>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/OperationError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

class FileSystemService;

/// A trash folder listed together with further trash folders (the volume trashes shown in the user's trash).
class TrashListing final {
public:
    TrashListing() = delete;

    /// The folder's entries, then each extra folder's in the order given; an extra folder that cannot be listed
    /// is left out without a word, and nothing is sorted or merged. Fails only when the folder itself cannot be
    /// listed (its error as it came) or the stop token was raised before an extra folder.
    static Expected<QList<FileEntry>, ReadFailure> contents(const QString& folder, const QStringList& adding,
                                                            const FileSystemService& fs, std::stop_token stop);
};

}  // namespace qv::explorer
