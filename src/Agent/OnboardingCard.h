#pragma once

#include <QWidget>

#include "QuorvelleCore/Modules/OnboardingItem.h"

class QPushButton;

namespace qv::agent {

class OnboardingModel;

/// One onboarding item as a card: title and whether it is required, its text, the module that asks when that is
/// not the agent itself, its answer, why it cannot be answered yet, the last failure in red, and the action and
/// Skip buttons. Built from the model as it is at construction; the page builds new cards when the model
/// changes. Main thread only.
class OnboardingCard final : public QWidget {
    Q_OBJECT

public:
    OnboardingCard(OnboardingModel& model, OnboardingItem item, QWidget* parent = nullptr);

    const OnboardingItem& item() const { return m_item; }
    /// The key of the action button's label for the item's kind.
    static QString actionKey(const OnboardingItem& item);
    /// "onboarding.actionForItem" with the texts of `key` and of the item's title.
    static QString accessibilityLabel(const OnboardingItem& item, const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingModel& m_model;
    OnboardingItem m_item;
};

}  // namespace qv::agent
