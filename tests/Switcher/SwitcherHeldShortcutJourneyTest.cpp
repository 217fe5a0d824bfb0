// The switcher's settings while another program keeps one of its shortcuts, as a user meets it: a second X client
// holding Alt+Tab before the built agent starts with the switcher on, the switcher's page opened in the settings
// window through XTest, its notice read through the accessibility bus as the alert a screen reader announces when it
// shows, and the notice gone once the other program lets go and the switcher takes the shortcut.
#include <gtest/gtest.h>

#include <memory>

#include <QStringList>

#include "Common/AgentJourney.h"
#include "Common/HotkeyListener.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QvTestPaths.h"

namespace qv::switcher::heldshortcutjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

class SwitcherHeldShortcutJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("switcher")});
    }
};

// Alt+Tab ("Next application") is held by another client when the agent starts: the switcher's page names it in a
// notice that assistive tools take for an alert and hear of as it shows, and the notice goes away by itself once the
// other client is gone, without the page being opened again.
TEST_F(SwitcherHeldShortcutJourney, theSwitchersPageTellsOfAShortcutAnotherProgramKeepsUntilItIsTaken)
{
    // Alt+Tab in the stored form of a shortcut.
    auto other = std::make_unique<qv::test::HotkeyListener>(QStringLiteral("other/key"),
                                                            QStringLiteral(R"({"key":48,"modifiers":2})"));
    ASSERT_TRUE(other->waitUntilListening());

    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    // The objects that said they show from now on: a screen reader announces an alert when it hears so.
    QStringList shownPaths;
    QObject context;
    QObject::connect(&journey->accessibility(), &qv::test::AccessibilityBus::event, &context,
                     [&](const QString& kind, const QString& path) {
                         if (kind == QStringLiteral("Object:StateChanged:showing"))
                             shownPaths.append(path);
                     });
    const Accessible row = journey->waitFor(sidebar(window), kCheckBox, L::text("module.switcher.name"));
    ASSERT_FALSE(row.isNull()) << journey->describe();
    ASSERT_TRUE(journey->waitFor([&] { return row.has(AccessibleState::sensitive); })) << journey->describe();
    journey->display().click(row.center());

    // Neither the agent nor this process has a language stored: both speak the session's.
    const QString expected = L::text("switcher.pane.shortcuts.heldElsewhere")
                                 .arg(L::text("switcher.pane.binding.applications"),
                                      HotkeyBinding{KeyCode::tab, ModifierCombo(ModifierCombo::option)}.displayName());
    const Accessible notice = journey->waitFor(detail(window), QStringLiteral("alert message"), expected);
    ASSERT_FALSE(notice.isNull()) << journey->describe();
    EXPECT_TRUE(notice.has(AccessibleState::showing));
    EXPECT_TRUE(journey->waitFor([&] { return shownPaths.contains(notice.path()); }))
        << "the notice never said it shows\n"
        << journey->describe();

    other.reset();
    EXPECT_TRUE(journey->waitFor([&] { return !notice.has(AccessibleState::showing); })) << journey->describe();
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::switcher::heldshortcutjourney
