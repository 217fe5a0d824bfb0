#pragma once

#include <QString>
#include <QStringList>

namespace qv::explorer {

/// The text of the Copy path command: one line per item, each path single-quoted for a POSIX shell.
class PathClipboard final {
public:
    PathClipboard() = delete;

    /// Each path normalized, its single quotes written as '\'' and the whole in single quotes; lines joined with
    /// a line feed, none after the last. No paths: the empty text.
    static QString text(const QStringList& paths);
};

}  // namespace qv::explorer
