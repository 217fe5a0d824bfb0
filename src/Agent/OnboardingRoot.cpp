#include "Agent/OnboardingRoot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Agent/AppModel.h"
#include "Agent/MigrationHeader.h"
#include "Agent/OnboardingCard.h"
#include "Agent/OnboardingModel.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Modules/OnboardingPageKind.h"
#include "QuorvelleUI/PaneControls.h"

namespace qv::agent {

namespace {

QString pageTitleKey(OnboardingPageKind kind)
{
    return QStringLiteral("onboarding.page.") + rawString(kind);
}

}  // namespace

OnboardingRoot::OnboardingRoot(OnboardingModel& model, const AppModel* app, std::function<void()> onFinish,
                               QWidget* parent)
    : QWidget(parent), m_model(model), m_onFinish(std::move(onFinish))
{
    setObjectName(QStringLiteral("onboarding.root"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 20, 20, 20);
    m_layout->setSpacing(16);
    auto* header = new MigrationHeader(this);
    header->setFixedHeight(84);
    header->setAccessibleName(L::string(QStringLiteral("onboarding.header.description")));
    m_layout->addWidget(header);

    for (auto changed :
         {&OnboardingModel::pageIndexChanged, &OnboardingModel::statusesChanged, &OnboardingModel::errorsChanged,
          &OnboardingModel::isExplorerRunningChanged, &OnboardingModel::stateChanged})
        connect(&m_model, changed, this, &OnboardingRoot::rebuild);
    if (app)
        connect(app, &AppModel::languageVersionChanged, this, [this, header] {
            header->setAccessibleName(L::string(QStringLiteral("onboarding.header.description")));
            rebuild();
        });
    rebuild();
}

void OnboardingRoot::rebuild()
{
    QString focused;
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focused = focus->objectName();
    int scrolled = 0;
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("onboarding.cards.scroll")))
        scrolled = scroll->verticalScrollBar()->value();

    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = buildBody();
    m_layout->addWidget(m_body, 1);
    // At once, not on the next turn as the layout would: Return finds only a visible default button.
    if (isVisible())
        m_body->show();

    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("onboarding.cards.scroll")))
        scroll->verticalScrollBar()->setValue(scrolled);
    if (!focused.isEmpty()) {
        if (auto* again = findChild<QWidget*>(focused); again && again->isEnabled())
            again->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* OnboardingRoot::buildBody()
{
    namespace PC = ui::PaneControls;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("onboarding.body"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    const QString titleText = L::string(m_model.isReopened() ? QStringLiteral("onboarding.title.reopened")
                                                             : QStringLiteral("onboarding.title"));
    // Screen readers hear the window's parts by what they show, never by their object names.
    setAccessibleName(titleText);
    body->setAccessibleName(titleText);
    auto* title = new QLabel(titleText, body);
    PC::identify(*title, QStringLiteral("onboarding.heading"), titleText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    layout->addWidget(title);

    if (const auto page = m_model.currentPage()) {
        auto* step = PC::note(
            QStringLiteral("onboarding.step"),
            L::string(QStringLiteral("onboarding.step")).arg(m_model.pageIndex() + 1).arg(m_model.pages().size()),
            body);
        layout->addWidget(step);
        const QString pageTitle = L::string(pageTitleKey(page->kind));
        auto* pageLabel = new QLabel(pageTitle, body);
        PC::identify(*pageLabel, QStringLiteral("onboarding.pageTitle"), pageTitle);
        QFont headline = pageLabel->font();
        headline.setBold(true);
        pageLabel->setFont(headline);
        layout->addWidget(pageLabel);
        layout->addWidget(buildCards(body, pageTitle), 1);
    } else {
        layout->addStretch(1);
    }

    auto* buttons = new QHBoxLayout;
    auto* back = PC::button(
        QStringLiteral("onboarding.back"), L::string(QStringLiteral("onboarding.back")),
        [model = QPointer(&m_model)] {
            if (model)
                model->retreat();
        },
        body);
    back->setAutoDefault(false);
    back->setEnabled(m_model.pageIndex() != 0);
    buttons->addWidget(back);
    buttons->addStretch(1);
    QPushButton* forward = nullptr;
    if (m_model.pageIndex() < m_model.pages().size() - 1) {
        forward = PC::button(
            QStringLiteral("onboarding.next"), L::string(QStringLiteral("onboarding.next")),
            [model = QPointer(&m_model)] {
                if (model)
                    model->advance();
            },
            body);
    } else {
        forward = PC::button(
            QStringLiteral("onboarding.finish"), L::string(QStringLiteral("onboarding.finish")),
            [self = QPointer(this)] {
                if (self && self->m_onFinish)
                    self->m_onFinish();
            },
            body);
        forward->setEnabled(m_model.canFinish());
    }
    buttons->addWidget(forward);
    layout->addLayout(buttons);
    // In a dialog, the default button is the one Return presses.
    forward->setDefault(true);
    return body;
}

QWidget* OnboardingRoot::buildCards(QWidget* parent, const QString& pageTitle)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("onboarding.cards.scroll"));
    scroll->setAccessibleName(pageTitle);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The bars appear only when the cards are taller than the page leaves them.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);

    auto* cards = new QWidget(scroll);
    cards->setObjectName(QStringLiteral("onboarding.cards"));
    cards->setAccessibleName(pageTitle);
    cards->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(cards);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (const auto page = m_model.currentPage())
        for (const OnboardingItem& item : page->items)
            layout->addWidget(new OnboardingCard(m_model, item, cards));
    layout->addStretch(1);
    scroll->setWidget(cards);
    return scroll;
}

}  // namespace qv::agent

#include "moc_OnboardingRoot.cpp"
