#pragma once

#include <optional>
#include <stop_token>

#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {
class FileSystemService;
}  // namespace qv::explorer

namespace qv::explorerapp {

/// What Return in the path field does with the typed text.
struct PathCommit {
    enum class Action {
        /// Nothing to go to: the system beeps and the field keeps its text.
        beep,
        /// Show `folder`.
        navigate,
        /// Show `folder`, then open `entry` in it.
        openFile,
    };
    Action action = Action::beep;
    QString folder;
    std::optional<explorer::FileEntry> entry;

    /// Whether the text names anything at all (`PathBar::resolve`); none means beep without a look at the disk.
    static std::optional<QString> target(const QString& text, const QString& current, const QString& home);
    /// Looks the resolved path up (blocking: the I/O pool's). A plain folder is shown; a link or shortcut that
    /// leads to a folder shows that folder; anything else (a file, a package, a link to a file or to nothing) shows
    /// its folder and is opened there. A path that cannot be read beeps.
    static PathCommit decide(const QString& path, const explorer::FileSystemService& fs, std::stop_token stop);
    /// "navigate PATH", "open FILE in FOLDER" or "beep", paths in the displayed form.
    QString text() const;
    bool operator==(const PathCommit&) const = default;
};

}  // namespace qv::explorerapp
