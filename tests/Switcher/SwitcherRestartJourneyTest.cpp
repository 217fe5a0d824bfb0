// The window switcher across a restart of the agent, as a user meets it: the built agent with the switcher on, two
// windows of another program, the switcher opened by its shortcut through XTest, the agent quit and started again at
// once, and the shortcut opening the switcher again, its panel read through the accessibility bus.
#include <gtest/gtest.h>

#include <QProcess>

#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "QvTestPaths.h"

namespace qv::switcher::restartjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

class SwitcherRestartJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("switcher")});
    }

    /// Super+Tab held, then the switcher's panel once it shows; null when it never does.
    Accessible openSwitcher()
    {
        EXPECT_TRUE(journey->display().holdKey(QStringLiteral("super")));
        EXPECT_TRUE(journey->display().keys(QStringLiteral("Tab")));
        // Neither the agent nor this process has a language stored: both speak the session's.
        return journey->waitForPanel(L::string(QStringLiteral("switcher.panel.title")));
    }

    /// Escape, then Super let go, and the panel gone.
    void closeSwitcher(const Accessible& panel)
    {
        EXPECT_TRUE(journey->display().keys(QStringLiteral("Escape")));
        EXPECT_TRUE(journey->display().letGoKey(QStringLiteral("super")));
        EXPECT_TRUE(journey->waitFor([&] { return !panel.has(AccessibleState::showing); })) << journey->describe();
    }

    qv::test::OtherProgramWindows windows{TESTWIN_PATH};
};

// The agent that ran before may still hold the shortcut while the new one starts; the new one takes it once free
// rather than dropping it (and the switcher with it). The settings window, brought forward by a second start, says
// the new agent has started its modules.
TEST_F(SwitcherRestartJourney, theShortcutOpensTheSwitcherAfterTheAgentIsQuitAndStartedAgainAtOnce)
{
    for (const char* title : {"Primeira", "Segunda"}) {
        ASSERT_NO_FATAL_FAILURE(windows.open(*journey, QString::fromLatin1(title)));
    }
    ASSERT_FALSE(startAgent(QV_AGENT_PATH).isNull());
    const Accessible before = openSwitcher();
    ASSERT_FALSE(before.isNull()) << journey->describe();
    closeSwitcher(before);

    EXPECT_EQ(journey->quit(), 0) << journey->describe();
    ASSERT_FALSE(startAgent(QV_AGENT_PATH).isNull());
    const Accessible after = openSwitcher();
    ASSERT_FALSE(after.isNull()) << "the shortcut opened nothing after the restart\n" << journey->describe();
    closeSwitcher(after);
    EXPECT_TRUE(moduleEnabled(QStringLiteral("switcher")));
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::switcher::restartjourney
