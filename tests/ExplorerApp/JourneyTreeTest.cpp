// Journeys through the folder tree: the built explorer driven with the pointer and the keyboard, its tree and
// window read through the accessibility bus.
#include <gtest/gtest.h>

#include <QDir>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

const QString kTreeItem = QStringLiteral("tree item");

/// The explorer started in its home folder, its one window on screen.
class ExplorerTreeJourney : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed()); }

    /// Starts the explorer at `folder` and waits for its window, titled `title`.
    void open(const QString& folder, const QString& title)
    {
        ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
        window = journey.waitForWindow(title);
        ASSERT_FALSE(window.isNull()) << journey.describe();
        tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
        ASSERT_FALSE(tree.isNull()) << journey.describe();
    }

    /// The first row of the tree with that title, once it shows.
    Accessible row(const QString& title) { return journey.waitFor(tree, kTreeItem, title); }

    /// The window shows the folder titled `title` and the tree's selected row is that folder's.
    bool waitUntilShown(const QString& title)
    {
        return journey.waitFor([&] {
            if (window.name() != title)
                return false;
            const Accessible selected = tree.find(
                [](const Accessible& row) { return row.role() == kTreeItem && row.has(AccessibleState::selected); });
            return selected.name() == title;
        });
    }

    qv::test::Journey journey;
    Accessible window;
    Accessible tree;
};

// A user clicks folder rows of the tree one after another, opening one row by its arrow on the way: each click
// opens the folder of the row clicked.
TEST_F(ExplorerTreeJourney, clickingAFolderRowOpensThatFolder)
{
    const QString home = journey.home();
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Alfa/Interna")));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Beta ção")));
    open(home, QStringLiteral("home"));
    if (HasFatalFailure())
        return;

    const QString trash = L::text("explorer.tree.trash");
    struct Click {
        QString row;
        /// The row whose arrow is clicked first, to show the clicked row.
        QString opening;
    };
    const Click clicks[] = {
        {trash, {}},
        {QStringLiteral("home"), {}},
        {QStringLiteral("Alfa"), QStringLiteral("home")},
        {QStringLiteral("Beta ção"), {}},
        {trash, {}},
        {QStringLiteral("Interna"), QStringLiteral("Alfa")},
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.row.toStdString());
        if (!click.opening.isEmpty()) {
            const Accessible parent = row(click.opening);
            ASSERT_FALSE(parent.isNull()) << journey.describe();
            // The arrow stands in the indentation, left of the row's own cell.
            const QRect cell = parent.extents();
            journey.display().click(QPoint(cell.left() - 7, cell.center().y()));
        }
        const Accessible target = row(click.row);
        ASSERT_FALSE(target.isNull()) << journey.describe();
        journey.display().click(target.center());
        ASSERT_TRUE(waitUntilShown(click.row)) << journey.describe();
    }
}

}  // namespace
}  // namespace qv::explorerapp
