#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "Clipboard/ClipboardItem.h"

namespace qv::clipboard {

/// What the context menu of one history row offers, in order. Pure.
struct ClipboardRowMenu {
    enum class Command { copy, togglePin, pastePlain, revealFiles, remove };
    /// A separator has no command.
    struct Entry {
        std::optional<Command> command;
        QString title;
        bool operator==(const Entry&) const = default;
    };

    /// Copy and a separator unless oversized; pin or unpin; the plain-text command unless an image or oversized;
    /// reveal for files; remove.
    static QList<Entry> entries(const ClipboardItem& item, bool pastesOnChoose,
                                const std::optional<QString>& targetAppName);
    /// Copying as plain text when choosing only copies; else pasting, into the named application when known.
    static QString plainTextTitle(bool pastesOnChoose, const std::optional<QString>& targetAppName);
};

}  // namespace qv::clipboard
