#pragma once

#include <QList>

#include "QuorvelleCore/OnboardingItem.h"
#include "QuorvelleCore/OnboardingPageKind.h"

namespace qv {

/// One page of onboarding: the items of one kind, never empty.
struct OnboardingPage {
    OnboardingPageKind kind;
    QList<OnboardingItem> items;

    bool operator==(const OnboardingPage&) const = default;
};

} // namespace qv
