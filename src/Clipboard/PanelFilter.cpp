#include "Clipboard/PanelFilter.h"

#include "Clipboard/ClipboardText.h"
#include "QuorvelleCore/Foundation/TextFolding.h"

namespace qv::clipboard::PanelFilter {

QList<ClipboardItem> apply(const QList<ClipboardItem>& items, QStringView query)
{
    const QString trimmed = text::trimmed(query);
    if (trimmed.isEmpty())
        return items;
    const QString needle = TextFolding::folded(trimmed);
    QList<ClipboardItem> matching;
    for (const ClipboardItem& item : items) {
        if (item.searchableText().contains(needle))
            matching.append(item);
    }
    return matching;
}

QString statusKey(ItemKind kind)
{
    return QStringLiteral("clipboard.panel.filtering.") + rawString(kind);
}

std::optional<int> shortcutIndex(KeyCode key)
{
    switch (key) {
    case KeyCode::one:
    case KeyCode::keypadOne:
        return 0;
    case KeyCode::two:
    case KeyCode::keypadTwo:
        return 1;
    case KeyCode::three:
    case KeyCode::keypadThree:
        return 2;
    case KeyCode::four:
    case KeyCode::keypadFour:
        return 3;
    case KeyCode::five:
    case KeyCode::keypadFive:
        return 4;
    case KeyCode::six:
    case KeyCode::keypadSix:
        return 5;
    case KeyCode::seven:
    case KeyCode::keypadSeven:
        return 6;
    case KeyCode::eight:
    case KeyCode::keypadEight:
        return 7;
    case KeyCode::nine:
    case KeyCode::keypadNine:
        return 8;
    default:
        return std::nullopt;
    }
}

}  // namespace qv::clipboard::PanelFilter
