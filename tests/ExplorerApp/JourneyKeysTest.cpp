// Journeys of the keyboard beside the menu bar: the built explorer driven through XTest, its window and menus read
// through the accessibility bus.

#include <QDir>

#include <gtest/gtest.h>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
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

// A user clicks one file, then selects everything with Ctrl+A: the status line counts and sizes each selection,
// names with non-ASCII text, a line feed and bytes that are not UTF-8 among them.
TEST(ExplorerKeysJourney, oneFileThenSelectAllAreCountedAndSizedInTheStatusLine)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    test::SelectionFolder selection(journey.home());
    ASSERT_TRUE(selection.make());
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {selection.path()})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(test::SelectionFolder::title);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible status =
        journey.waitFor(window, [&](const Accessible& a) { return a.name() == L::text("explorer.statusBar.text"); });
    ASSERT_FALSE(status.isNull()) << journey.describe();
    const Accessible listing = journey.waitFor(
        window, [&](const Accessible& a) { return a.name() == L::text("explorer.list.accessibleName"); });
    ASSERT_FALSE(listing.isNull()) << journey.describe();
    const auto selected = &test::selectionStatus;
    const auto statusReads = [&](const QString& want) {
        return journey.waitFor([&] { return status.description().contains(want); });
    };

    const Accessible first = journey.waitFor(listing, QStringLiteral("tree item"), QStringLiteral("ficheiro-ç.txt"));
    ASSERT_FALSE(first.isNull()) << journey.describe();
    journey.display().click(first.center());
    EXPECT_TRUE(statusReads(selected(1, 100))) << status.description().toStdString();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    EXPECT_TRUE(statusReads(selected(3, 600))) << status.description().toStdString();

    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
}

}  // namespace
}  // namespace qv::explorerapp::journey
