#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PathField.h"
#include "ExplorerApp/RibbonStripButton.h"
#include "ExplorerApp/RibbonView.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/SearchSession.h"
#include "ExplorerApp/SearchStatusView.h"
#include "ExplorerCore/ExplorerAction.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;
using explorer::ExplorerSettings;

// Names with letters beyond ASCII and a line feed, as folders and files may have.
const QString kFolderName = QStringLiteral("Destino ção");
const QString kFileName = QStringLiteral("nota\nção.txt");

class ExplorerWindowWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = bench.folder(kFolderName);
        file = bench.file(kFolderName + u'/' + kFileName);
        bench.file(QStringLiteral("alpha.txt"));
        bench.file(QStringLiteral("beta.txt"));
        bench.file(QStringLiteral("Fundo/alpha dois.txt"));
    }

    static bool loaded(ExplorerWindowController& controller, const QString& folder)
    {
        return waitUntil([&] {
            return controller.currentFolder() == folder && controller.list()->currentFolder() == folder
                   && controller.list()->hasLoaded() && !controller.list()->isSearching();
        });
    }

    /// Types a whole path into the path field and presses Return.
    static void commitPath(ExplorerWindowController& controller, const QString& text)
    {
        PathBarView* bar = controller.pathBar();
        bar->beginEditing();
        ASSERT_TRUE(bar->isEditing());
        bar->field()->setText(text);
        QTest::keyClick(bar->field(), Qt::Key_Return);
    }

    static QStringList names(const ListViewController& list)
    {
        QStringList out;
        for (const explorer::FileEntry& entry : list.entries())
            out.append(entry.name);
        out.sort();
        return out;
    }

    ExplorerWindowBench bench;
    QString target;
    QString file;
};

TEST_F(ExplorerWindowWiringTest, aPathCommittedInThePathFieldNavigatesTheListingAndTitlesTheWindow)
{
    auto controller = bench.make(bench.root.path());
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    EXPECT_EQ(controller->pathBar()->folder(), bench.root.path());

    commitPath(*controller, target);
    ASSERT_TRUE(loaded(*controller, target));
    EXPECT_EQ(controller->pathBar()->folder(), target);
    EXPECT_FALSE(controller->pathBar()->isEditing());
    EXPECT_EQ(controller->title(), kFolderName);
    EXPECT_EQ(controller->window()->title(), kFolderName);
    EXPECT_EQ(names(*controller->list()), QStringList{kFileName});
    EXPECT_TRUE(controller->navigation().canGoBack());

    // A file's path shows its folder and opens the file.
    controller->goBack();
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    commitPath(*controller, file);
    ASSERT_TRUE(loaded(*controller, target));
    ASSERT_TRUE(waitUntil([&] { return !bench.openedFiles.isEmpty(); }));
    EXPECT_EQ(bench.openedFiles, QStringList{file});

    // The listing's "go to the path bar" key begins editing there.
    Q_EMIT controller->list()->focusPathBarRequested();
    EXPECT_TRUE(controller->pathBar()->isEditing());
}

TEST_F(ExplorerWindowWiringTest, aSearchShowsItsHitsAndStatusAndLeavingItShowsTheFolderAgain)
{
    auto controller = bench.make(bench.root.path());
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    const QStringList folderNames = names(*controller->list());
    SearchFieldView* search = controller->searchField();
    SearchStatusView* status = controller->searchStatus();
    EXPECT_TRUE(status->isHidden());

    ASSERT_TRUE(controller->perform(CommandID::find));
    EXPECT_TRUE(search->isExpanded());
    QSignalSpy finished(controller->searchSession(), &SearchSession::finished);
    QTest::keyClicks(search->field(), QStringLiteral("alpha"));
    EXPECT_TRUE(controller->list()->isSearching());
    EXPECT_FALSE(status->isHidden());
    ASSERT_TRUE(finished.wait(10000));
    const QString done = SearchStatusText::finished(
        explorer::SearchEngineKind::scan(explorer::ScanReason::spotlightUnavailable), SearchOutcome::completed(2));
    ASSERT_TRUE(waitUntil([&] { return status->text() == done; })) << status->text().toStdString();
    EXPECT_FALSE(status->isRunning());
    EXPECT_EQ(names(*controller->list()), (QStringList{QStringLiteral("alpha dois.txt"), QStringLiteral("alpha.txt")}));
    // The window's title stays the folder's while it searches in it.
    EXPECT_EQ(controller->currentFolder(), bench.root.path());

    // Escape in the field leaves the search: the folder comes back and the row goes.
    QTest::keyClick(search->field(), Qt::Key_Escape);
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    EXPECT_TRUE(status->isHidden());
    EXPECT_TRUE(search->field()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return names(*controller->list()) == folderNames; }));

    // Moving to another folder leaves a search too.
    controller->perform(CommandID::find);
    QTest::keyClicks(search->field(), QStringLiteral("beta"));
    ASSERT_TRUE(controller->list()->isSearching());
    controller->open(target, explorer::OpenTarget::sameWindow);
    ASSERT_TRUE(loaded(*controller, target));
    EXPECT_TRUE(status->isHidden());
    EXPECT_EQ(names(*controller->list()), QStringList{kFileName});
    // Nothing of the superseded search arrives afterwards.
    EXPECT_FALSE(finished.wait(600));
    EXPECT_FALSE(controller->list()->isSearching());
}

TEST_F(ExplorerWindowWiringTest, theStatusRowCancelsTheSearchAndKeepsItsHits)
{
    auto controller = bench.make(bench.root.path());
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    controller->perform(CommandID::find);
    QTest::keyClicks(controller->searchField()->field(), QStringLiteral("alpha"));
    // Until the session names its engine there is no Cancel to show; the row's request still stops the search.
    ASSERT_FALSE(controller->searchStatus()->cancelButton()->isVisibleTo(controller->searchStatus()));
    controller->searchStatus()->cancelButton()->click();
    EXPECT_EQ(controller->searchStatus()->text(),
              SearchStatusText::finished(explorer::SearchEngineKind::spotlight(), SearchOutcome::cancelled()));
    EXPECT_FALSE(controller->searchStatus()->isRunning());
    EXPECT_TRUE(controller->list()->isSearching());

    controller->searchStatus()->exitButton()->click();
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    EXPECT_TRUE(controller->searchStatus()->isHidden());
    EXPECT_FALSE(controller->searchField()->isExpanded());
}

TEST_F(ExplorerWindowWiringTest, theRibbonReachesTheListingAndItsCollapseIsAStoredSetting)
{
    ExplorerSettings settings;
    settings.commandSurface = explorer::CommandSurface::ribbon;
    auto controller = bench.make(bench.root.path(), ExplorerWindowMode::browse, settings);
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    auto* ribbon = qobject_cast<RibbonView*>(controller->commandSurface()->surface());
    ASSERT_NE(ribbon, nullptr);
    EXPECT_FALSE(ribbon->isCollapsed());
    EXPECT_EQ(controller->commandSurface()->accessoryHeight(), RibbonView::kExpandedHeight);

    // A command only the listing knows: with nothing selected, inverting selects every item.
    ASSERT_TRUE(controller->list()->selection().selected().empty());
    Q_EMIT ribbon->commandChosen(CommandID::invertSelection);
    EXPECT_EQ(qsizetype(controller->list()->selection().selected().size()), controller->list()->entries().size());

    // Presentation commands: the view is a stored setting, the sort and the filter are the listing's.
    Q_EMIT ribbon->commandChosen(CommandID::viewLargeIcons);
    EXPECT_EQ(controller->settings().defaultViewMode, explorer::ViewMode::largeIcons);
    EXPECT_EQ(controller->list()->viewMode(), explorer::ViewMode::largeIcons);
    Q_EMIT ribbon->commandChosen(CommandID::sortBySize);
    EXPECT_EQ(controller->list()->sort().field, explorer::SortField::size);
    Q_EMIT ribbon->commandChosen(CommandID::sortDescending);
    EXPECT_FALSE(controller->list()->sort().ascending);
    const bool hiddenShown = controller->list()->filter().showsHidden;
    Q_EMIT ribbon->commandChosen(CommandID::showHidden);
    EXPECT_NE(controller->list()->filter().showsHidden, hiddenShown);
    EXPECT_EQ(controller->settings().filter.showsHidden, !hiddenShown);

    QSignalSpy committed(controller.get(), &ExplorerWindowController::settingsCommitted);
    ribbon->collapseButton()->click();
    ASSERT_EQ(committed.count(), 1);
    EXPECT_TRUE(committed.front().front().value<ExplorerSettings>().ribbonCollapsed);
    EXPECT_TRUE(controller->settings().ribbonCollapsed);
    EXPECT_TRUE(ribbon->isCollapsed());
    EXPECT_EQ(controller->commandSurface()->accessoryHeight(), RibbonView::kCollapsedHeight);

    // Switching the setting exchanges the surface.
    settings = controller->settings();
    settings.commandSurface = explorer::CommandSurface::commandBar;
    controller->apply(settings);
    EXPECT_EQ(controller->commandSurface()->surface()->kind(), explorer::CommandSurface::commandBar);
}

TEST_F(ExplorerWindowWiringTest, theListingsRequestsMoveTheWindow)
{
    auto controller = bench.make(bench.root.path());
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    ListViewController* list = controller->list();
    const std::optional<qsizetype> folderRow = list->entryIndex(target);
    ASSERT_TRUE(folderRow);
    list->select(*folderRow, false);

    // A menu's open in a new tab: the listing asks, the window opens the tab beside itself.
    ASSERT_TRUE(controller->perform(CommandID::openNewTab));
    ASSERT_EQ(bench.factory.calls.size(), 1);
    EXPECT_EQ(bench.factory.calls.front().folder, target);
    EXPECT_EQ(bench.factory.calls.front().tabbedWith, controller->window());

    // Favorites asked by the listing are the window's, and the listing asks the window whether one is.
    ASSERT_TRUE(controller->perform(CommandID::addFavorite));
    EXPECT_TRUE(controller->treeModel()->indexOfFavorite(target).has_value());
    Q_EMIT list->removeFavoriteRequested(target);
    EXPECT_FALSE(controller->treeModel()->indexOfFavorite(target).has_value());

    // Keys for back and up: the listing asks, the window navigates.
    controller->open(target, explorer::OpenTarget::sameWindow);
    ASSERT_TRUE(loaded(*controller, target));
    Q_EMIT list->navigateRequested(explorer::ExplorerAction(explorer::ExplorerAction::Command::back));
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
    Q_EMIT list->navigateRequested(explorer::ExplorerAction(explorer::ExplorerAction::Command::forward));
    ASSERT_TRUE(loaded(*controller, target));
    Q_EMIT list->navigateRequested(explorer::ExplorerAction(explorer::ExplorerAction::Command::up));
    ASSERT_TRUE(loaded(*controller, bench.root.path()));
}

TEST_F(ExplorerWindowWiringTest, tabGroupsCarryTheExplorersOwnNames)
{
    auto controller = bench.make(bench.root.path());
    WindowTabGroup* group = controller->window()->tabGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->objectName(), QStringLiteral("explorerTabGroup"));
    EXPECT_EQ(group->tabBar()->objectName(), QStringLiteral("explorerTabBar"));
    EXPECT_EQ(group->tabBar()->accessibleName(), L::string(QStringLiteral("explorer.tab.bar")));
    // Another program's groups keep their own names.
    WindowTabGroup other(QStringLiteral("another.program"));
    EXPECT_EQ(other.objectName(), QStringLiteral("notesTabGroup"));
}

}  // namespace
}  // namespace qv::explorerapp::test
