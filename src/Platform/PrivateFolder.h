#pragma once

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>

namespace qv::platform {

/// The suite's one test of a folder (or file) that must be this user's alone: owned by the process's effective
/// user, with no group or other permission bit, read with `lstat` so that a symbolic link is never taken for the
/// folder it names. The callers word the refusal themselves.
class PrivateFolder final {
public:
    PrivateFolder() = delete;

    struct Problem {
        enum class Kind {
            unreadable,    ///< `lstat` or `mkdir` failed: `error` holds errno (ENOENT for a missing folder)
            notAFolder,    ///< a file, a link or anything else in the folder's place
            otherOwner,    ///< `owner` holds its uid
            openToOthers,  ///< group or other bits set: `mode` holds the permission bits
        };
        Kind kind;
        int error = 0;
        uid_t owner = 0;
        mode_t mode = 0;
    };

    /// Owner and mode alone, for a status already read (a folder's or a file's).
    static std::optional<Problem> ownershipProblem(const struct stat& st);
    /// The folder as it is on disk.
    static std::optional<Problem> check(const QByteArray& folder);
    /// As `check`, after making a missing folder 0700 (its parent must exist); an existing folder is checked as it
    /// is, never changed.
    static std::optional<Problem> ensure(const QByteArray& folder);
    /// As `ensure`, making missing parents first (with the process's umask, as `mkdir -p` does); only the last
    /// folder is made 0700 and checked.
    static std::optional<Problem> ensureWithParents(const QByteArray& folder);
};

}  // namespace qv::platform
