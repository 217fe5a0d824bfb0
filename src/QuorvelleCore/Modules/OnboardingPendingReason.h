#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Modules/OnboardingItemStatus.h"

namespace qv {

struct OnboardingItem;

/// Why an item cannot be answered right now.
enum class OnboardingPendingReason { explorerClosed };

/// "onboarding.explorerFullDiskAccess.explorerClosed"
QString messageKey(OnboardingPendingReason reason);

/// explorerClosed for a pending Full Disk Access item while the explorer does not run; none otherwise.
std::optional<OnboardingPendingReason> pendingReason(const OnboardingItem& item, OnboardingItemStatus status,
                                                     bool isExplorerRunning);

}  // namespace qv
