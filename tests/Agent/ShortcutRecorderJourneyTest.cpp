// The shortcut recorder in the running agent's settings, as a user meets it: recording started with a click and
// abandoned with Escape gives the keyboard back, so that the clipboard history's hot key, pressed next, opens its
// panel; a key the recorder refuses is answered by a message a screen reader announces. The built agent, keys
// through XTest, its windows read through the accessibility bus.
#include <gtest/gtest.h>

#include <QProcess>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QvTestPaths.h"

namespace qv::agent::recorderjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

/// The agent started with the clipboard history on, not for the first time, its settings brought forward by a
/// second start and their shortcuts page opened: the settings window and the recorder of the history's hot key, or
/// a failure added.
struct ShortcutsPage {
    Accessible window;
    Accessible record;
};

void openShortcutsPage(qv::test::Journey& journey, ShortcutsPage& page)
{
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    // Not the first run, and the clipboard history on: its hot key is the one the user presses.
    ASSERT_TRUE(SessionKeychain::rotate());
    const auto settings = RerurSettings::settingsStore();
    ASSERT_TRUE(settings);
    RerurPreferences preferences;
    preferences.enabledModuleIDs = {QStringLiteral("clipboard")};
    ASSERT_TRUE(settings->save(preferences, RerurPreferences::key));

    ASSERT_TRUE(journey.start(QV_AGENT_PATH)) << journey.problem().toStdString();
    // Started again, the agent brings its settings forward and ends.
    QProcess again;
    again.setProcessEnvironment(journey.environment());
    again.start(QV_AGENT_PATH, {});
    ASSERT_TRUE(again.waitForFinished(int(qv::test::Journey::kBound.count())));
    page.window = journey.waitForWindow(L::text("prefs.title"));
    ASSERT_FALSE(page.window.isNull()) << journey.describe();

    const Accessible sidebar = journey.waitFor(page.window, QStringLiteral("filler"), L::text("prefs.sidebar"));
    ASSERT_FALSE(sidebar.isNull()) << journey.describe();
    const Accessible shortcuts = journey.waitFor(sidebar, [](const Accessible& object) {
        return object.name() == L::text("prefs.shortcuts.title") && object.role() != QStringLiteral("label");
    });
    ASSERT_FALSE(shortcuts.isNull()) << journey.describe();
    journey.display().click(shortcuts.center());

    const QString action = L::text("clipboard.hotkey.open");
    page.record = journey.waitFor(page.window, QStringLiteral("push button"),
                                  L::text("prefs.shortcuts.recordFor").arg(action));
    ASSERT_FALSE(page.record.isNull()) << journey.describe();
}

TEST(ShortcutRecorderJourney, escapeEndsRecordingAndTheHotKeyWorksRightAfter)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ShortcutsPage page;
    openShortcutsPage(journey, page);
    if (HasFatalFailure())
        return;
    const Accessible& window = page.window;
    const Accessible& record = page.record;
    const QString bound = record.description();
    const QString recording = L::text("prefs.shortcuts.recording");
    ASSERT_NE(bound, recording);

    journey.display().click(record.center());
    ASSERT_TRUE(journey.waitFor([&] { return record.description() == recording; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    ASSERT_TRUE(journey.waitFor([&] { return record.description() == bound; })) << journey.describe();

    // The panel is a window of its own with the title in its title bar; the module's row in the settings may bear
    // the same words.
    const auto panelShows = [&journey, &window] {
        for (const Accessible& other : journey.application().children())
            if (other != window && other.has(AccessibleState::showing)
                && !other.find(QStringLiteral("label"), L::text("clipboard.panel.title")).isNull())
                return true;
        return false;
    };
    ASSERT_FALSE(panelShows()) << journey.describe();
    // The binding unchanged, and the keyboard the agent's hot keys' again.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+alt+v")));
    EXPECT_TRUE(journey.waitFor(panelShows)) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A key without a modifier is refused while recording: the recorder says why in a line that assistive tools take
// for an alert, so that a screen reader tells it at once, and the line goes once recording starts anew.
TEST(ShortcutRecorderJourney, aRefusedKeyIsAnsweredByAnAlertAScreenReaderTells)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ShortcutsPage page;
    openShortcutsPage(journey, page);
    if (HasFatalFailure())
        return;

    journey.display().click(page.record.center());
    const QString recording = L::text("prefs.shortcuts.recording");
    ASSERT_TRUE(journey.waitFor([&] { return page.record.description() == recording; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("b")));
    const Accessible refusal =
        journey.waitFor(page.window, QStringLiteral("alert message"), L::text("prefs.shortcuts.noModifier"));
    ASSERT_FALSE(refusal.isNull()) << journey.describe();
    EXPECT_TRUE(refusal.has(AccessibleState::showing));

    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    journey.display().click(page.record.center());
    EXPECT_TRUE(journey.waitFor([&] { return !refusal.has(AccessibleState::showing); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace qv::agent::recorderjourney
