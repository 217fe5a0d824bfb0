#include "Agent/OnboardingCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "Agent/OnboardingModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/OnboardingPendingReason.h"
#include "QuorvelleCore/Modules/OnboardingState.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::agent {

namespace {

QString statusTitleKey(OnboardingItemStatus status)
{
    switch (status) {
    case OnboardingItemStatus::granted:
        return QStringLiteral("onboarding.granted");
    case OnboardingItemStatus::declined:
        return QStringLiteral("onboarding.declined");
    case OnboardingItemStatus::pending:
        break;
    }
    return QStringLiteral("onboarding.pending");
}

QLabel* cardLabel(const QString& identifier, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    ui::PaneControls::identify(*label, identifier, text);
    return label;
}

}  // namespace

OnboardingCard::OnboardingCard(OnboardingModel& model, OnboardingItem item, QWidget* parent)
    : QWidget(parent), m_model(model), m_item(std::move(item))
{
    namespace PC = ui::PaneControls;
    const QString prefix = QStringLiteral("onboarding.") + m_item.id;
    const QString title = L::string(m_item.titleKey);
    PC::identify(*this, prefix + QStringLiteral(".card"), title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);

    auto* titleRow = new QHBoxLayout;
    auto* titleLabel = cardLabel(prefix + QStringLiteral(".title"), title, this);
    QFont headline = titleLabel->font();
    headline.setBold(true);
    titleLabel->setFont(headline);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    titleRow->addWidget(PC::note(
        prefix + QStringLiteral(".requirement"),
        L::string(m_item.isRequired ? QStringLiteral("onboarding.required") : QStringLiteral("onboarding.optional")),
        this));
    layout->addLayout(titleRow);

    auto* body = cardLabel(prefix + QStringLiteral(".body"), L::string(m_item.bodyKey), this);
    body->setWordWrap(true);
    layout->addWidget(body);

    if (m_item.moduleID != OnboardingState::rerurModuleID)
        layout->addWidget(PC::note(prefix + QStringLiteral(".module"),
                                   L::string(QStringLiteral("onboarding.module")).arg(m_item.moduleID), this));

    const OnboardingItemStatus status = m_model.status(m_item);
    layout->addWidget(PC::note(prefix + QStringLiteral(".status"), L::string(statusTitleKey(status)), this));

    if (const auto reason = pendingReason(m_item, status, m_model.isExplorerRunning()))
        layout->addWidget(PC::note(prefix + QStringLiteral(".explorerClosed"), L::string(messageKey(*reason)), this));

    if (const auto error = m_model.error(m_item))
        layout->addWidget(PC::errorLine(prefix + QStringLiteral(".error"), *error, this));

    auto* actions = new QHBoxLayout;
    const QPointer<OnboardingModel> target(&m_model);
    const OnboardingItem shown = m_item;
    auto* action = PC::button(
        prefix + QStringLiteral(".action"), L::string(actionKey(m_item)),
        [target, shown] {
            if (target)
                target->act(shown);
        },
        this, accessibilityLabel(m_item, actionKey(m_item)));
    action->setEnabled(status != OnboardingItemStatus::granted);
    auto* skip = PC::button(
        prefix + QStringLiteral(".skip"), L::string(QStringLiteral("onboarding.skip")),
        [target, shown] {
            if (target)
                target->mark(shown, OnboardingItemStatus::declined);
        },
        this, accessibilityLabel(m_item, QStringLiteral("onboarding.skip")));
    skip->setEnabled(!m_item.isRequired && status == OnboardingItemStatus::pending);
    // Return belongs to the page's Next or Finish, whichever button has the focus.
    for (QPushButton* button : {action, skip}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    actions->addWidget(action);
    actions->addWidget(skip);
    actions->addStretch(1);
    layout->addLayout(actions);
}

QString OnboardingCard::actionKey(const OnboardingItem& item)
{
    if (std::holds_alternative<onboardingkind::Permission>(item.kind))
        return QStringLiteral("onboarding.grant");
    if (std::holds_alternative<onboardingkind::SystemSettingChange>(item.kind))
        return QStringLiteral("onboarding.apply");
    return QStringLiteral("common.ok");
}

QString OnboardingCard::accessibilityLabel(const OnboardingItem& item, const QString& key)
{
    return L::string(QStringLiteral("onboarding.actionForItem")).arg(L::string(key), L::string(item.titleKey));
}

void OnboardingCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    QColor fill = ui::SystemPalette::color(ui::SystemColor::quaternaryLabel);
    fill.setAlphaF(fill.alphaF() * 0.4f);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace qv::agent

#include "moc_OnboardingCard.cpp"
