#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// The onboarding pages, in the order they are shown.
enum class OnboardingPageKind { permissions, systemSettings, defaultHandlers, notices };

template <>
struct EnumTraits<OnboardingPageKind> {
    static constexpr std::array<EnumEntry<OnboardingPageKind, std::string_view>, 4> entries{{
        {OnboardingPageKind::permissions, "permissions"},
        {OnboardingPageKind::systemSettings, "systemSettings"},
        {OnboardingPageKind::defaultHandlers, "defaultHandlers"},
        {OnboardingPageKind::notices, "notices"},
    }};
};

}  // namespace qv
