// A module switched from another program while the agent runs: the clipboard history switched on through qvctl starts
// at once, so that its hot key opens its panel; switched off again, it stops, its panel goes and the key is free for
// any other program. The built agent, keys through XTest, its windows read through the accessibility bus.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QProcess>

#include "Common/AgentJourney.h"
#include "Common/HotkeyListener.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QvTestPaths.h"

namespace qv::agent::moduleswitchjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

class ModuleSwitchJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({});
    }

    /// qvctl stores the suite record with the clipboard history on or off, the rest as stored.
    void switchThroughQvctl(bool on)
    {
        RerurPreferences record = settings->load(RerurPreferences::key, RerurPreferences{});
        if (on)
            record.enabledModuleIDs.insert(QStringLiteral("clipboard"));
        else
            record.enabledModuleIDs.erase(QStringLiteral("clipboard"));
        QProcess qvctl;
        qvctl.setProcessEnvironment(journey->environment());
        qvctl.start(QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("put"), RerurPreferences::key,
                                 QString::fromUtf8(json::toBytes(record.toJson()))});
        ASSERT_TRUE(qvctl.waitForFinished(int(qv::test::Journey::kBound.count())));
        ASSERT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().toStdString();
    }

    /// The general page's switch of the clipboard history, once it reads `on`. The page shows the stored record in
    /// the same turn of the agent's loop that switches the module.
    void waitForSwitchShowing(const Accessible& window, bool on)
    {
        const QString name = L::text("module.clipboard.name");
        ASSERT_TRUE(journey->waitFor([&] {
            const Accessible box = detail(window).find(kCheckBox, name);
            return !box.isNull() && box.has(AccessibleState::checked) == on;
        })) << journey->describe();
    }

    /// The panel is a window of its own with the title in its title bar; the settings may bear the same words.
    bool panelShows(const Accessible& window) const
    {
        for (const Accessible& other : journey->application().children())
            if (other != window && other.has(AccessibleState::showing)
                && !other.find(QStringLiteral("label"), L::text("clipboard.panel.title")).isNull())
                return true;
        return false;
    }
};

TEST_F(ModuleSwitchJourney, theClipboardHistorySwitchedThroughQvctlStartsAndStopsAtOnce)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    waitForSwitchShowing(window, false);
    ASSERT_FALSE(HasFatalFailure());

    switchThroughQvctl(true);
    ASSERT_FALSE(HasFatalFailure());
    waitForSwitchShowing(window, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    ASSERT_TRUE(journey->waitFor([&] { return panelShows(window); })) << journey->describe();

    switchThroughQvctl(false);
    ASSERT_FALSE(HasFatalFailure());
    waitForSwitchShowing(window, false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(journey->waitFor([&] { return !panelShows(window); })) << journey->describe();
    // The agent let the key go: another program's grab of it holds, and the press reaches that program.
    const HotkeyBinding paste{KeyCode::v, {ModifierCombo::control, ModifierCombo::option}};
    qv::test::HotkeyListener other(QStringLiteral("other/paste"),
                                   QString::fromUtf8(QJsonDocument(paste.toJson()).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(other.waitUntilListening()) << other.refusal().second.toStdString();
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    EXPECT_TRUE(other.waitUntilFired());
    EXPECT_FALSE(panelShows(window));
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::agent::moduleswitchjourney
