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

    void TearDown() override
    {
        for (const auto& window : windows) {
            window->kill();
            window->waitForFinished();
        }
    }

    /// A window of another program, once the window manager lists it.
    void openWindow(const QString& title)
    {
        auto window = std::make_unique<QProcess>();
        window->setProcessEnvironment(journey->environment());
        window->start(TESTWIN_PATH, {QStringLiteral("--title"), title, QStringLiteral("--geometry"),
                                     QStringLiteral("320x240+%1+120").arg(120 + 360 * windows.size())});
        ASSERT_TRUE(window->waitForStarted());
        const qint64 pid = window->processId();
        windows.push_back(std::move(window));
        ASSERT_TRUE(journey->waitFor([&] { return !journey->display().managedWindows(pid).isEmpty(); }))
            << "the window manager never listed \"" << title.toStdString() << '"';
    }

    /// Super+Tab held, then the switcher's panel once it shows; null when it never does.
    Accessible openSwitcher()
    {
        EXPECT_TRUE(journey->display().holdKey(QStringLiteral("super")));
        EXPECT_TRUE(journey->display().keys(QStringLiteral("Tab")));
        return journey->waitFor(journey->application(), [](const Accessible& a) {
            return a.name() == QStringLiteral("switcherPanel") && a.has(AccessibleState::showing);
        });
    }

    /// Escape, then Super let go, and the panel gone.
    void closeSwitcher(const Accessible& panel)
    {
        EXPECT_TRUE(journey->display().keys(QStringLiteral("Escape")));
        EXPECT_TRUE(journey->display().letGoKey(QStringLiteral("super")));
        EXPECT_TRUE(journey->waitFor([&] { return !panel.has(AccessibleState::showing); })) << journey->describe();
    }

    std::vector<std::unique_ptr<QProcess>> windows;
};

// The agent that ran before may still hold the shortcut while the new one starts; the new one takes it once free
// rather than dropping it (and the switcher with it). The settings window, brought forward by a second start, says
// the new agent has started its modules.
TEST_F(SwitcherRestartJourney, theShortcutOpensTheSwitcherAfterTheAgentIsQuitAndStartedAgainAtOnce)
{
    for (const char* title : {"Primeira", "Segunda"}) {
        ASSERT_NO_FATAL_FAILURE(openWindow(QString::fromLatin1(title)));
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
