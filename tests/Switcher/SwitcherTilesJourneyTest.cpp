// The window switcher as a screen reader's user meets it: the built agent with the switcher on, two windows of
// another program, the switcher opened by its shortcut and moved on through XTest, and the windows it offers read
// through the accessibility bus, each an item named by its window, the chosen one selected and focused, and every
// move of the choice announced as the focus moving to the window's item.
#include <gtest/gtest.h>

#include <QStringList>

#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::switcher::tilesjourney {

using qv::test::Accessible;
using qv::test::AccessibleState;

class SwitcherTilesJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("switcher")});
    }

    qv::test::OtherProgramWindows windows{TESTWIN_PATH};
};

TEST_F(SwitcherTilesJourney, theWindowsOfferedAreItemsAndTheChosenOneIsAnnouncedAsItChanges)
{
    ASSERT_FALSE(startAgent(QV_AGENT_PATH).isNull());
    const QStringList titles{QString::fromUtf8("Relatório de férias"), QString::fromUtf8("Café com pão")};
    for (const QString& title : titles) {
        windows.open(*journey, title);
        ASSERT_FALSE(HasFatalFailure());
    }
    // The objects the focus went to, as a screen reader hears of it.
    QStringList focusedPaths;
    QObject context;
    QObject::connect(&journey->accessibility(), &qv::test::AccessibilityBus::event, &context,
                     [&](const QString& kind, const QString& path) {
                         if (kind.startsWith(QStringLiteral("Focus:Focus")))
                             focusedPaths.append(path);
                     });

    ASSERT_TRUE(journey->display().holdKey(QStringLiteral("super")));
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Tab")));
    // Neither the agent nor this process has a language stored: both speak the session's.
    const Accessible panel = journey->waitForPanel(L::text("switcher.panel.title"));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const Accessible grid = journey->waitFor(panel, QStringLiteral("list"), L::text("thumbnail.grid"));
    ASSERT_FALSE(grid.isNull()) << panel.describe().toStdString();
    const auto itemOf = [&](const QString& title) {
        return grid.find([&](const Accessible& a) {
            return a.role() == QStringLiteral("list item")
                   && (a.name() == title || a.name().startsWith(title + QStringLiteral(", ")));
        });
    };
    for (const QString& title : titles) {
        const Accessible item = itemOf(title);
        ASSERT_FALSE(item.isNull()) << "no item for \"" << title.toStdString() << "\"\n"
                                    << grid.describe().toStdString();
        EXPECT_TRUE(item.has(AccessibleState::showing));
        EXPECT_TRUE(grid.extents().contains(item.extents())) << grid.describe().toStdString();
    }
    const auto chosen = [&] {
        return grid.find([](const Accessible& a) {
            return a.role() == QStringLiteral("list item") && a.has(AccessibleState::selected);
        });
    };
    Accessible first;
    ASSERT_TRUE(journey->waitFor([&] {
        first = chosen();
        return !first.isNull() && first.has(AccessibleState::focused) && focusedPaths.contains(first.path());
    })) << "the chosen window was never announced\n"
        << grid.describe().toStdString();

    // Tab again, Super still held: the choice moves on, and the reader hears of the new one.
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Tab")));
    Accessible next;
    ASSERT_TRUE(journey->waitFor([&] {
        next = chosen();
        return !next.isNull() && next != first && next.has(AccessibleState::focused)
               && focusedPaths.contains(next.path());
    })) << "the move was never announced\n"
        << grid.describe().toStdString();
    EXPECT_FALSE(first.has(AccessibleState::selected));
    EXPECT_FALSE(first.has(AccessibleState::focused));
    const QStringList selected = [&] {
        QStringList names;
        for (const Accessible& a : grid.findAll([](const Accessible& a) { return a.has(AccessibleState::selected); }))
            names.append(a.name());
        return names;
    }();
    EXPECT_EQ(selected, QStringList{next.name()});

    EXPECT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey->display().letGoKey(QStringLiteral("super")));
    EXPECT_TRUE(journey->waitFor([&] { return !panel.has(AccessibleState::showing); })) << journey->describe();
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::switcher::tilesjourney
