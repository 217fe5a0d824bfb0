#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv {

/// The one way the document applications write a document: through symbolic links to the real file,
/// atomically, keeping the file's mode. The new content goes into a temporary file in the target's own
/// folder (an unpredictable name, created exclusively with mode 0600 and given the old mode before any
/// byte is written), is flushed to disk, renamed over the target, and the folder is flushed too. The
/// target therefore always holds the whole old or the whole new document, and a private document is
/// never readable by others, not even through the temporary file.
struct DocumentFileWriter {
    /// Moments of a write, reported with the temporary file's path; lets tests look at the file from
    /// outside while it exists.
    enum class Stage { created, written };
    using StageObserver = std::function<void(Stage, const QString& temporaryPath)>;

    static constexpr int maximumLinkDepth = 32;

    /// Errors carry domain "documents", the errno and a log text naming the file.
    static Expected<void, SuiteError> write(const QByteArray& bytes, const QString& path,
                                            const StageObserver& observer = {});
    /// The file a write to `path` replaces: symbolic links followed up to 32 times (relative targets
    /// against the link's folder); a longer chain or a loop ends where it stands.
    static QString target(const QString& path);
};

}  // namespace qv
