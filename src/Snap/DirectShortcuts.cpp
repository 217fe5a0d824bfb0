#include "Snap/DirectShortcuts.h"

namespace qv::snap {

namespace {

const ActionKey directActions[] = {
    {QStringLiteral("direct.left"), KeyCode::left},
    {QStringLiteral("direct.right"), KeyCode::right},
    {QStringLiteral("direct.up"), KeyCode::up},
    {QStringLiteral("direct.down"), KeyCode::down},
};

}  // namespace

ModifierCombo DirectShortcuts::modifiers()
{
    return {ModifierCombo::control, ModifierCombo::option};
}

std::span<const ActionKey> DirectShortcuts::actions()
{
    return directActions;
}

QString DirectShortcuts::restoreAction()
{
    return QStringLiteral("direct.down");
}

const QHash<QString, HotkeyBinding>& DirectShortcuts::factoryBindings()
{
    static const auto bindings = [] {
        QHash<QString, HotkeyBinding> result;
        for (const auto& action : directActions)
            result.insert(action.actionID, HotkeyBinding{action.key, modifiers()});
        return result;
    }();
    return bindings;
}

std::optional<EdgeTarget> DirectShortcuts::target(const QString& actionID)
{
    if (actionID == QLatin1String("direct.left"))
        return EdgeTarget::left;
    if (actionID == QLatin1String("direct.right"))
        return EdgeTarget::right;
    if (actionID == QLatin1String("direct.up"))
        return EdgeTarget::top;
    return std::nullopt;
}

}  // namespace qv::snap
