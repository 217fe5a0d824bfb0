#include "QuorvelleCore/Modules/OnboardingState.h"

#include <algorithm>

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv {
namespace {

OnboardingPageKind pageKindOf(const OnboardingItemKind& kind)
{
    return std::visit(overloaded{
                          [](const onboardingkind::Permission&) { return OnboardingPageKind::permissions; },
                          [](const onboardingkind::SystemSettingChange&) { return OnboardingPageKind::systemSettings; },
                          [](const onboardingkind::DefaultHandler&) { return OnboardingPageKind::defaultHandlers; },
                          [](const onboardingkind::Notice&) { return OnboardingPageKind::notices; },
                      },
                      kind);
}

void putRerurFirst(QList<OnboardingItem>& items)
{
    std::stable_partition(items.begin(), items.end(),
                          [](const OnboardingItem& i) { return i.moduleID == OnboardingState::rerurModuleID; });
}

}  // namespace

QList<OnboardingPage> OnboardingState::pages() const
{
    QList<OnboardingItem> kept;
    for (const auto& item : items) {
        if (!enabledModuleIDs.contains(item.moduleID))
            continue;
        if (mode == Mode::pending && statusOf(item.id) != OnboardingItemStatus::pending)
            continue;
        kept.append(item);
    }
    putRerurFirst(kept);

    QList<OnboardingPage> out;
    for (const auto kind : allCases<OnboardingPageKind>()) {
        OnboardingPage page{kind, {}};
        for (const auto& item : kept)
            if (pageKindOf(item.kind) == kind)
                page.items.append(item);
        if (!page.items.isEmpty())
            out.append(std::move(page));
    }
    return out;
}

bool OnboardingState::canFinish() const
{
    return std::none_of(items.begin(), items.end(), [&](const OnboardingItem& item) {
        return item.isRequired && enabledModuleIDs.contains(item.moduleID)
               && statusOf(item.id) != OnboardingItemStatus::granted;
    });
}

void OnboardingState::mark(const QString& itemID, OnboardingItemStatus answer)
{
    status.insert(itemID, answer);
}

OnboardingItemStatus OnboardingState::statusOf(const QString& itemID) const
{
    return status.value(itemID, OnboardingItemStatus::pending);
}

QList<OnboardingItem> OnboardingState::itemsFor(const QString& newlyEnabledModuleID) const
{
    QList<OnboardingItem> out;
    for (const auto& item : items)
        if (item.moduleID == newlyEnabledModuleID && statusOf(item.id) == OnboardingItemStatus::pending)
            out.append(item);
    putRerurFirst(out);
    return out;
}

}  // namespace qv
