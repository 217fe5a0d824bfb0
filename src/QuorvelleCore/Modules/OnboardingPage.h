#pragma once

#include <QList>

#include "QuorvelleCore/Modules/OnboardingItem.h"
#include "QuorvelleCore/Modules/OnboardingPageKind.h"

namespace qv {

/// One page of onboarding: the items of one kind, never empty.
struct OnboardingPage {
    OnboardingPageKind kind;
    QList<OnboardingItem> items;

    bool operator==(const OnboardingPage&) const = default;
};

}  // namespace qv
