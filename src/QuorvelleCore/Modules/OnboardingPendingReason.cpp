#include "QuorvelleCore/Modules/OnboardingPendingReason.h"

#include "QuorvelleCore/Modules/OnboardingItem.h"

namespace qv {

QString messageKey(OnboardingPendingReason /*the only reason*/)
{
    return QStringLiteral("onboarding.explorerFullDiskAccess.explorerClosed");
}

std::optional<OnboardingPendingReason> pendingReason(const OnboardingItem& item, OnboardingItemStatus status,
                                                     bool isExplorerRunning)
{
    const auto* permission = std::get_if<onboardingkind::Permission>(&item.kind);
    if (status == OnboardingItemStatus::pending && permission
        && permission->permission == PermissionKind::fullDiskAccess && !isExplorerRunning)
        return OnboardingPendingReason::explorerClosed;
    return std::nullopt;
}

}  // namespace qv
