#include "QuorvelleCore/Modules/PermissionState.h"

#include "QuorvelleCore/Modules/OnboardingItem.h"

namespace qv {

PermissionState permissionState(PermissionKind kind, bool granted, const QList<OnboardingItem>& items,
                                const QSet<QString>& enabledModuleIDs)
{
    if (granted)
        return permissionstate::Granted{};
    QStringList askers;
    for (const auto& item : items) {
        const auto* permission = std::get_if<onboardingkind::Permission>(&item.kind);
        if (!permission || permission->permission != kind || !enabledModuleIDs.contains(item.moduleID))
            continue;
        if (item.isRequired)
            return permissionstate::Missing{};
        if (!askers.contains(item.moduleID))
            askers.append(item.moduleID);
    }
    if (askers.isEmpty())
        return permissionstate::Missing{};
    return permissionstate::Partial{askers};
}

}  // namespace qv
