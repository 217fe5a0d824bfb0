#include "Snap/GroupRestore.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::snap {

namespace {

const ActionKey groupActions[] = {
    {QStringLiteral("group.1"), KeyCode::one},
    {QStringLiteral("group.2"), KeyCode::two},
    {QStringLiteral("group.3"), KeyCode::three},
    {QStringLiteral("group.4"), KeyCode::four},
};

}  // namespace

std::span<const ActionKey> GroupRestore::actions()
{
    return groupActions;
}

QString GroupRestore::actionPrefix()
{
    return QStringLiteral("group.");
}

const QHash<QString, HotkeyBinding>& GroupRestore::factoryBindings()
{
    static const auto bindings = [] {
        QHash<QString, HotkeyBinding> result;
        for (const auto& action : groupActions)
            result.insert(action.actionID, HotkeyBinding{action.key, DirectShortcuts::modifiers()});
        return result;
    }();
    return bindings;
}

std::optional<int> GroupRestore::index(const QString& actionID)
{
    for (int i = 0; i < int(std::size(groupActions)); ++i)
        if (groupActions[i].actionID == actionID)
            return i;
    return std::nullopt;
}

QStringList GroupRestore::menuTitles(std::span<const SnapGroup> groups, std::span<const Layout> catalog,
                                     const std::optional<QString>& language)
{
    QStringList titles;
    for (const SnapGroup& group : groups) {
        QString name = group.layoutID;
        const auto found = std::ranges::find(catalog, group.layoutID, &Layout::id);
        if (found != catalog.end())
            // A custom layout's name key holds the name the user typed.
            name = found->isFactory ? L::string(found->nameKey, language) : found->nameKey;
        titles.append(L::string(QStringLiteral("snap.menu.groupTitle"), language)
                          .arg(QString::number(group.id), name, QString::number(group.members.size())));
    }
    return titles;
}

}  // namespace qv::snap
