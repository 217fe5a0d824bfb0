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
        /// Nothing to go to: the system beeps, or the window says why (`failure`), and the field keeps its text.
        beep,
        /// Show `folder`.
        navigate,
        /// Show `folder`, then open `entry` in it.
        openFile,
    };
    /// Why a path that names something cannot be gone to.
    enum class Failure {
        /// Nothing is there, or a part of the path before the end is not a folder.
        missing,
        /// The user may not look at it (or, for a folder, list or enter it).
        denied,
        /// Anything else: a name too long, a folder that cannot be read.
        unopenable,
    };
    Action action = Action::beep;
    QString folder;
    std::optional<explorer::FileEntry> entry;
    /// With `beep`: none when the text names no path at all.
    std::optional<Failure> failure;

    /// Whether the text names anything at all (`PathBar::resolve`); none means beep without a look at the disk.
    static std::optional<QString> target(const QString& text, const QString& current, const QString& home);
    /// Looks the resolved path up (blocking: the I/O pool's). A plain folder is shown; a link or shortcut that
    /// leads to a folder shows that folder; anything else (a file, a package, a link to a file or to nothing) shows
    /// its folder and is opened there. A path that is not there or may not be opened (a folder listed and entered,
    /// a file read) goes nowhere and carries its `failure`.
    static PathCommit decide(const QString& path, const explorer::FileSystemService& fs, std::stop_token stop);
    /// The window's words for a failure, naming the text as the user typed it, on one line.
    static QString failureMessage(Failure failure, const QString& typed);
    /// "navigate PATH", "open FILE in FOLDER" or "beep", paths in the displayed form.
    QString text() const;
    bool operator==(const PathCommit&) const = default;
};

}  // namespace qv::explorerapp
