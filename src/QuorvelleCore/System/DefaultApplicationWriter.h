#pragma once

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv {

/// The suite's one write of the user's `mimeapps.list`: the default application of a MIME type. Linux has no
/// default per file, so a file's choice is its type's. The list is read, changed by
/// `ApplicationLibrary::withDefaultApplication` (every other group, key and comment kept) and written whole through
/// `DocumentFileWriter` (a temporary file in its folder renamed over it, the old mode kept). Blocking: for the I/O
/// pool.
struct DefaultApplicationWriter {
    /// The user's list: `$XDG_CONFIG_HOME/mimeapps.list`.
    static QString userList();
    /// A list bigger than this is no association list, and is left alone.
    static constexpr qint64 maximumListSize = qint64(1) << 20;

    /// Errors carry domain "documents" and the errno (EINVAL for a type or id the list cannot hold, EFBIG for a
    /// list over the limit, EISDIR when the list is not a regular file).
    [[nodiscard]] static Expected<void, SuiteError> setDefault(const QString& mimeType, const QString& desktopId,
                                                               const QString& list = userList());
};

}  // namespace qv
