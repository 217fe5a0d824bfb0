// The agent's settings window walked with the keyboard alone, in either language: Tab goes round the sidebar and the
// page shown and comes back, every stop is named in the suite's language, and every control shows that it has the
// keyboard.
#include <gtest/gtest.h>

#include "Common/AgentJourney.h"
#include "Common/JourneyFocus.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::preferenceskeyboardjourney {

using qv::test::Accessible;
using qv::test::FocusedObjects;
using qv::test::LocaleJourneyCase;

class PreferencesKeyboardJourney : public qv::test::AgentJourney,
                                   public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("clipboard")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }
};

TEST_P(PreferencesKeyboardJourney, tabGoesRoundEveryControlNamedAndMarked)
{
    FocusedObjects focused(*journey);
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    // The pointer off the window, so that no hover look stands for the keyboard's.
    const QRect frame = window.extents();
    journey->display().moveTo(QPoint(frame.right() + 30, frame.bottom() + 30));

    const FocusedObjects::Round round = focused.walkRound(60, [](const Accessible& a) {
        return a.role() == u"push button" || a.role() == u"check box" || a.role() == u"combo box";
    });
    ASSERT_TRUE(round.problem.isEmpty()) << round.problem.toStdString() << "\n" << journey->describe();
    QStringList names;
    for (const Accessible& stop : round.stops) {
        EXPECT_FALSE(stop.name().trimmed().isEmpty()) << stop.role().toStdString() << " has no name";
        names.append(stop.name());
    }
    // The sidebar's pages and the general page's module switches among them.
    for (const char* key : {"module.clipboard.name", "module.snap.name"})
        EXPECT_TRUE(names.contains(L::text(key))) << key << " among\n" << names.join(u'\n').toStdString();
    const QString other = GetParam().isPortuguese() ? QStringLiteral("en") : QStringLiteral("pt-BR");
    EXPECT_EQ(qv::test::leftInLanguage(names, other, GetParam().suiteLanguage()), QStringList())
        << names.join(u'\n').toStdString();
    EXPECT_EQ(round.unmarked, QStringList()) << "these showed nothing while they had the keyboard";
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, PreferencesKeyboardJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::agent::preferenceskeyboardjourney
