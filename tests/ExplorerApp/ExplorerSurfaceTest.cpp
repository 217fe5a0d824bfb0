// The window's command surface as the settings choose it, the window's minimum size that follows it, the ribbon's
// recent folders, and the suite's shortcut policy taken by a window.
#include <QAction>
#include <QSignalSpy>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/StandardFolderName.h"
#include "ExplorerWindowStateTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include <QLayout>

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;
using explorer::CommandSurface;
using explorer::ExplorerSettings;

class ExplorerSurfaceTest : public ::testing::Test {
protected:
    StateBench bench;
    // The offscreen platform reports what it cannot do with a window.
    std::unique_ptr<LogCapture> offscreen = std::make_unique<LogCapture>();

    ExplorerSettings with(CommandSurface kind, bool collapsed = false)
    {
        ExplorerSettings settings;
        settings.commandSurface = kind;
        settings.ribbonCollapsed = collapsed;
        return settings;
    }
};

TEST_F(ExplorerSurfaceTest, theSettingsSwitchBetweenCommandBarAndRibbonAndTheSameKindChangesNothing)
{
    auto window = bench.makeWindow(bench.folder(QStringLiteral("superfície")));
    window->apply(RerurPreferences{});
    CommandSurfaceHost* host = window->commandSurface();
    QPointer<CommandSurfaceView> bar = host->surface();
    ASSERT_EQ(bar->kind(), CommandSurface::commandBar);

    window->apply(with(CommandSurface::commandBar));
    EXPECT_EQ(host->surface(), bar.data());

    window->apply(with(CommandSurface::ribbon));
    QPointer<CommandSurfaceView> ribbon = host->surface();
    EXPECT_EQ(ribbon->kind(), CommandSurface::ribbon);
    EXPECT_EQ(ribbon->objectName(), QStringLiteral("explorerRibbon"));
    EXPECT_NE(host->surface(), bar.data());
    // A new ribbon takes the keys the host holds.
    EXPECT_EQ(host->keys(), std::optional<CommandMenuKeys>(window->findChild<CommandActions*>()->keys()));

    window->apply(with(CommandSurface::ribbon, true));
    EXPECT_EQ(host->surface(), ribbon.data());

    window->apply(with(CommandSurface::commandBar));
    EXPECT_EQ(host->surface()->kind(), CommandSurface::commandBar);
    EXPECT_NE(host->surface(), ribbon.data());
}

TEST_F(ExplorerSurfaceTest, aWideRibbonWidensTheWindowAndTheCommandBarKeepsTheFloor)
{
    auto window = bench.makeWindow(bench.folder(QStringLiteral("largura")));
    QWidget* group = window->window()->tabGroup();
    ASSERT_TRUE(group);
    // The command bar folds what does not fit: the floor holds, whatever it asks.
    EXPECT_EQ(window->window()->minimumWidth(), std::max(ExplorerWindowController::minimumWidth,
                                                         window->commandSurface()->surface()->minimumSurfaceWidth()));
    EXPECT_EQ(window->window()->minimumHeight(), ExplorerWindowController::minimumHeight);
    group->resize(ExplorerWindowController::minimumWidth, 500);

    window->apply(with(CommandSurface::ribbon));
    const int ribbonWidth = window->commandSurface()->surface()->minimumSurfaceWidth();
    const int expected = std::max(ExplorerWindowController::minimumWidth, ribbonWidth);
    EXPECT_EQ(window->window()->minimumWidth(), expected);
    EXPECT_GE(group->width(), expected);
    EXPECT_EQ(group->height(), 500);

    window->apply(with(CommandSurface::commandBar));
    EXPECT_GE(window->window()->minimumWidth(), ExplorerWindowController::minimumWidth);
    EXPECT_EQ(window->window()->minimumWidth(), std::max(ExplorerWindowController::minimumWidth,
                                                         window->commandSurface()->surface()->minimumSurfaceWidth()));
}

TEST_F(ExplorerSurfaceTest, aGroupWindowTakesTheMinimumOfTheTabItShows)
{
    auto ribbon = bench.makeWindow(bench.folder(QStringLiteral("fita")), ExplorerWindowMode::browse,
                                   with(CommandSurface::ribbon));
    auto bar = std::make_unique<ExplorerWindowController>(bench.stateServices(), bench.folder(QStringLiteral("barra")),
                                                          ExplorerSettings{}, true, ExplorerWindowMode::browse);
    ribbon->window()->addTabbedWindow(bar->window(), TabbedWindow::Ordering::above);
    QWidget* group = ribbon->window()->tabGroup();
    ASSERT_EQ(bar->window()->tabGroup(), group);
    // A surface wider than the floor (as long titles make it) stands for any wide tab.
    const int wide = ExplorerWindowController::minimumWidth + 260;
    ribbon->window()->setMinimumSize(wide, ExplorerWindowController::minimumHeight);
    const int narrow = bar->window()->minimumWidth();
    const auto groupMinimum = [&] {
        group->layout()->activate();
        return group->minimumSize().width();
    };

    bar->window()->tabGroup()->setSelectedWindow(bar->window());
    ASSERT_TRUE(waitUntil([&] { return groupMinimum() == narrow; })) << groupMinimum();
    ribbon->window()->tabGroup()->setSelectedWindow(ribbon->window());
    ASSERT_TRUE(waitUntil([&] { return groupMinimum() == wide; })) << groupMinimum();
}

TEST_F(ExplorerSurfaceTest, theRibbonsRecentFoldersAreTheStoresUnderTheTreesTitles)
{
    auto window = bench.makeWindow(bench.folder(QStringLiteral("início")));
    const QString first = bench.folder(QStringLiteral("relatórios\nvelhos"));
    const QString second = bench.folder(QStringLiteral("fotos ç"));
    bench.recents->recordFolder(first);
    bench.recents->recordFolder(second);
    const QList<ExplorerWindowController::RecentFolderEntry> entries = window->recentFolderEntries();
    // The window's own start folder was recorded first.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].folder, second);
    EXPECT_EQ(entries[0].title, window->treeModel()->displayTitle(second));
    EXPECT_EQ(entries[0].title, QStringLiteral("fotos ç"));
    EXPECT_EQ(entries[1].folder, first);
    EXPECT_EQ(entries[1].title, QStringLiteral("relatórios\nvelhos"));

    // A standard folder reads as the sidebar names it.
    const std::optional<QString> trash = explorer::StandardFolderName::currentTrash();
    ASSERT_TRUE(trash);
    bench.recents->recordFolder(*trash);
    const auto withTrash = window->recentFolderEntries();
    ASSERT_FALSE(withTrash.isEmpty());
    EXPECT_EQ(withTrash[0].title, L::string(QStringLiteral("explorer.tree.trash")));

    auto services = bench.stateServices();
    services.recents = nullptr;
    ExplorerWindowController without(services, bench.root.path(), {}, false, ExplorerWindowMode::browse);
    EXPECT_TRUE(without.recentFolderEntries().isEmpty());
}

TEST_F(ExplorerSurfaceTest, theSuitesPolicyReachesTheListingTheActionsAndTheSurface)
{
    auto window = bench.makeWindow(bench.folder(QStringLiteral("teclas")), ExplorerWindowMode::browse,
                                   with(CommandSurface::ribbon));
    RerurPreferences rerur;
    rerur.shortcutScope = ShortcutScope::perApp;
    rerur.setShortcutPolicy({ModifierCombo::command, TwinRule::universalFive}, SatelliteModuleID::explorer);
    window->apply(rerur);
    const ShortcutPolicy policy = rerur.shortcutPolicy(SatelliteModuleID::explorer);
    EXPECT_EQ(window->list()->grid()->primaryModifier(), ModifierCombo::command);
    ASSERT_TRUE(window->commandSurface()->keys());
    EXPECT_EQ(window->commandSurface()->keys()->policy, policy);
    QAction* newFolder = window->findChild<CommandActions*>()->action(CommandID::newFolder);
    EXPECT_EQ(newFolder->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Meta+Shift+N"));

    // Back to the default: the Control keys and their command twins.
    window->apply(RerurPreferences{});
    QStringList keys;
    for (const QKeySequence& sequence : newFolder->shortcuts())
        keys.append(sequence.toString(QKeySequence::PortableText));
    EXPECT_TRUE(keys.contains(QStringLiteral("Ctrl+Shift+N"))) << keys.join(u',').toStdString();
}

}  // namespace
}  // namespace qv::explorerapp::test
