#include "QuorvelleCore/Modules/OnboardingItem.h"

namespace qv {

OnboardingItem::OnboardingItem(QString id, QString moduleID, OnboardingItemKind kind, QString titleKey, QString bodyKey,
                               bool isRequired)
    : id(std::move(id)), moduleID(std::move(moduleID)), kind(std::move(kind)), titleKey(std::move(titleKey)),
      bodyKey(std::move(bodyKey)), isRequired(isRequired)
{
}

}  // namespace qv
