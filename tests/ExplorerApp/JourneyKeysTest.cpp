// Journeys of the keyboard beside the menu bar: the built explorer driven through XTest, its window and menus read
// through the accessibility bus.
#include <gtest/gtest.h>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerJourneySupport.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::journey {
namespace {

// A user opens the File menu with the pointer, closes it with Escape and at once types Ctrl+T: a tab opens, with no
// second Escape. Ctrl+Q then quits, on the same modifier as every other command.
TEST(ExplorerKeysJourney, aCommandKeyWorksRightAfterEscapeClosedAMenuAndQuitTakesTheSameModifier)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {journey.home()})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("home"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    Accessible file;
    ASSERT_TRUE(journey.waitFor([&] {
        file = menuTitle(window, "explorer.menu.file");
        return !file.isNull();
    })) << journey.describe();
    journey.display().click(file.center());
    Accessible menu;
    ASSERT_TRUE(journey.waitFor([&] {
        menu = shownMenu(file);
        return !menu.isNull();
    })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    ASSERT_TRUE(journey.waitFor([&] { return !menu.has(AccessibleState::showing); })) << journey.describe();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+t")));
    ASSERT_TRUE(journey.waitFor([&] { return shownTabs(window).size() == 2; })) << journey.describe();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

}  // namespace
}  // namespace qv::explorerapp::journey
