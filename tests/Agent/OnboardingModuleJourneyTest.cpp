// A module switched on in the settings window asks, in the welcome window that opens, for what it needs: no part of
// either window is named by an internal word. The built agent, the switch clicked through XTest, the window read through the accessibility bus.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::onboardingmodulejourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class OnboardingModuleJourney : public qv::test::AgentJourney, public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        // This process reads the agent's texts in the suite's language too.
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }
};

// Neither the welcome window nor the settings page behind it names any of its parts by an internal word of the
// program (onboarding.cards.scroll, pane.scroll): the part a screen reader meets first, the focused list of cards,
// is heard by the page's title.
TEST_P(OnboardingModuleJourney, noPartOfTheWindowsIsNamedByAnInternalWord)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    static const QRegularExpression internalWord(QStringLiteral(R"(^[a-z]+([A-Z.][A-Za-z]+)+$)"));
    const auto internal = [](const Accessible& a) { return internalWord.match(a.name()).hasMatch(); };
    EXPECT_TRUE(detail(window).find(internal).isNull()) << detail(window).describe().toStdString();
    toggle(detail(window), L::text("module.switcher.name"));
    ASSERT_FALSE(HasFatalFailure());

    const Accessible welcome = journey->waitForWindow(L::text("onboarding.title"));
    ASSERT_FALSE(welcome.isNull()) << journey->describe();
    const Accessible cards = journey->waitFor(welcome, [](const Accessible& a) {
        return a.role() == QStringLiteral("filler") && a.has(AccessibleState::focused);
    });
    ASSERT_FALSE(cards.isNull()) << welcome.describe().toStdString();
    EXPECT_FALSE(welcome.find(QStringLiteral("label"), cards.name()).isNull()) << welcome.describe().toStdString();
    EXPECT_TRUE(welcome.find(internal).isNull()) << welcome.describe().toStdString();
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, OnboardingModuleJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::agent::onboardingmodulejourney
