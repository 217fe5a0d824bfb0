#include "ClipboardX11/ClipboardRowMenu.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::clipboard {

QString ClipboardRowMenu::plainTextTitle(bool pastesOnChoose, const std::optional<QString>& targetAppName)
{
    if (!pastesOnChoose)
        return L::string(QStringLiteral("clipboard.itemAction.copyPlainText"));
    if (targetAppName && !targetAppName->isEmpty())
        return L::string(QStringLiteral("clipboard.action.pastePlainIn")).arg(*targetAppName);
    return L::string(QStringLiteral("clipboard.action.pastePlain"));
}

QList<ClipboardRowMenu::Entry> ClipboardRowMenu::entries(const ClipboardItem& item, bool pastesOnChoose,
                                                         const std::optional<QString>& targetAppName)
{
    const ItemKind kind = item.kind();
    QList<Entry> list;
    if (kind != ItemKind::oversized) {
        list.append({Command::copy, L::string(QStringLiteral("clipboard.action.copy"))});
        list.append({std::nullopt, QString()});
    }
    list.append({Command::togglePin, L::string(item.isPinned() ? QStringLiteral("clipboard.action.unpin")
                                                               : QStringLiteral("clipboard.action.pin"))});
    if (kind != ItemKind::image && kind != ItemKind::oversized)
        list.append({Command::pastePlain, plainTextTitle(pastesOnChoose, targetAppName)});
    if (kind == ItemKind::files)
        list.append({Command::revealFiles, L::string(QStringLiteral("clipboard.action.revealFiles"))});
    list.append({Command::remove, L::string(QStringLiteral("clipboard.action.remove"))});
    return list;
}

}  // namespace qv::clipboard
