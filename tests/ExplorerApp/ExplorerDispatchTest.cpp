// The window's one command dispatcher and its command context: pickers, favorites, the command folder, zoom, trash,
// phones, closing, settings written member by member, writability checked off the window's thread.
#include <atomic>
#include <mutex>

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "Common/PrivateBus.h"
#include "Common/PrivateFolders.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerApp/SettingsMemberWrite.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/UndoStack.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;
using explorer::ExplorerSettings;
using explorer::ViewMode;

const QString kDispatchOddName = QStringLiteral("Pasta ção\nduas");

/// The disk, with a trash of the bench's own (the user's is never touched) and writability answers held until
/// released, per folder.
class BenchFileSystem final : public explorer::DiskFileSystem {
public:
    QString trashFolder;
    mutable std::mutex mutex;
    mutable QStringList trashed;
    mutable QStringList removed;
    QHash<QString, bool> answers;
    QSet<QString> held;
    mutable std::atomic<int> answered{0};

    Expected<QString, explorer::ChangeFailure> trashItem(const QString& path, std::stop_token) const override
    {
        const QString to = trashFolder + u'/' + QFileInfo(path).fileName();
        if (!QFile::rename(path, to))
            return Unexpected(explorer::ChangeFailure{});
        std::lock_guard lock(mutex);
        trashed.append(path);
        return to;
    }
    Expected<void, explorer::OperationError> removeItem(const QString& path, std::stop_token stop) const override
    {
        {
            std::lock_guard lock(mutex);
            removed.append(path);
        }
        return DiskFileSystem::removeItem(path, stop);
    }
    bool isWritable(const QString& folder, std::stop_token stop) const override
    {
        while (true) {
            {
                std::lock_guard lock(mutex);
                if (!held.contains(folder))
                    break;
            }
            if (stop.stop_requested())
                break;
            QThread::msleep(2);
        }
        const bool answer = answers.value(folder, DiskFileSystem::isWritable(folder, stop));
        ++answered;
        return answer;
    }
    void hold(const QString& folder)
    {
        std::lock_guard lock(mutex);
        held.insert(folder);
    }
    void release(const QString& folder)
    {
        std::lock_guard lock(mutex);
        held.remove(folder);
    }
};

class ExplorerDispatchTest : public ::testing::Test {
protected:
    ExplorerWindowBench bench;
    std::shared_ptr<BenchFileSystem> fs = std::make_shared<BenchFileSystem>();
    std::unique_ptr<PreferenceWriter> writer = std::make_unique<PreferenceWriter>(bench.preferences);

    ExplorerDispatchTest() { fs->trashFolder = bench.folder(QStringLiteral("Trash/files")); }

    std::unique_ptr<ExplorerWindowController>
    make(const QString& start, ExplorerWindowMode mode = ExplorerWindowMode::browse, ExplorerSettings settings = {})
    {
        ExplorerWindowController::Services services = bench.services();
        services.fs = fs;
        services.settingsWriter = writer.get();
        auto controller = std::make_unique<ExplorerWindowController>(services, start, settings, false, mode);
        controller->setFactory(&bench.factory);
        EXPECT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
        return controller;
    }
    static void select(ExplorerWindowController& controller, const QStringList& paths)
    {
        controller.list()->clearSelection();
        for (const QString& path : paths) {
            const auto index = controller.list()->entryIndex(path);
            ASSERT_TRUE(index) << qPrintable(path);
            controller.list()->toggleCheckbox(*index);
        }
        controller.updateCommandContext();
    }
    std::optional<QJsonObject> stored()
    {
        if (!waitUntil([&] { return writer->pendingCount() == 0; }))
            return std::nullopt;
        const auto bytes = bench.preferences->data(ExplorerSettings::key()).result();
        if (!bytes)
            return std::nullopt;
        return QJsonDocument::fromJson(*bytes).object();
    }
};

// MARK: dispatch

TEST_F(ExplorerDispatchTest, aPickerRefusesWhatChangesFilesOrOpensWindowsAndRunsTheRest)
{
    const QString file = bench.file(QStringLiteral("start/") + kDispatchOddName);
    bench.folder(QStringLiteral("start/inner"));
    auto picker = make(bench.path(QStringLiteral("start")), ExplorerWindowMode::pickFolder);
    select(*picker, {file});
    for (const CommandID command :
         {CommandID::cut, CommandID::paste, CommandID::delete_, CommandID::rename, CommandID::newFolder,
          CommandID::moveTo, CommandID::copyTo, CommandID::undo, CommandID::emptyTrash, CommandID::newWindow})
        EXPECT_FALSE(picker->perform(command)) << qPrintable(rawString(command));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(picker->list()->clipboard().isEmpty());
    EXPECT_TRUE(bench.factory.calls.isEmpty());
    EXPECT_EQ(QDir(bench.path(QStringLiteral("start"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);

    EXPECT_TRUE(picker->perform(CommandID::copy));
    EXPECT_EQ(picker->list()->clipboard().urls(), QStringList{file});
    EXPECT_TRUE(picker->perform(CommandID::sortBySize));
    EXPECT_EQ(picker->list()->sort().field, explorer::SortField::size);
    EXPECT_TRUE(picker->perform(CommandID::refresh));
    EXPECT_TRUE(picker->perform(CommandID::find));
    EXPECT_TRUE(picker->perform(CommandID::up));
    EXPECT_EQ(picker->currentFolder(), bench.root.path());
    EXPECT_TRUE(picker->perform(CommandID::back));
    EXPECT_EQ(picker->currentFolder(), bench.path(QStringLiteral("start")));
}

TEST_F(ExplorerDispatchTest, addToFavoritesFromAMenuRemovesAFavoriteButASurfacePassesItOn)
{
    const QString shown = bench.folder(QStringLiteral("shown"));
    auto controller = make(shown);
    controller->treeModel()->addFavorite(shown);
    ASSERT_TRUE(controller->treeModel()->indexOfFavorite(shown));

    // From a command surface the command is passed on unchanged: the favorite stays.
    Q_EMIT controller->commandSurface()->commandChosen(CommandID::addFavorite);
    EXPECT_TRUE(controller->treeModel()->indexOfFavorite(shown));

    // From a menu it does what the menu showed for a favorite: Remove.
    controller->updateCommandContext();
    ASSERT_TRUE(controller->commandContext()->isFavorite);
    controller->performCommand(CommandID::addFavorite);
    EXPECT_FALSE(controller->treeModel()->indexOfFavorite(shown));
    controller->performCommand(CommandID::addFavorite);
    EXPECT_TRUE(controller->treeModel()->indexOfFavorite(shown));
}

TEST_F(ExplorerDispatchTest, favoritesAndTemplatesActOnTheOneSelectedFolderElseOnTheShownFolder)
{
    const QString shown = bench.folder(QStringLiteral("shown"));
    const QString folder = bench.folder(QStringLiteral("shown/") + kDispatchOddName);
    const QString other = bench.folder(QStringLiteral("shown/other"));
    const QString file = bench.file(QStringLiteral("shown/file.txt"));
    auto controller = make(shown);
    QSignalSpy templates(controller.get(), &ExplorerWindowController::folderTemplateRequested);

    struct Case {
        QStringList selected;
        QString expected;
    };
    for (const Case& c : {Case{{folder}, folder}, Case{{folder, other}, shown}, Case{{file}, shown}, Case{{}, shown}}) {
        select(*controller, c.selected);
        EXPECT_EQ(controller->commandFolder(), c.expected);
        controller->perform(CommandID::optimizeFolderForMusic);
        ASSERT_EQ(templates.count(), 1);
        EXPECT_EQ(templates.takeFirst().at(1).toString(), c.expected);
        controller->perform(CommandID::addFavorite);
        EXPECT_TRUE(controller->treeModel()->indexOfFavorite(c.expected));
        controller->perform(CommandID::removeFavorite);
        EXPECT_FALSE(controller->treeModel()->indexOfFavorite(c.expected));
    }
}

TEST_F(ExplorerDispatchTest, zoomingPastTheEndsOfTheScaleLeavesTheViewMode)
{
    auto controller = make(bench.folder(QStringLiteral("zoom")));
    struct Case {
        CommandID view;
        CommandID zoom;
        ViewMode expected;
    };
    for (const Case& c : {Case{CommandID::viewExtraLargeIcons, CommandID::zoomIn, ViewMode::extraLargeIcons},
                          Case{CommandID::viewContent, CommandID::zoomOut, ViewMode::content},
                          Case{CommandID::viewDetails, CommandID::zoomIn, ViewMode::list},
                          Case{CommandID::viewDetails, CommandID::zoomOut, ViewMode::tiles}}) {
        controller->perform(c.view);
        controller->perform(c.zoom);
        EXPECT_EQ(controller->list()->viewMode(), c.expected) << qPrintable(rawString(c.zoom));
    }
}

TEST_F(ExplorerDispatchTest, refreshInsideAPhonePostsTheCatalogueRefreshOnTheBus)
{
    QString problem;
    ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
    auto center = BusNotificationCenter::session();
    int posted = 0;
    auto observation = PhoneCatalogRefresh::observe(*center, qApp, [&] { ++posted; });
    ASSERT_TRUE(center->sync());

    ExplorerWindowController::Services services = bench.services();
    services.notifications = center;
    const QString plain = bench.folder(QStringLiteral("plain"));
    const QString phone = bench.folder(QStringLiteral("run/quorvelle/phones/Quorvelle-Pixel/Interno"));
    ExplorerWindowController controller(services, plain, {}, false, ExplorerWindowMode::browse);
    ASSERT_TRUE(waitUntil([&] { return controller.list()->hasLoaded(); }));
    controller.perform(CommandID::refresh);
    controller.open(phone, explorer::OpenTarget::sameWindow);
    controller.perform(CommandID::refresh);
    ASSERT_TRUE(waitUntil([&] { return posted >= 1; }));
    // The refresh elsewhere, sent first, would have arrived first.
    ASSERT_TRUE(center->sync());
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);
}

TEST_F(ExplorerDispatchTest, emptyTrashEmptiesTheVolumeTrashShownNotTheUsers)
{
    const QString userItem = bench.file(QStringLiteral("Trash/files/mine"));
    const QString volumeTrash = bench.folder(QStringLiteral("volume/.Trash-1000/files"));
    const QString volumeItem = bench.file(QStringLiteral("volume/.Trash-1000/files/") + kDispatchOddName);
    const QString inside = bench.folder(QStringLiteral("volume/.Trash-1000/files/kept"));
    bench.dialogs->onConfirmDelete = [](qsizetype) -> QCoro::Task<bool> { co_return true; };

    auto controller = make(volumeTrash);
    EXPECT_EQ(controller->trashToEmpty(), volumeTrash);
    controller->perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(volumeItem) && !QFileInfo::exists(inside); }));
    EXPECT_TRUE(QFileInfo::exists(userItem));

    // Outside every trash the user's is emptied; a user's own folder named ".Trash" is no trash.
    auto own = make(bench.folder(QStringLiteral(".Trash/sub")));
    EXPECT_EQ(own->trashToEmpty(), bench.path(QStringLiteral("Trash/files")));
}

TEST_F(ExplorerDispatchTest, closeWindowClosesEveryTabAndCloseTabOnlyTheCurrentOne)
{
    const QString folder = bench.folder(QStringLiteral("tabs"));
    auto first = make(folder);
    auto second = make(folder);
    auto third = make(folder);
    first->window()->addTabbedWindow(second->window(), TabbedWindow::Ordering::above);
    first->window()->addTabbedWindow(third->window(), TabbedWindow::Ordering::above);
    ASSERT_EQ(first->window()->tabGroup()->windows().size(), 3);
    QSignalSpy firstClosed(first.get(), &ExplorerWindowController::closed);
    QSignalSpy secondClosed(second.get(), &ExplorerWindowController::closed);
    QSignalSpy thirdClosed(third.get(), &ExplorerWindowController::closed);

    third->perform(CommandID::closeTab);
    ASSERT_TRUE(thirdClosed.wait(5000));
    EXPECT_EQ(firstClosed.count(), 0);
    EXPECT_EQ(secondClosed.count(), 0);
    ASSERT_EQ(first->window()->tabGroup()->windows().size(), 2);

    second->perform(CommandID::closeWindow);
    ASSERT_TRUE(waitUntil([&] { return firstClosed.count() == 1 && secondClosed.count() == 1; }));
}

TEST_F(ExplorerDispatchTest, showHiddenChangesTheFilterAndShowStatusBarWritesTheSettingsAndThePanes)
{
    auto controller = make(bench.folder(QStringLiteral("filter")));
    QSignalSpy committed(controller.get(), &ExplorerWindowController::settingsCommitted);

    controller->perform(CommandID::showHidden);
    EXPECT_TRUE(controller->list()->filter().showsHidden);
    // The listing reports its new filter; the window's wiring stores it once.
    EXPECT_EQ(committed.count(), 1);

    ASSERT_TRUE(controller->isStatusBarShown());
    controller->perform(CommandID::showStatusBar);
    EXPECT_FALSE(controller->isStatusBarShown());
    EXPECT_EQ(committed.count(), 2);
    const auto record = stored();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->value(QStringLiteral("showsStatusBar")).toBool(true));
    EXPECT_TRUE(record->value(QStringLiteral("filter")).toObject().value(QStringLiteral("showsHidden")).toBool());
}

// MARK: context

TEST_F(ExplorerDispatchTest, undoAndRedoAreOffWhileRenamingButKeepTheirTitlesAndATreeRenameCounts)
{
    const QString shown = bench.folder(QStringLiteral("names"));
    const QString item = bench.file(QStringLiteral("names/") + kDispatchOddName);
    auto controller = make(shown);
    controller->runner()->rename(item, QStringLiteral("renomeado"));
    ASSERT_TRUE(waitUntil([&] { return controller->commandContext() && controller->commandContext()->canUndo; }));
    const std::optional<QString> label = controller->commandContext()->undoLabelKey;
    ASSERT_TRUE(label);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->entryIndex(shown + u"/renomeado").has_value(); }));

    controller->list()->beginRename(*controller->list()->entryIndex(shown + u"/renomeado"));
    ASSERT_TRUE(controller->list()->isRenaming());
    EXPECT_FALSE(controller->commandContext()->canUndo);
    EXPECT_TRUE(controller->commandContext()->isRenaming);
    EXPECT_EQ(controller->commandContext()->undoLabelKey, label);
    QTest::keyClick(controller->list()->renameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return controller->commandContext()->canUndo; }));
    EXPECT_FALSE(controller->commandContext()->isRenaming);

    // The row can be renamed once the tree shows it.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& node : controller->tree()->nodesAt(shown) + controller->tree()->roots())
                controller->tree()->beginRename(node);
            return controller->tree()->isRenaming();
        },
        std::chrono::seconds(10)));
    EXPECT_FALSE(controller->list()->isRenaming());
    EXPECT_TRUE(controller->commandContext()->isRenaming);
    QTest::keyClick(controller->tree()->renamingField(), Qt::Key_Escape);
    ASSERT_FALSE(controller->tree()->isRenaming());
    EXPECT_FALSE(controller->commandContext()->isRenaming);
}

TEST_F(ExplorerDispatchTest, phoneRootsAndReadOnlyPhonesAreNotWritable)
{
    const QString mount = bench.folder(QStringLiteral("phones/serial"));
    const QString storage = bench.folder(QStringLiteral("phones/serial/Interno/DCIM"));
    const QString other = bench.folder(QStringLiteral("phones/other/Interno"));
    auto controller = make(bench.folder(QStringLiteral("plain")));
    ASSERT_TRUE(waitUntil([&] { return fs->answered >= 1; }));
    ConnectedPhone phone;
    phone.id = QStringLiteral("serial");
    phone.name = QStringLiteral("Ana");
    phone.url = QUrl::fromLocalFile(mount);
    ConnectedPhone readOnly = phone;
    readOnly.id = QStringLiteral("other");
    readOnly.url = QUrl::fromLocalFile(bench.path(QStringLiteral("phones/other")));
    readOnly.isReadOnly = true;
    Q_EMIT controller->treeModel()->connectedPhonesChanged({phone, readOnly});

    struct Case {
        QString folder;
        bool writable;
    };
    for (const Case& c : {Case{mount, false}, Case{storage, true}, Case{other, false}, Case{bench.root.path(), true}}) {
        QSignalSpy answered(controller.get(), &ExplorerWindowController::writabilityAnswered);
        controller->open(c.folder, explorer::OpenTarget::sameWindow);
        ASSERT_TRUE(answered.wait(10'000) || answered.count() > 0);
        EXPECT_EQ(answered.last().at(0).toString(), c.folder);
        EXPECT_EQ(controller->isFolderWritable(), c.writable) << qPrintable(c.folder);
        EXPECT_EQ(controller->commandContext()->isFolderWritable, c.writable);
    }
    // This computer takes nothing, without asking the disk.
    controller->open(QString::fromLatin1(explorer::ComputerLocation::url), explorer::OpenTarget::sameWindow);
    EXPECT_FALSE(controller->isFolderWritable());
}

TEST_F(ExplorerDispatchTest, aLateWritabilityAnswerIsDropped)
{
    const QString slow = bench.folder(QStringLiteral("slow"));
    const QString fast = bench.folder(QStringLiteral("fast"));
    fs->answers.insert(slow, true);
    fs->answers.insert(fast, false);
    fs->hold(slow);
    ExplorerWindowController::Services services = bench.services();
    services.fs = fs;
    ExplorerWindowController controller(services, slow, {}, false, ExplorerWindowMode::browse);
    QSignalSpy answered(&controller, &ExplorerWindowController::writabilityAnswered);
    controller.open(fast, explorer::OpenTarget::sameWindow);
    ASSERT_TRUE(answered.wait(10'000));
    EXPECT_FALSE(controller.isFolderWritable());

    // The held check of the folder left answers only now: nobody takes it.
    fs->release(slow);
    ioThreadPool().waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(answered.count(), 1);
    EXPECT_FALSE(controller.isFolderWritable());
    EXPECT_FALSE(controller.commandContext()->isFolderWritable);
}

TEST_F(ExplorerDispatchTest, wheelAndPinchZoomAddUpPerGestureThroughTheWindow)
{
    auto controller = make(bench.folder(QStringLiteral("wheel")));
    auto* list = controller->list();
    const auto reset = [&] { controller->perform(CommandID::viewDetails); };
    struct Case {
        const char* what;
        QList<double> scroll;
        QList<double> pinch;
        ViewMode expected;
    };
    const QList<Case> cases{
        {"alternating signs below the step", {20, -20, 20, -20, 29, -29}, {}, ViewMode::details},
        {"ninety points by ten", {10, 10, 10, 10, 10, 10, 10, 10, 10}, {}, ViewMode::mediumIcons},
        {"ninety points at once", {90}, {}, ViewMode::list},
        {"downwards", {-30}, {}, ViewMode::tiles},
        {"a zero delta", {0, 0}, {}, ViewMode::details},
        {"a pinch", {}, {0.1, 0.1, 0.1}, ViewMode::list},
        {"a pinch that turns", {}, {0.2, -0.2, -0.1}, ViewMode::tiles},
    };
    for (const Case& c : cases) {
        reset();
        for (const double delta : c.scroll)
            Q_EMIT list->zoomScrollRequested(delta);
        for (const double delta : c.pinch)
            Q_EMIT list->zoomMagnifyRequested(delta);
        EXPECT_EQ(list->viewMode(), c.expected) << c.what;
        // What is left of a gesture is spent in the other direction before the next case.
        Q_EMIT list->zoomScrollRequested(c.scroll.isEmpty() || c.scroll.last() < 0 ? 0.001 : -0.001);
        Q_EMIT list->zoomMagnifyRequested(c.pinch.isEmpty() || c.pinch.last() < 0 ? 0.0001 : -0.0001);
    }
}

TEST_F(ExplorerDispatchTest, anEqualContextIsNotSentAgain)
{
    const QString shown = bench.folder(QStringLiteral("same"));
    const QString file = bench.file(QStringLiteral("same/a"));
    auto controller = make(shown);
    ASSERT_TRUE(waitUntil([&] { return fs->answered >= 1; }));
    QSignalSpy pushed(controller.get(), &ExplorerWindowController::commandContextChanged);
    controller->updateCommandContext();
    controller->updateCommandContext();
    EXPECT_EQ(pushed.count(), 0);
    select(*controller, {file});
    EXPECT_EQ(pushed.count(), 1);
    EXPECT_EQ(controller->commandSurface()->context(), controller->commandContext());
}

TEST_F(ExplorerDispatchTest, aSelectedFavoriteFolderIsAFavoriteWhereTheShownFolderIsNot)
{
    const QString shown = bench.folder(QStringLiteral("parent"));
    const QString favorite = bench.folder(QStringLiteral("parent/") + kDispatchOddName);
    auto controller = make(shown);
    controller->treeModel()->addFavorite(favorite);
    controller->updateCommandContext();
    EXPECT_FALSE(controller->commandContext()->isFavorite);
    select(*controller, {favorite});
    EXPECT_TRUE(controller->commandContext()->isFavorite);
    EXPECT_TRUE(controller->validate(CommandID::addFavorite));
}

// MARK: trash named by users

TEST_F(ExplorerDispatchTest, inAUserFolderNamedTrashMoveToTrashMovesToTheTrashAndRecentsAreRecorded)
{
    const QString own = bench.folder(QStringLiteral(".Trash"));
    const QString item = bench.file(QStringLiteral(".Trash/") + kDispatchOddName);
    auto controller = make(own);
    EXPECT_TRUE(bench.recents->folders().contains(own));
    select(*controller, {item});
    controller->perform(CommandID::delete_);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(fs->mutex);
        return fs->trashed.contains(item);
    }));
    std::lock_guard lock(fs->mutex);
    EXPECT_TRUE(fs->removed.isEmpty());
    EXPECT_TRUE(bench.dialogs->asked.isEmpty()) << qPrintable(bench.dialogs->asked.join(u'\n'));
}

}  // namespace
}  // namespace qv::explorerapp::test

namespace qv::explorerapp::test {
namespace {

// Two settings changed before either change was announced: one by this window, one by another process.
TEST(ExplorerSettingsAcrossProcessesTest, aWindowsChangeAndAnotherProgramsChangeBothSurvive)
{
    qv::test::PrivateFolders folders;
    QString problem;
    ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
    ASSERT_TRUE(SessionKeychain::rotate());
    const std::shared_ptr<PreferencesProviding> preferences = RerurSettings::sharedPreferences();
    PreferenceWriter writer(preferences);
    const ExplorerSettings start;
    ASSERT_TRUE(preferences->set(start, ExplorerSettings::key()).result());

    ExplorerWindowBench bench;
    ExplorerWindowController::Services services = bench.services();
    services.preferences = preferences;
    services.settingsWriter = &writer;
    ExplorerWindowController controller(services, bench.folder(QStringLiteral("w")), start, false,
                                        ExplorerWindowMode::browse);

    // The other program writes the whole record as it knows it, with a member this version does not know.
    QJsonObject other = start.toJson().toObject();
    other.insert(QStringLiteral("showsExtensions"), !start.showsExtensions);
    other.insert(QStringLiteral("memberOfALaterVersion"), 7);
    const auto put =
        qv::test::runProgram(QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("put"), ExplorerSettings::key(),
                                          QString::fromUtf8(QJsonDocument(other).toJson(QJsonDocument::Compact))});
    ASSERT_EQ(put.exitCode, 0) << qPrintable(put.err);

    controller.perform(CommandID::showStatusBar);
    ASSERT_TRUE(waitUntil([&] { return writer.pendingCount() == 0; }));
    const auto bytes = preferences->data(ExplorerSettings::key()).result();
    ASSERT_TRUE(bytes);
    const QJsonObject record = QJsonDocument::fromJson(*bytes).object();
    EXPECT_EQ(record.value(QStringLiteral("showsStatusBar")).toBool(), !start.showsStatusBar);
    EXPECT_EQ(record.value(QStringLiteral("showsExtensions")).toBool(), !start.showsExtensions);
    EXPECT_EQ(record.value(QStringLiteral("memberOfALaterVersion")).toInt(), 7);
}

// Applying a stored record to a window writes nothing back.
TEST_F(ExplorerDispatchTest, applyingStoredSettingsWritesNothing)
{
    auto controller = make(bench.folder(QStringLiteral("apply")));
    ExplorerSettings changed = controller->settings();
    changed.showsStatusBar = !changed.showsStatusBar;
    changed.showsTree = !changed.showsTree;
    controller->apply(changed);
    EXPECT_EQ(writer->pendingCount(), 0);
    EXPECT_FALSE(bench.preferences->data(ExplorerSettings::key()).result().has_value());
}

}  // namespace
}  // namespace qv::explorerapp::test

namespace qv::explorerapp::test {
namespace {

// A record written member by member: over what is stored, whatever is stored.
TEST(SettingsMemberWriteTest, changedMembersGoOverTheStoredRecordAndRemovedOnesGo)
{
    const QJsonObject before{
        {QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("s"), QStringLiteral("/x")}};
    const QJsonObject after{{QStringLiteral("a"), 5}, {QStringLiteral("b"), 2}};
    const MemberChanges changes = changedMembers(before, after);
    EXPECT_EQ(changes.set, (QJsonObject{{QStringLiteral("a"), 5}}));
    EXPECT_EQ(changes.removed, QStringList{QStringLiteral("s")});
    EXPECT_TRUE(changedMembers(after, after).isEmpty());

    struct Case {
        const char* what;
        std::optional<QByteArray> stored;
        QJsonObject expected;
    };
    const QList<Case> cases{
        {"another member changed meanwhile and one unknown here",
         QByteArray(R"({"a":1,"b":7,"s":"/x","later":true})"),
         {{QStringLiteral("a"), 5}, {QStringLiteral("b"), 7}, {QStringLiteral("later"), true}}},
        {"nothing stored", std::nullopt, after},
        {"an unreadable record", QByteArray("{nope"), after},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto preferences = std::make_shared<InProcessPreferences>();
        if (c.stored) {
            ASSERT_TRUE(preferences->setData(*c.stored, QStringLiteral("k")).result());
        }
        PreferenceWriter writer(preferences);
        writeChangedMembers(writer, preferences, QStringLiteral("k"), changes, after);
        ASSERT_TRUE(waitUntil([&] { return writer.pendingCount() == 0; }));
        const auto bytes = preferences->data(QStringLiteral("k")).result();
        ASSERT_TRUE(bytes) << c.what;
        EXPECT_EQ(QJsonDocument::fromJson(*bytes).object(), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace qv::explorerapp::test
