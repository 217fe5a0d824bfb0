#include "Snap/SnapHotkeys.h"

#include "Snap/DirectShortcuts.h"
#include "Snap/GroupRestore.h"

namespace qv::snap::SnapHotkeys {

namespace {

bool isGroupAction(const QString& actionID)
{
    return actionID.startsWith(QLatin1String("group."));
}

}  // namespace

HotkeyBinding binding(const SnapSettings& settings, const QString& actionID)
{
    if (isGroupAction(actionID)) {
        if (const auto found = settings.groupRestoreBindings.constFind(actionID);
            found != settings.groupRestoreBindings.cend())
            return *found;
        return GroupRestore::factoryBindings().value(actionID,
                                                     HotkeyBinding{KeyCode::one, DirectShortcuts::modifiers()});
    }
    if (const auto found = settings.directBindings.constFind(actionID); found != settings.directBindings.cend())
        return *found;
    return DirectShortcuts::factoryBindings().value(actionID,
                                                    HotkeyBinding{KeyCode::left, DirectShortcuts::modifiers()});
}

QList<HotkeyClaim> claims(const SnapSettings& settings)
{
    QList<HotkeyClaim> result;
    if (settings.layoutPanelEnabled && settings.isOn(SnapTrigger::panelShortcut))
        result.append(HotkeyClaim(ownerID, panelOpenAction, settings.panelShortcut));
    for (const ActionKey& action : GroupRestore::actions())
        result.append(HotkeyClaim(ownerID, action.actionID, binding(settings, action.actionID)));
    if (settings.isOn(SnapTrigger::directShortcuts))
        for (const ActionKey& action : DirectShortcuts::actions())
            result.append(HotkeyClaim(ownerID, action.actionID, binding(settings, action.actionID)));
    return result;
}

std::optional<int> groupNumber(const QString& actionID)
{
    int number = 1;
    for (const ActionKey& action : GroupRestore::actions()) {
        if (action.actionID == actionID)
            return number;
        ++number;
    }
    return std::nullopt;
}

std::optional<SnapSettings> rebound(const SnapSettings& settings, const HotkeyBinding& binding, const QString& actionID)
{
    SnapSettings copy = settings;
    if (actionID == panelOpenAction)
        copy.panelShortcut = binding;
    else if (GroupRestore::factoryBindings().contains(actionID))
        copy.groupRestoreBindings.insert(actionID, binding);
    else if (DirectShortcuts::factoryBindings().contains(actionID))
        copy.directBindings.insert(actionID, binding);
    else
        return std::nullopt;
    if (copy == settings)
        return std::nullopt;
    return copy.validated();
}

}  // namespace qv::snap::SnapHotkeys
