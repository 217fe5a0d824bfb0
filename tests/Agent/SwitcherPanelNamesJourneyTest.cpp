// The window switcher's panel as a screen reader meets it: every part of it is named in the suite's language, the
// card holding the windows by the panel's title, and none by an internal word of the program (switcherBackdrop). The
// built agent with two windows of another program, the panel opened by its shortcut through XTest and read through
// the accessibility bus.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::switcherpanelnamesjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class SwitcherPanelNamesJourney : public qv::test::AgentJourney,
                                  public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("switcher")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }

    qv::test::OtherProgramWindows windows{TESTWIN_PATH};
};

TEST_P(SwitcherPanelNamesJourney, everyPartOfThePanelIsNamedForPeople)
{
    const Accessible preferences = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(preferences.isNull());
    for (const char* title : {"Relatório de férias", "Café com pão"}) {
        windows.open(*journey, QString::fromUtf8(title));
        ASSERT_FALSE(HasFatalFailure());
    }

    ASSERT_TRUE(journey->display().holdKey(QStringLiteral("super")));
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Tab")));
    const QString title = L::text("switcher.panel.title");
    const Accessible panel = journey->waitForPanel(title);
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const Accessible grid =
        journey->waitFor(panel, [](const Accessible& a) { return a.name() == L::text("thumbnail.grid"); });
    ASSERT_FALSE(grid.isNull()) << panel.describe().toStdString();
    // The card the grid lies on speaks the panel's title.
    EXPECT_EQ(grid.parent().name(), title) << panel.describe().toStdString();
    static const QRegularExpression internalWord(QStringLiteral(R"(^[a-z]+([A-Z.][A-Za-z]+)+$)"));
    const Accessible internal = panel.find([](const Accessible& a) { return internalWord.match(a.name()).hasMatch(); });
    EXPECT_TRUE(internal.isNull()) << panel.describe().toStdString();

    EXPECT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey->display().letGoKey(QStringLiteral("super")));
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, SwitcherPanelNamesJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::agent::switcherpanelnamesjourney
