// The keep-awake page of the running agent's settings window as a user meets it: the battery's charge limit, off
// while the computer sleeps when its lid closes, shows its words greyed with its box, so that neither reads as a
// control that can be used. The built agent, the page opened from the sidebar through XTest and read through the
// accessibility bus.
#include <gtest/gtest.h>

#include <QLocale>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::energypagejourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class EnergyPageJourney : public qv::test::AgentJourney, public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("energy")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }
};

TEST_P(EnergyPageJourney, theChargeLimitsWordsAreGreyedWithItsBox)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    const Accessible row = journey->waitFor(sidebar(window), kCheckBox, L::text("module.energy.name"));
    ASSERT_FALSE(row.isNull()) << journey->describe();
    ASSERT_TRUE(journey->waitFor([&] { return row.has(AccessibleState::sensitive); })) << journey->describe();
    journey->display().click(row.center());

    // The box and its words share one name: the limit as the suite's language writes it.
    const QString limit = L::text("energy.pane.batteryFloor").arg(QLocale(GetParam().suiteLocale()).toString(20));
    const Accessible box = journey->waitFor(detail(window), QStringLiteral("spin box"), limit);
    ASSERT_FALSE(box.isNull()) << detail(window).describe().toStdString();
    const Accessible words = journey->waitFor(detail(window), QStringLiteral("label"), limit);
    ASSERT_FALSE(words.isNull()) << detail(window).describe().toStdString();
    ASSERT_FALSE(box.has(AccessibleState::sensitive)) << "the computer sleeps when its lid closes: no limit applies";
    EXPECT_FALSE(words.has(AccessibleState::sensitive)) << words.describe().toStdString();
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, EnergyPageJourney, qv::test::localeJourneyCases(), qv::test::localeJourneyCaseName);

}  // namespace qv::agent::energypagejourney
