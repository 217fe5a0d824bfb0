#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QMap>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// The user's answer to one onboarding item; stored as its raw value.
enum class OnboardingItemStatus { pending, granted, declined };

template <>
struct EnumTraits<OnboardingItemStatus> {
    static constexpr std::array<EnumEntry<OnboardingItemStatus, std::string_view>, 3> entries{{
        {OnboardingItemStatus::pending, "pending"},
        {OnboardingItemStatus::granted, "granted"},
        {OnboardingItemStatus::declined, "declined"},
    }};
};

/// Answers by item id; an id without an entry is pending.
using OnboardingStatuses = QMap<QString, OnboardingItemStatus>;

/// The status of a Full Disk Access item given the probe: no probe keeps the stored status, a positive
/// one grants, a negative one keeps a refusal and otherwise makes it pending again.
OnboardingItemStatus fullDiskAccessStatus(OnboardingItemStatus stored, std::optional<bool> probeGranted);

}  // namespace qv
