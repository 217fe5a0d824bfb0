// A module switched on in the settings window asks, in the welcome window that opens, for what it needs: each card
// says which module asks by the name the user switched on, in the suite's language, never by the module's internal
// word. The built agent, the switch clicked through XTest, the window read through the accessibility bus.
#include <gtest/gtest.h>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::onboardingmodulejourney {

using qv::test::Accessible;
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

TEST_P(OnboardingModuleJourney, aCardNamesTheModuleThatAsksAsTheUserKnowsIt)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    toggle(detail(window), L::text("module.switcher.name"));
    ASSERT_FALSE(HasFatalFailure());

    const Accessible welcome = journey->waitForWindow(L::text("onboarding.title"));
    ASSERT_FALSE(welcome.isNull()) << journey->describe();
    const QString asker = L::text("onboarding.module").arg(L::text("module.switcher.name"));
    const Accessible note = journey->waitFor(welcome, QStringLiteral("label"), asker);
    EXPECT_FALSE(note.isNull()) << welcome.describe().toStdString();
    EXPECT_TRUE(welcome
                    .find([](const Accessible& o) {
                        return o.role() == QStringLiteral("label") && o.name().endsWith(QStringLiteral(" switcher"));
                    })
                    .isNull())
        << welcome.describe().toStdString();
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, OnboardingModuleJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::agent::onboardingmodulejourney
