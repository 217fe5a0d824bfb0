#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Modules/OnboardingItemStatus.h"

namespace qv {

class SettingsStore;

/// The stored onboarding answers: a JSON object from item id to "pending", "granted" or "declined" under
/// "onboarding.status" of the shared suite domain.
namespace OnboardingStorage {

inline const QString statusKey = QStringLiteral("onboarding.status");

/// `stored` with every answer that is not pending written over it.
OnboardingStatuses merging(const OnboardingStatuses& stored, const OnboardingStatuses& answers);

/// The Full Disk Access items brought in line with the probe: a positive probe grants them; a negative one
/// keeps refusals and forgets everything else; no probe forgets pending answers only.
OnboardingStatuses reconcilingFullDiskAccess(const OnboardingStatuses& stored, const QStringList& itemIDs,
                                             std::optional<bool> probeGranted);

/// The stored answers; empty when there are none or they do not decode (one unknown status is enough).
OnboardingStatuses load(const SettingsStore& settings);
/// As `SettingsStore::save`.
[[nodiscard]] Expected<void, QString> save(const OnboardingStatuses& statuses, SettingsStore& settings);

}  // namespace OnboardingStorage
}  // namespace qv
