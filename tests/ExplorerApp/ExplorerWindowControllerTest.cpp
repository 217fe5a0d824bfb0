#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>

#include "Common/LogCapture.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/OperationReport.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;
using explorer::ComputerLocation;
using explorer::ExplorerSettings;
using explorer::OpenTarget;

// A name with letters beyond ASCII and a line feed, as folders may have.
const QString kOddName = QStringLiteral("Pasta ção\nduas linhas");

class ExplorerWindowControllerTest : public ::testing::Test {
protected:
    ExplorerWindowBench bench;
};

// MARK: construction and window

TEST_F(ExplorerWindowControllerTest, pickerNeverJoinsTabsNorReachesThisComputerNorOwnsTheFrame)
{
    auto picker = bench.make(QStringLiteral("/"), ExplorerWindowMode::pickFolder, {}, true);
    ASSERT_TRUE(waitUntil([&] { return picker->list()->hasLoaded(); }));
    EXPECT_FALSE(picker->wantsTab());
    EXPECT_EQ(picker->window()->tabbingMode(), TabbedWindow::TabbingMode::disallowed);
    EXPECT_FALSE(picker->ownsFrame());
    EXPECT_FALSE(picker->tree()->allowsComputerLocation());
    QSignalSpy refreshed(picker.get(), &ExplorerWindowController::refreshed);
    picker->goUp();
    EXPECT_EQ(picker->currentFolder(), QStringLiteral("/"));
    EXPECT_EQ(refreshed.count(), 0);

    // A picker started at This computer starts at the root instead.
    auto second = bench.make(QString::fromLatin1(ComputerLocation::url), ExplorerWindowMode::pickFolder);
    EXPECT_EQ(second->currentFolder(), QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return second->list()->hasLoaded(); }));
}

TEST_F(ExplorerWindowControllerTest, secondBrowseWindowIsCascadedAndTheNextAfterTheFirstClosedOwnsTheFrame)
{
    auto first = bench.make(bench.folder(QStringLiteral("a")));
    {
        LogCapture offscreen;
        first->showWindow(false);
        for (const QString& message : offscreen.messages())
            EXPECT_TRUE(message.contains(QStringLiteral("This plugin does not support"))) << message.toStdString();
    }
    EXPECT_TRUE(first->ownsFrame());
    EXPECT_EQ(first->window()->frameAutosaveName(), ExplorerWindowController::frameName);

    auto second = bench.make(bench.folder(QStringLiteral("b")));
    EXPECT_FALSE(second->ownsFrame());
    EXPECT_TRUE(second->window()->frameAutosaveName().isEmpty());
    EXPECT_EQ(second->window()->frame().topLeft(), first->window()->frame().topLeft() + QPoint(24, 24));

    first->window()->closeWindow();
    auto third = bench.make(bench.folder(QStringLiteral("c")));
    EXPECT_TRUE(third->ownsFrame());
    EXPECT_FALSE(second->ownsFrame());
}

TEST_F(ExplorerWindowControllerTest, closingReportsOnceAfterTheClose)
{
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    QSignalSpy closed(controller.get(), &ExplorerWindowController::closed);
    controller->window()->closeWindow();
    EXPECT_EQ(closed.count(), 0);
    ASSERT_TRUE(closed.wait());
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ExplorerWindowControllerTest, computerNameFallsBackToHostNameThenToThisComputer)
{
    struct Case {
        std::optional<QString> pretty;
        QString host;
        QString expected;
    };
    const QString thisComputer = L::string(QStringLiteral("explorer.tree.thisComputer"));
    ASSERT_NE(thisComputer, QStringLiteral("explorer.tree.thisComputer"));
    for (const Case& c :
         {Case{QStringLiteral("Sala de estar"), QStringLiteral("host"), QStringLiteral("Sala de estar")},
          Case{QStringLiteral("  "), QStringLiteral("caixa.local"), QStringLiteral("caixa")},
          Case{std::nullopt, QStringLiteral("caixa"), QStringLiteral("caixa")},
          Case{std::nullopt, QStringLiteral(".local"), thisComputer}, Case{std::nullopt, QString(), thisComputer}})
        EXPECT_EQ(ExplorerWindowController::localMachineName(c.pretty, c.host), c.expected) << c.host.toStdString();
}

TEST_F(ExplorerWindowControllerTest, addToFavoritesBecomesRemoveForAFavorite)
{
    const QString folder = bench.folder(kOddName);
    auto controller = bench.make(folder);
    EXPECT_EQ(controller->favoriteCommand(), CommandID::addFavorite);
    ASSERT_TRUE(controller->perform(CommandID::addFavorite));
    EXPECT_TRUE(controller->treeModel()->indexOfFavorite(folder).has_value());
    EXPECT_EQ(controller->favoriteCommand(), CommandID::removeFavorite);
    // Chosen from the menu, which shows Remove for a favorite.
    controller->performCommand(CommandID::addFavorite);
    EXPECT_FALSE(controller->treeModel()->indexOfFavorite(folder).has_value());
}

TEST_F(ExplorerWindowControllerTest, favoritesChangingReloadsTheTreeRoots)
{
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    QSignalSpy reloaded(controller->tree(), &TreeViewController::rootsReloaded);
    controller->treeModel()->addFavorite(bench.folder(QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return reloaded.count() > 0; }));
    // The favorites write and the roots' reads finish before the folder goes.
    ASSERT_TRUE(waitUntil([&] {
        return controller->treeModel()->favoritesSettled().isFinished()
               && controller->treeModel()->roots().isFinished();
    }));
}

TEST_F(ExplorerWindowControllerTest, editActionsAreDisabledWhileAFieldEdits)
{
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    LogCapture offscreen;
    controller->showWindow(true);
    auto* field = new QLineEdit(controller->content());
    field->show();
    QApplication::setActiveWindow(controller->window()->tabGroup());
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    EXPECT_TRUE(controller->isTextEditing());
    for (const CommandID command : {CommandID::undo, CommandID::redo, CommandID::rename})
        EXPECT_FALSE(controller->validate(command));

    field->clearFocus();
    controller->list()->setFocus();
    EXPECT_FALSE(controller->isTextEditing());
}

// MARK: layout

TEST_F(ExplorerWindowControllerTest, collapsingTheTreeCommitsShowsTreeOffOnceAndApplyingWritesNothing)
{
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    controller->window()->tabGroup()->resize(980, 620);
    QSignalSpy committed(controller.get(), &ExplorerWindowController::settingsCommitted);
    ExplorerSettings hidden = controller->settings();
    hidden.showsTree = false;
    hidden.showsPreview = true;
    controller->apply(hidden);
    EXPECT_EQ(committed.count(), 0);
    EXPECT_FALSE(controller->isTreeShown());

    controller->apply(ExplorerSettings{});
    controller->setPaneShownByUser(true, false);
    ASSERT_EQ(committed.count(), 1);
    EXPECT_FALSE(committed.at(0).at(0).value<ExplorerSettings>().showsTree);
    controller->setPaneShownByUser(true, false);
    EXPECT_EQ(committed.count(), 1);
    EXPECT_TRUE(bench.split.has_value());
}

TEST_F(ExplorerWindowControllerTest, withTheStatusBarHiddenTheSplitViewReachesTheBottom)
{
    ExplorerSettings settings;
    settings.showsStatusBar = false;
    auto controller = bench.make(bench.folder(QStringLiteral("a")), ExplorerWindowMode::browse, settings);
    QWidget* content = controller->content();
    content->resize(980, 620);
    content->layout()->activate();
    EXPECT_FALSE(controller->isStatusBarShown());
    EXPECT_EQ(controller->splitter()->geometry().bottom(), content->rect().bottom());

    settings.showsStatusBar = true;
    controller->apply(settings);
    content->layout()->activate();
    EXPECT_LT(controller->splitter()->geometry().bottom(), content->rect().bottom());
}

TEST_F(ExplorerWindowControllerTest, previewPaneIsNeverWiderThanHalfTheWindow)
{
    ExplorerSettings settings;
    settings.showsPreview = true;
    auto controller = bench.make(bench.folder(QStringLiteral("a")), ExplorerWindowMode::browse, settings);
    QWidget* group = controller->window()->tabGroup();
    LogCapture offscreen;
    controller->showWindow(false);
    for (const int width : {700, 1200, 2000}) {
        group->resize(width, 600);
        QCoreApplication::processEvents();
        // The user drags the preview's divider as far as it goes.
        controller->splitter()->setSizes({0, 1, width});
        EXPECT_LE(controller->preview()->width(), width / 2) << width;
        EXPECT_GT(controller->preview()->width(), 0) << width;
    }
}

// MARK: navigation

TEST_F(ExplorerWindowControllerTest, backAndForwardWithEmptyHistoryDoNothing)
{
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    QSignalSpy refreshed(controller.get(), &ExplorerWindowController::refreshed);
    controller->goBack();
    controller->goForward();
    EXPECT_EQ(refreshed.count(), 0);

    controller->open(bench.folder(QStringLiteral("b")), OpenTarget::sameWindow);
    controller->goBack();
    EXPECT_EQ(controller->currentFolder(), bench.path(QStringLiteral("a")));
    controller->goForward();
    EXPECT_EQ(controller->currentFolder(), bench.path(QStringLiteral("b")));
    EXPECT_EQ(refreshed.count(), 3);
}

// Back, Up and Forward into a folder that holds the one just left select that folder (or the one on the way to it)
// once listed; a move to a folder that does not hold it selects nothing.
TEST_F(ExplorerWindowControllerTest, backUpAndForwardSelectTheFolderTheyCameFrom)
{
    const QString a = bench.folder(QStringLiteral("a"));
    const QString odd = bench.folder(QStringLiteral("a/") + kOddName);
    const QString inner = bench.folder(QStringLiteral("a/") + kOddName + QStringLiteral("/dentro ç"));
    const QString other = bench.folder(QStringLiteral("b"));
    auto controller = bench.make(a);
    const auto arrivesSelecting = [&](const QString& folder, const QStringList& selected) {
        return waitUntil([&] {
            return controller->currentFolder() == folder && controller->list()->hasLoaded()
                   && controller->list()->selectedPaths() == selected;
        });
    };
    controller->open(odd, OpenTarget::sameWindow);
    controller->open(inner, OpenTarget::sameWindow);
    controller->goBack();
    EXPECT_TRUE(arrivesSelecting(odd, {inner})) << "back one level";
    controller->goBack();
    EXPECT_TRUE(arrivesSelecting(a, {odd})) << "back another";
    controller->goForward();
    ASSERT_TRUE(arrivesSelecting(odd, {})) << "forward, down: nothing held the folder left";
    controller->goForward();
    ASSERT_TRUE(arrivesSelecting(inner, {}));
    controller->goUp();
    EXPECT_TRUE(arrivesSelecting(odd, {inner})) << "up";
    controller->goUp();
    EXPECT_TRUE(arrivesSelecting(a, {odd})) << "up again";
    controller->open(other, OpenTarget::sameWindow);
    controller->goBack();
    EXPECT_TRUE(arrivesSelecting(a, {})) << "back from a folder elsewhere";
    // Back across two levels at once (the path bar went deep): the folder on the way is selected.
    controller->open(inner, OpenTarget::sameWindow);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
    controller->goBack();
    EXPECT_TRUE(arrivesSelecting(a, {odd})) << "back two levels";
}

TEST_F(ExplorerWindowControllerTest, upFromTheRootLeadsToThisComputerInABrowseWindow)
{
    auto controller = bench.make(QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
    controller->goUp();
    EXPECT_TRUE(ComputerLocation::isComputer(controller->currentFolder()));
    EXPECT_EQ(controller->title(), QStringLiteral("Box"));
    EXPECT_FALSE(controller->list()->isVisibleTo(controller->content()));
}

TEST_F(ExplorerWindowControllerTest, openTargetsGoToTheFactoryExceptInAPicker)
{
    const QString target = bench.folder(QStringLiteral("b"));
    auto browse = bench.make(bench.folder(QStringLiteral("a")));
    browse->open(target, OpenTarget::newTab);
    browse->open(target, OpenTarget::newWindow);
    ASSERT_EQ(bench.factory.calls.size(), 2);
    EXPECT_EQ(bench.factory.calls[0].tabbedWith, browse->window());
    EXPECT_EQ(bench.factory.calls[1].tabbedWith, nullptr);
    EXPECT_EQ(browse->currentFolder(), bench.path(QStringLiteral("a")));

    auto picker = bench.make(bench.folder(QStringLiteral("a")), ExplorerWindowMode::pickFolder);
    picker->open(target, OpenTarget::newTab);
    EXPECT_EQ(picker->currentFolder(), target);
    EXPECT_EQ(bench.factory.calls.size(), 2);
}

TEST_F(ExplorerWindowControllerTest, titlesOfBrowseAndPickerWindows)
{
    const QString folder = bench.folder(kOddName);
    // On one line, as the path bar shows it: the line feed as its picture.
    const QString shown = QStringLiteral("Pasta ção\u240Aduas linhas");
    auto browse = bench.make(folder);
    EXPECT_EQ(browse->title(), shown);
    EXPECT_EQ(browse->window()->title(), shown);
    auto picker = bench.make(folder, ExplorerWindowMode::pickFolder);
    EXPECT_EQ(picker->title(), L::string(QStringLiteral("explorer.pickFolder.windowTitle"))
                                   .arg(L::string(QStringLiteral("explorer.pickFolder.title.startFolder")), shown));
}

TEST_F(ExplorerWindowControllerTest, linkToAFileOpensItAndRecordsItAsRecent)
{
    const QString file = bench.file(QStringLiteral("notes ç.txt"));
    ASSERT_TRUE(QFile::link(file, bench.path(QStringLiteral("link"))));
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    auto entry = bench.fs->entry(bench.path(QStringLiteral("link")), {});
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->isSymbolicLink);
    controller->openItem(*entry);
    EXPECT_EQ(bench.openedFiles, QStringList{file});
    EXPECT_TRUE(bench.recents->files().contains(file));
}

// A file no program opened (none is installed for it, or it did not start) is not recorded as recent, nor told as
// opened.
TEST_F(ExplorerWindowControllerTest, aFileThatDidNotOpenIsNoRecentFile)
{
    const QString file = bench.file(QStringLiteral("caf\u00e9 \u2014 nota.txt"));
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    QSignalSpy opened(controller.get(), &ExplorerWindowController::fileOpened);
    bench.opens = false;
    auto entry = bench.fs->entry(file, {});
    ASSERT_TRUE(entry);
    controller->openItem(*entry);
    EXPECT_FALSE(bench.recents->files().contains(file));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ExplorerWindowControllerTest, linkToAFolderFollowsTheOpenTarget)
{
    const QString folder = bench.folder(QStringLiteral("dest"));
    ASSERT_TRUE(QFile::link(folder, bench.path(QStringLiteral("folder link"))));
    ExplorerSettings settings;
    settings.openTarget = OpenTarget::newTab;
    auto controller = bench.make(bench.folder(QStringLiteral("a")), ExplorerWindowMode::browse, settings);
    auto entry = bench.fs->entry(bench.path(QStringLiteral("folder link")), {});
    ASSERT_TRUE(entry);
    controller->openItem(*entry);
    ASSERT_EQ(bench.factory.calls.size(), 1);
    EXPECT_EQ(bench.factory.calls[0].folder, folder);
    EXPECT_TRUE(bench.openedFiles.isEmpty());
}

TEST_F(ExplorerWindowControllerTest, brokenLinkInTheTrashIsDeletedForGoodAfterConfirmation)
{
    const QString trashed = bench.path(QStringLiteral("Trash/files/gone"));
    bench.folder(QStringLiteral("Trash/files"));
    ASSERT_TRUE(QFile::link(bench.path(QStringLiteral("nowhere")), trashed));
    bench.dialogs->onBrokenShortcut = [](QString) -> QCoro::Task<bool> { co_return true; };
    bench.dialogs->onConfirmDelete = [](qsizetype) -> QCoro::Task<bool> { co_return true; };
    auto controller = bench.make(bench.path(QStringLiteral("Trash/files")));
    auto entry = bench.fs->entry(trashed, {});
    ASSERT_TRUE(entry);
    controller->openItem(*entry);
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo(trashed).isSymLink(); }));
    EXPECT_TRUE(bench.openedFiles.isEmpty());
}

TEST_F(ExplorerWindowControllerTest, brokenLinkOutsideTheTrashStaysWhenDeclined)
{
    const QString link = bench.path(QStringLiteral("broken"));
    ASSERT_TRUE(QFile::link(bench.path(QStringLiteral("nowhere")), link));
    bool asked = false;
    bench.dialogs->onBrokenShortcut = [&asked](QString) -> QCoro::Task<bool> {
        asked = true;
        co_return false;
    };
    auto controller = bench.make(bench.root.path());
    auto entry = bench.fs->entry(link, {});
    ASSERT_TRUE(entry);
    controller->openItem(*entry);
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// MARK: wiring

TEST_F(ExplorerWindowControllerTest, skippedItemsWithoutFailuresShowTheNote)
{
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    QSignalSpy notes(controller.get(), &ExplorerWindowController::statusNoteShown);
    explorer::OperationReport report;
    for (int i = 0; i < 2; ++i) {
        explorer::ItemOutcome skipped;
        skipped.source = bench.path(QStringLiteral("a/%1").arg(i));
        skipped.wasSkipped = true;
        report.outcomes.append(skipped);
    }
    Q_EMIT controller->runner()->finished(report);
    ASSERT_EQ(notes.count(), 1);
    EXPECT_EQ(notes.at(0).at(0).toString(), L::string(QStringLiteral("explorer.report.skipped")).arg(2));
    EXPECT_EQ(controller->statusBar()->note(), notes.at(0).at(0).toString());

    explorer::ItemOutcome failed;
    failed.source = bench.path(QStringLiteral("a/x"));
    failed.error = explorer::OperationError::permissionDenied;
    report.outcomes = {report.outcomes.front(), failed};
    Q_EMIT controller->runner()->finished(report);
    EXPECT_EQ(notes.count(), 1);
}

TEST_F(ExplorerWindowControllerTest, aMoveRefreshesBothFoldersInTheTree)
{
    auto controller = bench.make(bench.folder(QStringLiteral("from")));
    bench.folder(QStringLiteral("to"));
    QSignalSpy refreshed(controller->tree(), &TreeViewController::foldersRefreshed);
    explorer::OperationReport report;
    explorer::ItemOutcome moved;
    moved.source = bench.path(QStringLiteral("from/x"));
    moved.destination = bench.path(QStringLiteral("to/x"));
    report.outcomes.append(moved);
    Q_EMIT controller->runner()->finished(report);
    ASSERT_TRUE(waitUntil([&] { return refreshed.count() > 0; }));
}

TEST_F(ExplorerWindowControllerTest, hiddenFilesFilterReachesTheTreeAndIsStoredOnce)
{
    auto controller = bench.make(bench.folder(QStringLiteral("a")));
    QSignalSpy committed(controller.get(), &ExplorerWindowController::settingsCommitted);
    explorer::ListingFilter filter = controller->settings().filter;
    filter.showsHidden = !filter.showsHidden;
    Q_EMIT controller->list()->filterChanged(filter);
    EXPECT_EQ(controller->tree()->filter(), filter);
    ASSERT_EQ(committed.count(), 1);
    Q_EMIT controller->list()->filterChanged(filter);
    EXPECT_EQ(committed.count(), 1);
}

TEST_F(ExplorerWindowControllerTest, pickerGetsNoRunnerAndHidesRename)
{
    auto picker = bench.make(bench.folder(QStringLiteral("a")), ExplorerWindowMode::pickFolder);
    EXPECT_FALSE(picker->validate(CommandID::paste));
    EXPECT_FALSE(picker->validate(CommandID::rename));
    EXPECT_NE(picker->pickFolderBar(), nullptr);
    auto browse = bench.make(bench.folder(QStringLiteral("a")));
    EXPECT_EQ(browse->pickFolderBar(), nullptr);
}

TEST_F(ExplorerWindowControllerTest, aNewPhoneUpdatesTheTitle)
{
    const QString mount = bench.folder(QStringLiteral("phones/serial"));
    auto controller = bench.make(mount);
    EXPECT_EQ(controller->title(), QStringLiteral("serial"));
    ConnectedPhone phone;
    phone.id = QStringLiteral("serial");
    phone.name = QStringLiteral("Telefone da Ana");
    phone.url = QUrl::fromLocalFile(mount);
    QSignalSpy titles(controller.get(), &ExplorerWindowController::titleChanged);
    Q_EMIT controller->treeModel()->connectedPhonesChanged({phone});
    EXPECT_EQ(controller->title(), phone.name);
    EXPECT_EQ(titles.count(), 1);
    ASSERT_EQ(controller->phoneRoots().size(), 1);
}

TEST_F(ExplorerWindowControllerTest, selectionReachesThePreviewPane)
{
    ExplorerSettings settings;
    settings.showsPreview = true;
    const QString folder = bench.folder(QStringLiteral("a"));
    bench.file(QStringLiteral("a/one.txt"));
    auto controller = bench.make(folder, ExplorerWindowMode::browse, settings);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->entries().size() == 1; }));
    controller->list()->select(0, false);
    ASSERT_TRUE(waitUntil([&] {
        return controller->preview()->shownEntry()
               && controller->preview()->shownEntry()->id == bench.path(QStringLiteral("a/one.txt"));
    }));
}

}  // namespace
}  // namespace qv::explorerapp::test
