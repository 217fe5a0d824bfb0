#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv {

/// A document file's modification time and size as last seen, to notice changes made behind the
/// application's back.
struct FileStamp {
    WallClock::time_point modificationDate;
    qint64 size = 0;  ///< -1 in a baseline that must count as changed

    bool operator==(const FileStamp&) const = default;

    /// Read afresh from the file system; none for a missing or unreadable file. A folder has size 0.
    static std::optional<FileStamp> read(const QString& path);
    /// False when either is absent (a deleted file is not reported here); otherwise any difference.
    static bool hasChanged(const std::optional<FileStamp>& recorded, const std::optional<FileStamp>& current);
    /// For a document reopened from a draft: when the file was modified more than 1 s after the draft's
    /// last update, a stamp that will compare as changed; otherwise `current`.
    static std::optional<FileStamp> baseline(WallClock::time_point draftUpdatedAt,
                                             const std::optional<FileStamp>& current);
};

}  // namespace qv
