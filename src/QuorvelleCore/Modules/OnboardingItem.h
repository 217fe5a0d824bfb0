#pragma once

#include <QString>

#include "QuorvelleCore/Modules/OnboardingItemKind.h"

namespace qv {

/// A request that a module (or the agent itself, as "rerur") makes during onboarding. Its answer is
/// stored apart, under the item's id.
struct OnboardingItem {
    QString id;
    QString moduleID;
    OnboardingItemKind kind;
    QString titleKey;
    QString bodyKey;
    /// Must be granted before the user may finish onboarding.
    bool isRequired;

    OnboardingItem(QString id, QString moduleID, OnboardingItemKind kind, QString titleKey, QString bodyKey,
                   bool isRequired);

    bool operator==(const OnboardingItem&) const = default;
};

}  // namespace qv
