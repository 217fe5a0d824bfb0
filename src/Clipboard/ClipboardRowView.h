#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "Clipboard/ClipboardItem.h"

namespace qv::clipboard {

/// What one row of the history panel shows: the values its delegate paints and its model exposes as display,
/// tool-tip and accessible texts. A row keeps nothing of the item it showed before.
class ClipboardRowView final {
public:
    static constexpr auto identifier = "clipboard.row";
    static constexpr auto pinSymbol = "pin.fill";

    /// The colour roles of the kinds' symbols.
    enum class Tint { secondaryLabel, link, purple, blue, orange };

    struct Appearance {
        QString symbol;
        Tint tint = Tint::secondaryLabel;
        /// The strings-table key of the kind's name.
        QString labelKey;
        bool operator==(const Appearance&) const = default;
    };

    struct Content {
        QString symbol;
        Tint tint = Tint::secondaryLabel;
        /// The kind's name, the symbol's accessible description.
        QString kindName;
        QString preview;
        /// The source application's name when it has one, " · ", then the capture time.
        QString detail;
        bool showsPin = false;
        bool showsBadge = false;
        /// The names of two or more files, one a line; empty otherwise.
        QString toolTip;
        bool operator==(const Content&) const = default;
    };

    static Appearance appearance(ItemKind kind);
    /// `now` is the time the capture time is told against; `language` chooses the strings table.
    static Content configure(const ClipboardItem& item, const QDateTime& now,
                             const std::optional<QString>& language = std::nullopt);
};

}  // namespace qv::clipboard
