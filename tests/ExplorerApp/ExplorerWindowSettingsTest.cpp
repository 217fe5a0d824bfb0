// What a window takes in from outside (settings, language) and keeps: recents, the status line, the watches of
// the trashes, the eject target, the workspace-keys notice, and the writes a quit still owes.
#include <QLabel>
#include <QSignalSpy>

#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerWindowStateTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp::test {
namespace {

using explorer::ColumnLayout;
using explorer::ExplorerSettings;
using explorer::ListColumn;
using explorer::OpenTarget;

class ExplorerWindowSettingsTest : public ::testing::Test {
protected:
    StateBench bench;

    std::unique_ptr<ExplorerWindowController> windowAt(const QString& folder,
                                                       ExplorerWindowMode mode = ExplorerWindowMode::browse,
                                                       ExplorerSettings settings = {})
    {
        auto window = bench.makeWindow(folder, mode, settings);
        EXPECT_TRUE(waitUntil([&] { return window->list()->hasLoaded(); }));
        return window;
    }
};

// MARK: trash and recents

TEST(ExplorerWindowTrashTest, onlyRealTrashesAreTrashes)
{
    const std::optional<QString> userTrash = QStringLiteral("/home/ana/.local/share/Trash/files");
    struct Case {
        const char* path;
        bool inTrash;
    };
    const Case cases[] = {
        {"/home/ana/.local/share/Trash/files", true},
        {"/home/ana/.local/share/Trash/files/velho ç.txt", true},
        {"/media/ana/PEN/.Trash-1000/files/foto.png", true},
        {"/media/ana/PEN/.Trash/1000/files/a\nb", true},
        // A user's own folders of these names are no trash.
        {"/home/ana/.Trash", false},
        {"/home/ana/.Trash/notas.txt", false},
        {"/media/ana/PEN/.Trashes/501/x", false},
        {"/home/ana/Documentos", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerWindowController::isInTrash(QString::fromUtf8(c.path), userTrash), c.inTrash) << c.path;
}

TEST_F(ExplorerWindowSettingsTest, recentsAreSuppressedOnlyForRealTrashesAndInPickers)
{
    const QString ownTrash = bench.folder(QStringLiteral(".Trash"));
    const QString ownFile = bench.file(QStringLiteral(".Trash/guardado ç.txt"));
    const QString trash = bench.folder(QStringLiteral("Trash/files"));
    const QString trashed = bench.file(QStringLiteral("Trash/files/apagado.txt"));
    auto window = windowAt(bench.root.path());

    window->open(ownTrash, OpenTarget::sameWindow);
    ASSERT_TRUE(waitUntil([&] { return bench.recents->folders().contains(ownTrash); }));
    window->openItem(*bench.fs->entry(ownFile, {}));
    ASSERT_TRUE(waitUntil([&] { return bench.recents->files().contains(ownFile); }));

    window->open(trash, OpenTarget::sameWindow);
    window->openItem(*bench.fs->entry(trashed, {}));
    EXPECT_EQ(bench.openedFiles.size(), 2);
    window->open(QString::fromLatin1(explorer::ComputerLocation::url), OpenTarget::sameWindow);
    auto picker = windowAt(bench.folder(QStringLiteral("escolha")), ExplorerWindowMode::pickFolder);
    const QFuture<void> settled = bench.recents->settled();
    ASSERT_TRUE(waitUntil([&] { return settled.isFinished(); }));
    EXPECT_FALSE(bench.recents->folders().contains(trash));
    EXPECT_FALSE(bench.recents->files().contains(trashed));
    EXPECT_FALSE(bench.recents->folders().contains(bench.path(QStringLiteral("escolha"))));
    EXPECT_FALSE(bench.recents->folders().contains(QString::fromLatin1(explorer::ComputerLocation::url)));
}

// MARK: settings

TEST_F(ExplorerWindowSettingsTest, theVolumeTrashSettingReloadsOnlyTheTrashAndAlwaysFollowsTheWatches)
{
    const QString trash = bench.folder(QStringLiteral("Trash/files"));
    const QString volumeTrash = bench.folder(QStringLiteral("pen/.Trash-1000/files"));
    const QString trashed = bench.file(QStringLiteral("pen/.Trash-1000/files/na pen ç.txt"));
    bench.volumeTrashes = {volumeTrash};
    ExplorerSettings settings;
    settings.showsVolumeTrashItems = false;
    auto window = windowAt(trash, ExplorerWindowMode::browse, settings);
    EXPECT_TRUE(window->watchedVolumeTrashes().isEmpty());
    EXPECT_TRUE(window->list()->entries().isEmpty());

    QSignalSpy adopted(window->list(), &ListViewController::listingAdopted);
    settings.showsVolumeTrashItems = true;
    window->apply(settings);
    EXPECT_EQ(window->watchedVolumeTrashes(), QStringList{volumeTrash});
    ASSERT_TRUE(waitUntil([&] { return window->list()->entries().size() == 1; }));
    EXPECT_EQ(window->list()->entries().front().id, trashed);
    adopted.clear();
    window->apply(settings);
    EXPECT_FALSE(adopted.wait(300));

    // Elsewhere only the watches follow.
    const QString other = bench.folder(QStringLiteral("outra"));
    window->open(other, OpenTarget::sameWindow);
    ASSERT_TRUE(waitUntil([&] { return window->list()->hasLoaded() && window->list()->currentFolder() == other; }));
    adopted.clear();
    settings.showsVolumeTrashItems = false;
    window->apply(settings);
    EXPECT_FALSE(adopted.wait(300));
    EXPECT_TRUE(window->watchedVolumeTrashes().isEmpty());
}

TEST_F(ExplorerWindowSettingsTest, volumeTrashesAreWatchedWithTheTrashAndDroppedWhenTheirVolumeGoes)
{
    const QString trash = bench.folder(QStringLiteral("Trash/files"));
    const QString pen = bench.folder(QStringLiteral("pen/.Trash-1000/files"));
    const QString disk = bench.folder(QStringLiteral("disco/.Trash/1000/files"));
    bench.volumeTrashes = {pen, disk};
    ExplorerSettings settings;
    settings.showsVolumeTrashItems = true;
    auto window = windowAt(trash, ExplorerWindowMode::browse, settings);
    EXPECT_EQ(window->watchedURL(), trash);
    EXPECT_EQ(window->watchedVolumeTrashes(), (QStringList{pen, disk}));
    EXPECT_EQ(bench.watcher->watched().size(), 3);

    const qint64 before = window->list()->generation();
    bench.watcher->simulateVanish(pen);
    EXPECT_EQ(window->watchedVolumeTrashes(), QStringList{disk});
    ASSERT_TRUE(waitUntil([&] { return window->list()->generation() > before; }));

    // Leaving the trash ends every watch but the new folder's.
    window->open(bench.folder(QStringLiteral("fora")), OpenTarget::sameWindow);
    EXPECT_EQ(bench.watcher->watched(), QStringList{bench.path(QStringLiteral("fora"))});
}

TEST_F(ExplorerWindowSettingsTest, ribbonCollapseKeepsTheRibbonAndRecentFoldersRebuildTheTree)
{
    ExplorerSettings settings;
    settings.commandSurface = explorer::CommandSurface::ribbon;
    auto window = windowAt(bench.folder(QStringLiteral("fita")), ExplorerWindowMode::browse, settings);
    CommandSurfaceView* ribbon = window->commandSurface()->surface();
    ASSERT_TRUE(ribbon);
    settings.ribbonCollapsed = !settings.ribbonCollapsed;
    window->apply(settings);
    EXPECT_EQ(window->commandSurface()->surface(), ribbon);

    QSignalSpy rebuilt(window->tree(), &TreeViewController::rootsReloaded);
    settings.showsRecentFolders = !settings.showsRecentFolders;
    window->apply(settings);
    EXPECT_TRUE(rebuilt.wait(5000));
}

TEST_F(ExplorerWindowSettingsTest, applyingAStoredChangeWritesNothing)
{
    auto window = bench.makeWindow(bench.folder(QStringLiteral("quieta")));
    QSignalSpy stored(window.get(), &ExplorerWindowController::storedStateLoaded);
    ASSERT_TRUE(waitUntil([&] { return window->list()->hasLoaded() && !stored.isEmpty(); }));
    const int before = bench.counting->allWrites();
    ExplorerSettings settings = window->settings();
    settings.showsTree = !settings.showsTree;
    settings.showsRecentFolders = !settings.showsRecentFolders;
    settings.defaultViewMode = explorer::ViewMode::largeIcons;
    settings.groupField = explorer::GroupField::kind;
    settings.filter.showsHidden = true;
    settings.recentsLimit = 7;
    QSignalSpy committed(window.get(), &ExplorerWindowController::settingsCommitted);
    window->apply(settings);
    window->apply(settings);
    QSignalSpy rebuilt(window->tree(), &TreeViewController::rootsReloaded);
    ASSERT_TRUE(rebuilt.wait(5000));
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(bench.counting->allWrites(), before);
    EXPECT_FALSE(window->hasPendingColumns());
}

TEST_F(ExplorerWindowSettingsTest, aLanguageChangeRelabelsTheWindowAndWidensItForTheSurface)
{
    L::setPreferredLanguage(QStringLiteral("en"));
    ExplorerSettings settings;
    settings.commandSurface = explorer::CommandSurface::ribbon;
    auto window = windowAt(bench.folder(QStringLiteral("idioma")), ExplorerWindowMode::browse, settings);
    const QString english = window->drives()->header()->text();
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    window->applyLanguage();
    EXPECT_EQ(window->drives()->header()->text(), L::string(QStringLiteral("explorer.drives.header")));
    EXPECT_NE(window->drives()->header()->text(), english);
    const int surfaceWidth = window->commandSurface()->surface()->minimumSizeHint().width();
    EXPECT_GE(window->window()->minimumWidth(), std::max(ExplorerWindowController::minimumWidth, surfaceWidth));
    if (QWidget* group = window->window()->tabGroup())
        EXPECT_GE(group->width(), window->window()->minimumWidth());
    L::setPreferredLanguage(std::nullopt);
}

// MARK: status line

TEST_F(ExplorerWindowSettingsTest, aNoteKeepsTheLabelWhileSelectionsUpdateTheSummary)
{
    const QString folder = bench.folder(QStringLiteral("notas"));
    bench.file(QStringLiteral("notas/um.txt"));
    bench.file(QStringLiteral("notas/dois ç.txt"));
    auto window = windowAt(folder);
    ASSERT_TRUE(waitUntil([&] { return window->list()->entries().size() == 2; }));
    const QString summary = window->statusBar()->text();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("2"))) << summary.toStdString();
    window->statusBar()->showNote(QStringLiteral("nota"));
    window->list()->select(0, false);
    EXPECT_EQ(window->statusBar()->text(), QStringLiteral("nota"));
    EXPECT_TRUE(std::holds_alternative<explorer::SelectionKind::Files>(window->listSnapshot().selection));
}

TEST_F(ExplorerWindowSettingsTest, thisComputerCountsItsTilesWhileTheSnapshotKeepsTheListingsCount)
{
    const QString folder = bench.folder(QStringLiteral("três"));
    for (const char* name : {"a", "b", "c"})
        bench.file(QStringLiteral("três/%1").arg(QLatin1String(name)));
    auto window = windowAt(folder);
    ASSERT_TRUE(waitUntil([&] { return window->list()->entries().size() == 3; }));
    window->open(QString::fromLatin1(explorer::ComputerLocation::url), OpenTarget::sameWindow);
    EXPECT_EQ(window->freeBytes(), std::nullopt);
    EXPECT_EQ(window->watchedURL(), std::nullopt);
    EXPECT_EQ(window->listSnapshot().itemCount, 3);
    const QString tiles = QString::number(window->drives()->items().size());
    EXPECT_TRUE(window->statusBar()->text().startsWith(tiles)) << window->statusBar()->text().toStdString();
}

TEST_F(ExplorerWindowSettingsTest, theFreeSpaceOfTheShownFolderReachesTheStatusLine)
{
    auto window = windowAt(bench.folder(QStringLiteral("espaço")));
    ASSERT_TRUE(waitUntil([&] { return window->freeBytes().has_value(); }));
    EXPECT_GT(*window->freeBytes(), 0);
}

TEST_F(ExplorerWindowSettingsTest, theEjectTargetFollowsTheSelection)
{
    const QString media = bench.folder(QStringLiteral("media"));
    const QString pen = bench.folder(QStringLiteral("media/PEN ç"));
    const QString file = bench.file(QStringLiteral("media/leia.txt"));
    auto services = bench.stateServices();
    services.ejectLookups = EjectableVolumeCache::Lookups{[pen](const QString& path) { return path == pen; },
                                                          [media](const QString& path) -> std::optional<QString> {
                                                              if (path == media)
                                                                  return QStringLiteral("/media/disco");
                                                              return std::nullopt;
                                                          }};
    ExplorerWindowController window(services, media, {}, false, ExplorerWindowMode::browse);
    ASSERT_TRUE(waitUntil([&] { return window.list()->entries().size() == 2; }));
    const auto indexOf = [&](const QString& path) { return *window.list()->entryIndex(path); };
    ASSERT_TRUE(waitUntil([&] { return window.listSnapshot().ejectableVolume == QStringLiteral("/media/disco"); }));

    window.list()->select(indexOf(pen), false);
    ASSERT_TRUE(waitUntil([&] { return window.listSnapshot().ejectableVolume == pen; }));
    window.list()->select(indexOf(file), false);
    EXPECT_EQ(window.listSnapshot().ejectableVolume, QStringLiteral("/media/disco"));
}

TEST_F(ExplorerWindowSettingsTest, theWorkspaceKeysNoticeShowsOnceEver)
{
    // Showing windows offscreen logs what the platform cannot do.
    LogCapture offscreen;
    bench.keyBindings = {QStringLiteral("<Control>Left")};
    bench.noticeAnswer = true;
    auto window = windowAt(bench.folder(QStringLiteral("ícones")));
    window->showWindow(true);
    ASSERT_TRUE(waitUntil([&] { return window->window()->isVisible(); }));
    Q_EMIT window->list()->iconArrowKeysPressed();
    ASSERT_TRUE(waitUntil([&] { return bench.noticesShown == 1; }));
    EXPECT_EQ(bench.settingsOpened, 1);
    ASSERT_TRUE(waitUntil([&] {
        return bench.counting->value<bool>(ExplorerWindowController::spaceShortcutNoticeKey).result() == true;
    }));

    // Neither this window again nor a new one shows it.
    Q_EMIT window->list()->iconArrowKeysPressed();
    auto second = windowAt(bench.folder(QStringLiteral("outra")));
    second->showWindow(true);
    ASSERT_TRUE(waitUntil([&] { return second->window()->isVisible(); }));
    Q_EMIT second->list()->iconArrowKeysPressed();
    QCoreApplication::processEvents();
    (void)bench.counting->data(ExplorerWindowController::spaceShortcutNoticeKey).result();
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.noticesShown, 1);

    // Where the workspace keys take no arrows, nothing is shown or stored.
    StateBench other;
    other.keyBindings = {QStringLiteral("<Super>Page_Up")};
    auto third = other.makeWindow(other.folder(QStringLiteral("x")));
    third->showWindow(true);
    ASSERT_TRUE(waitUntil([&] { return third->window()->isVisible(); }));
    Q_EMIT third->list()->iconArrowKeysPressed();
    (void)other.counting->data(ExplorerWindowController::spaceShortcutNoticeKey).result();
    QCoreApplication::processEvents();
    EXPECT_EQ(other.noticesShown, 0);
    EXPECT_EQ(other.counting->writes(ExplorerWindowController::spaceShortcutNoticeKey), 0);
}

// MARK: quitting

TEST_F(ExplorerWindowSettingsTest, quittingRightAfterAColumnResizeKeepsTheNewWidth)
{
    LogCapture offscreen;
    std::shared_ptr<InMemoryStore> defaults = std::make_shared<InMemoryStore>();
    int exits = 0;
    ExplorerAppDelegate::Environment environment;
    environment.preferences = bench.counting;
    environment.standardDefaults = defaults;
    environment.window = bench.stateServices();
    environment.exit = [&exits] { ++exits; };
    ExplorerAppDelegate delegate(std::move(environment));
    QSignalSpy finished(&delegate, &ExplorerAppDelegate::launchFinished);
    delegate.applicationDidFinishLaunching({});
    ASSERT_TRUE(finished.count() > 0 || finished.wait());
    ASSERT_EQ(delegate.windowControllers().size(), 1);
    ExplorerWindowController* window = delegate.windowControllers().front();

    ColumnLayout layout = ColumnLayout::defaultLayout();
    layout.widths[ListColumn::name] = 321;
    window->saveColumns(layout);
    ASSERT_TRUE(window->hasPendingColumns());
    delegate.terminate();
    ASSERT_TRUE(waitUntil([&] { return exits == 1; }));
    EXPECT_FALSE(window->hasPendingColumns());
    const auto stored = bench.counting->value<ColumnLayout>(ExplorerWindowController::columnsKey).result();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->widths.at(ListColumn::name), 321);
}

}  // namespace
}  // namespace qv::explorerapp::test
