#include "QuorvelleCore/Modules/OnboardingItemStatus.h"

namespace qv {

OnboardingItemStatus fullDiskAccessStatus(OnboardingItemStatus stored, std::optional<bool> probeGranted)
{
    if (!probeGranted)
        return stored;
    if (*probeGranted)
        return OnboardingItemStatus::granted;
    return stored == OnboardingItemStatus::declined ? OnboardingItemStatus::declined : OnboardingItemStatus::pending;
}

}  // namespace qv
