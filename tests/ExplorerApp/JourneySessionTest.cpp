// Journeys of the explorer's windows and tabs across a quit and the agent's relaunch: the built explorer driven
// through XTest, its windows read through the accessibility bus and the window manager's properties.
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>

#include "Common/DisplayTools.h"
#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerJourneySupport.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::journey {
namespace {

/// The title of the program's window that the window manager stacks highest; empty while it manages none.
QString frontWindowTitle(qv::test::Journey& journey)
{
    const QList<quint32> managed = journey.display().managedWindows(journey.pid());
    // Bottom to top: "0x400007, 0x600009, ...".
    const QStringList stacking = qv::test::rootProperty("_NET_CLIENT_LIST_STACKING").split(u',', Qt::SkipEmptyParts);
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
        bool ok = false;
        const quint32 id = it->trimmed().toUInt(&ok, 16);
        if (ok && managed.contains(id))
            return journey.display().textProperty(id, "_NET_WM_NAME");
    }
    return {};
}

// A user sees the tab bar only once a window has two tabs. They open a second window, go into a folder there, bring
// the first window back to the front through the Window menu and quit. A start of their own later keeps the saved
// windows for the agent's relaunch, which brings both back, the first one in front.
TEST(ExplorerSessionJourney, theTabBarShowsFromTwoTabsAndARelaunchBringsTheWindowInFrontBackInFront)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    const QString first = journey.home() + QStringLiteral("/primeira");
    ASSERT_TRUE(QDir().mkpath(first + QStringLiteral("/segunda ç")));
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {first})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("primeira"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    // One tab, no tab bar; a second tab shows it, and closing that tab hides it again.
    ASSERT_TRUE(journey.waitFor([&] { return !listingRow(window, QStringLiteral("segunda ç")).isNull(); }))
        << journey.describe();
    EXPECT_TRUE(shownTabs(window).isEmpty()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+t")));
    ASSERT_TRUE(journey.waitFor([&] { return shownTabs(window).size() == 2; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+w")));
    ASSERT_TRUE(journey.waitFor([&] { return shownTabs(window).isEmpty(); })) << journey.describe();

    // A second window, which goes into the folder "segunda ç".
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+n")));
    Accessible second;
    ASSERT_TRUE(journey.waitFor([&] {
        for (const Accessible& candidate : windowsTitled(journey, QStringLiteral("primeira")))
            if (!(candidate == window) && candidate.has(AccessibleState::active))
                second = candidate;
        return !second.isNull();
    })) << journey.describe();
    Accessible row;
    ASSERT_TRUE(journey.waitFor([&] {
        row = listingRow(second, QStringLiteral("segunda ç"));
        return !row.isNull();
    })) << journey.describe();
    journey.display().doubleClick(row.center());
    ASSERT_TRUE(journey.waitFor([&] { return second.name() == QStringLiteral("segunda ç"); })) << journey.describe();

    // The first window brought back to the front through the Window menu.
    const Accessible windowMenu = menuTitle(second, "explorer.menu.window");
    ASSERT_FALSE(windowMenu.isNull()) << journey.describe();
    journey.display().click(windowMenu.center());
    Accessible item;
    ASSERT_TRUE(journey.waitFor([&] {
        const Accessible menu = shownMenu(windowMenu);
        item = menu.isNull() ? Accessible() : menu.find([](const Accessible& object) {
            return object.name() == QStringLiteral("primeira") && object.role().endsWith(QStringLiteral("menu item"));
        });
        return !item.isNull();
    })) << journey.describe();
    journey.display().click(item.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.has(AccessibleState::active); })) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return frontWindowTitle(journey) == QStringLiteral("primeira"); }))
        << journey.describe();

    // Quit from the keyboard saves the windows.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+q")));
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
    ASSERT_EQ(journey.quit(), 0);

    // A start of the user's own opens its window at home and leaves the saved windows alone; it ends without a quit.
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH)) << journey.problem().toStdString();
    ASSERT_FALSE(journey.waitForWindow(QStringLiteral("home")).isNull()) << journey.describe();
    ASSERT_EQ(::kill(pid_t(journey.pid()), SIGKILL), 0);
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); }));

    // The agent's relaunch: both windows come back in the background, the first one in front.
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {QStringLiteral("--qv-restore-windows")}))
        << journey.problem().toStdString();
    ASSERT_TRUE(journey.waitFor([&] {
        return windowsTitled(journey, QStringLiteral("primeira")).size() == 1
               && windowsTitled(journey, QStringLiteral("segunda ç")).size() == 1
               && journey.display().managedWindows(journey.pid()).size() == 2;
    })) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return frontWindowTitle(journey) == QStringLiteral("primeira"); }))
        << journey.describe() << qv::test::rootProperty("_NET_CLIENT_LIST_STACKING").toStdString();
}

}  // namespace
}  // namespace qv::explorerapp::journey
