#include "QuorvelleCore/Modules/OnboardingStorage.h"

#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::OnboardingStorage {

OnboardingStatuses merging(const OnboardingStatuses& stored, const OnboardingStatuses& answers)
{
    OnboardingStatuses out = stored;
    for (auto it = answers.begin(); it != answers.end(); ++it)
        if (it.value() != OnboardingItemStatus::pending)
            out.insert(it.key(), it.value());
    return out;
}

OnboardingStatuses reconcilingFullDiskAccess(const OnboardingStatuses& stored, const QStringList& itemIDs,
                                             std::optional<bool> probeGranted)
{
    OnboardingStatuses out = stored;
    for (const QString& id : itemIDs) {
        const auto status = stored.value(id, OnboardingItemStatus::pending);
        if (probeGranted == true)
            out.insert(id, OnboardingItemStatus::granted);
        else if (probeGranted == false && status != OnboardingItemStatus::declined)
            out.remove(id);
        else if (!probeGranted && status == OnboardingItemStatus::pending)
            out.remove(id);
    }
    return out;
}

OnboardingStatuses load(const SettingsStore& settings)
{
    return settings.load(statusKey, OnboardingStatuses{});
}

Expected<void, QString> save(const OnboardingStatuses& statuses, SettingsStore& settings)
{
    return settings.save(statuses, statusKey);
}

}  // namespace qv::OnboardingStorage
