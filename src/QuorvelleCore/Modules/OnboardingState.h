#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "QuorvelleCore/Modules/OnboardingItem.h"
#include "QuorvelleCore/Modules/OnboardingItemStatus.h"
#include "QuorvelleCore/Modules/OnboardingPage.h"

namespace qv {

/// What the onboarding window shows and whether the user may finish: the items of the enabled modules and
/// the answers so far.
struct OnboardingState {
    enum class Mode {
        pending,  ///< first run or a newly enabled module: unanswered items only
        review,   ///< the user reopened onboarding: every item
    };

    /// Module id of the agent's own items.
    static inline const QString rerurModuleID = QStringLiteral("rerur");

    QList<OnboardingItem> items;
    /// Ids whose items take part; callers include "rerur".
    QSet<QString> enabledModuleIDs;
    OnboardingStatuses status;
    Mode mode = Mode::pending;

    /// Items of enabled modules ("rerur" first, otherwise in item order) grouped by kind, in page order;
    /// a kind without items has no page.
    QList<OnboardingPage> pages() const;
    /// False while a required item of an enabled module is not granted.
    bool canFinish() const;
    void mark(const QString& itemID, OnboardingItemStatus status);
    OnboardingItemStatus statusOf(const QString& itemID) const;
    /// The module's unanswered items, "rerur" items first.
    QList<OnboardingItem> itemsFor(const QString& newlyEnabledModuleID) const;

    bool operator==(const OnboardingState&) const = default;
};

}  // namespace qv
