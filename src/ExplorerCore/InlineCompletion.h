#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

/// When the path bar's editor may complete what was typed.
class PathBarCompletionPolicy final {
public:
    PathBarCompletionPolicy() = delete;

    enum class EditCommand { other, deleteBackward, deleteForward, deleteWordBackward, undo };

    /// Only after other edits, for a text that is not empty and does not end in "/".
    static bool shouldComplete(const QString& text, EditCommand lastCommand);
};

/// Completing the last component of a typed path with a folder of the listed entries.
class InlineCompletion final {
public:
    InlineCompletion() = delete;

    enum class Key { return_, tab, rightArrow, escape, deleteBackward, other };

    struct Split {
        QString parent;
        QString component;
        bool operator==(const Split&) const = default;
    };
    struct Suggestion {
        QString typed;
        std::optional<QString> remainder;
        QString folderName;

        /// What was typed up to its last "/", then the folder's name.
        QString navigationText() const;
        bool operator==(const Suggestion&) const = default;
    };

    /// The part up to and including the last "/", and the rest.
    static Split split(const QString& text);
    /// None unless the cursor (UTF-16 offset) is at the end and the last component is not empty; none when no
    /// folder matches (`PathBar::completionMatches`) or a match equals the component ignoring case.
    static std::optional<Suggestion> suggest(const QString& text, qsizetype cursor, const QList<FileEntry>& entries);
};

}  // namespace qv::explorer
