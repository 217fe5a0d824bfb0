#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

/// The hidden and locked flags of an item and its last access. Hidden is the desktop's convention: a leading "."
/// or the name listed in the folder's `.hidden` file. Locked is the immutable attribute, which only a process with
/// the capability to change it may set or clear: for others `setLocked` fails with EPERM. Failures are POSIX errors.
struct ItemFlags {
    bool isHidden = false;
    bool isLocked = false;
    std::optional<WallClock::time_point> accessed;

    bool operator==(const ItemFlags&) const = default;

    /// Locked reads false where the file system has no such attribute.
    static Expected<ItemFlags, SuiteError> read(const QString& path);
    /// Adds the name to the folder's `.hidden` or takes it out, keeping the other lines (the file is rewritten
    /// by temporary file and rename, its mode kept). A dot-name cannot be unhidden: EINVAL.
    [[nodiscard]] static Expected<void, SuiteError> setHidden(bool hidden, const QString& path);
    [[nodiscard]] static Expected<void, SuiteError> setLocked(bool locked, const QString& path);
};

}  // namespace qv::explorer
