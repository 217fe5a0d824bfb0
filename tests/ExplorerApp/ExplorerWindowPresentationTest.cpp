// How a window shows its folder (view mode, sort, columns, templates) and where a change is stored.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerWindowStateTestSupport.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

namespace qv::explorerapp::test {
namespace {

using explorer::ColumnLayout;
using explorer::CommandID;
using explorer::ExplorerSettings;
using explorer::FolderTemplate;
using explorer::ListColumn;
using explorer::ListingSortOrder;
using explorer::SortField;
using explorer::ViewMode;

class ExplorerWindowPresentationTest : public ::testing::Test {
protected:
    StateBench bench;

    std::unique_ptr<ExplorerWindowController> windowAt(const QString& folder)
    {
        auto window = bench.makeWindow(folder);
        EXPECT_TRUE(waitUntil([&] { return window->list()->hasLoaded(); }));
        return window;
    }

    static std::optional<ExplorerSettings> committedSettings(QSignalSpy& spy)
    {
        if (spy.isEmpty())
            return std::nullopt;
        return spy.takeLast().at(0).value<ExplorerSettings>();
    }
};

TEST_F(ExplorerWindowPresentationTest, viewModeIsEveryWindowsDefaultUnlessATemplateIsInForce)
{
    const QString plain = bench.folder(QStringLiteral("simples ç"));
    const QString pictures = bench.folder(QStringLiteral("Fotos\nnovas"));
    ASSERT_TRUE(bench.templates->set(FolderTemplate::pictures, pictures));
    auto window = windowAt(plain);
    QSignalSpy committed(window.get(), &ExplorerWindowController::settingsCommitted);

    window->setViewMode(ViewMode::largeIcons);
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committedSettings(committed)->defaultViewMode, ViewMode::largeIcons);
    EXPECT_EQ(window->list()->viewMode(), ViewMode::largeIcons);

    // The pictures template shows large icons: choosing them changes nothing, choosing Details stays here.
    window->setViewMode(ViewMode::list);
    committed.clear();
    window->open(pictures, explorer::OpenTarget::sameWindow);
    ASSERT_TRUE(waitUntil([&] { return window->folderTemplate().has_value(); }));
    EXPECT_EQ(window->list()->viewMode(), ViewMode::largeIcons);
    window->setViewMode(ViewMode::largeIcons);
    EXPECT_EQ(window->windowViewMode(), std::nullopt);
    window->setViewMode(ViewMode::details);
    EXPECT_EQ(window->windowViewMode(), ViewMode::details);
    EXPECT_EQ(window->list()->viewMode(), ViewMode::details);
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(window->settings().defaultViewMode, ViewMode::list);

    // A later visit no longer carries the override.
    window->goBack();
    EXPECT_EQ(window->list()->viewMode(), ViewMode::list);
    window->goForward();
    ASSERT_TRUE(waitUntil([&] { return window->folderTemplate().has_value(); }));
    EXPECT_EQ(window->windowViewMode(), std::nullopt);
    EXPECT_EQ(window->list()->viewMode(), ViewMode::largeIcons);
}

TEST_F(ExplorerWindowPresentationTest, headerClicksDuringSearchesStoreNothingAndOnThisComputerChangeTheDefault)
{
    const QString folder = bench.folder(QStringLiteral("documentos"));
    ASSERT_TRUE(bench.templates->set(FolderTemplate::documents, folder));
    auto window = windowAt(folder);
    ASSERT_TRUE(waitUntil([&] { return window->folderTemplate().has_value(); }));
    QSignalSpy committed(window.get(), &ExplorerWindowController::settingsCommitted);
    const ListingSortOrder bySize{SortField::size, false};

    window->list()->beginSearch();
    window->sortDidChange(bySize);
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(bench.templates->sortAt(folder), std::nullopt);
    window->exitSearch();

    // In a templated folder the sort belongs to the folder.
    window->sortDidChange(bySize);
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(bench.templates->sortAt(folder), bySize);
    EXPECT_EQ(window->folderSort(), bySize);
    EXPECT_EQ(window->currentSort(), bySize);

    // This computer has no folder to keep it: the default of all windows changes.
    window->open(QString::fromLatin1(explorer::ComputerLocation::url), explorer::OpenTarget::sameWindow);
    const ListingSortOrder byKind{SortField::kind, true};
    window->sortDidChange(byKind);
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committedSettings(committed)->defaultSort, byKind);
}

TEST_F(ExplorerWindowPresentationTest, aStoredSortCancelsATemplateRefreshUnderWay)
{
    const QString folder = bench.folder(QStringLiteral("música"));
    ASSERT_TRUE(bench.templates->set(FolderTemplate::music, folder));
    auto window = windowAt(folder);
    ASSERT_TRUE(waitUntil([&] { return window->folderTemplate().has_value(); }));
    QSignalSpy looked(window.get(), &ExplorerWindowController::folderTemplateRefreshed);

    bench.attributes->hold();
    window->refreshFolderTemplate();
    ASSERT_TRUE(waitUntil([&] { return bench.attributes->heldReads() > 0; }));
    const ListingSortOrder newest{SortField::modified, false};
    window->sortDidChange(newest);
    bench.attributes->release();
    ASSERT_TRUE(waitUntil([&] { return !looked.isEmpty(); }));
    EXPECT_FALSE(looked.takeFirst().at(0).toBool());
    EXPECT_EQ(window->folderSort(), newest);
    EXPECT_EQ(window->currentSort(), newest);
}

TEST_F(ExplorerWindowPresentationTest, aLateLookupForAFolderLeftBehindChangesNothing)
{
    const QString pictures = bench.folder(QStringLiteral("imagens"));
    const QString other = bench.folder(QStringLiteral("outra"));
    ASSERT_TRUE(bench.templates->set(FolderTemplate::pictures, pictures));
    bench.attributes->hold();
    auto window = bench.makeWindow(pictures);
    QSignalSpy looked(window.get(), &ExplorerWindowController::folderTemplateRefreshed);
    ASSERT_TRUE(waitUntil([&] { return bench.attributes->heldReads() > 0; }));
    window->open(other, explorer::OpenTarget::sameWindow);
    bench.attributes->release();
    // The pictures folder's answer comes too late; the other folder's finds no template.
    ASSERT_TRUE(waitUntil([&] { return looked.size() >= 2; }));
    for (const QList<QVariant>& call : looked)
        EXPECT_FALSE(call.at(0).toBool());
    EXPECT_EQ(window->folderTemplate(), std::nullopt);
    EXPECT_EQ(window->list()->viewMode(), window->settings().defaultViewMode);
}

TEST_F(ExplorerWindowPresentationTest, submenusAreBuiltFromAFreshContextWithTheChoicesInForceChecked)
{
    const QString folder = bench.folder(QStringLiteral("vídeos"));
    ASSERT_TRUE(bench.templates->set(FolderTemplate::videos, folder));
    auto window = windowAt(folder);
    ASSERT_TRUE(waitUntil([&] { return window->folderTemplate().has_value(); }));
    window->setViewMode(ViewMode::tiles);
    ExplorerSettings grouped = window->settings();
    grouped.groupField = explorer::GroupField::kind;
    window->apply(grouped);

    const QHash<CommandID, QMenu*> menus = window->presentationSubmenus();
    ASSERT_EQ(menus.size(), 3);
    const auto checked = [](QMenu* menu) {
        QList<CommandID> commands;
        for (QAction* action : menu->actions())
            if (action->isChecked())
                commands.append(action->data().value<CommandID>());
        return commands;
    };
    EXPECT_EQ(checked(menus.value(CommandID::view)), QList<CommandID>{CommandID::viewTiles});
    EXPECT_TRUE(checked(menus.value(CommandID::groupBy)).contains(CommandID::groupByKind));
    EXPECT_TRUE(checked(menus.value(CommandID::sort)).contains(CommandID::sortByName));
    qDeleteAll(menus);
}

// MARK: columns

TEST_F(ExplorerWindowPresentationTest, aBurstOfResizesWritesTheColumnsOnceAfterTheQuietTimeAndClosingFlushes)
{
    auto window = windowAt(bench.folder(QStringLiteral("colunas")));
    bench.schedule.entries->clear();
    ColumnLayout layout = ColumnLayout::defaultLayout();
    for (int step = 0; step < 10; ++step) {
        layout.widths[ListColumn::name] = 200 + step;
        window->saveColumns(layout);
    }
    ASSERT_EQ(bench.schedule.entries->size(), 10);
    EXPECT_EQ(bench.schedule.entries->front().delay, ExplorerWindowController::columnQuietTime);
    EXPECT_EQ(bench.counting->writes(ExplorerWindowController::columnsKey), 0);
    bench.schedule.runAll();
    ASSERT_TRUE(waitUntil([&] { return bench.counting->writes(ExplorerWindowController::columnsKey) == 1; }));
    const auto stored = bench.counting->value<ColumnLayout>(ExplorerWindowController::columnsKey).result();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->widths.at(ListColumn::name), 209);

    // Closing soon after a resize writes at once; the delayed write then finds nothing.
    layout.widths[ListColumn::size] = 123;
    window->saveColumns(layout);
    window->window()->closeWindow();
    EXPECT_FALSE(window->hasPendingColumns());
    ASSERT_TRUE(waitUntil([&] { return bench.counting->writes(ExplorerWindowController::columnsKey) == 2; }));
    bench.schedule.runAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.counting->writes(ExplorerWindowController::columnsKey), 2);
}

TEST_F(ExplorerWindowPresentationTest, aMusicFolderOrdersItsColumnsAndRemembersOnlyWidths)
{
    const QString plain = bench.folder(QStringLiteral("sem modelo"));
    const QString music = bench.folder(QStringLiteral("Música"));
    ASSERT_TRUE(bench.templates->set(FolderTemplate::music, music));
    auto window = windowAt(plain);
    ColumnLayout stored = ColumnLayout::defaultLayout();
    stored.order = {ListColumn::size, ListColumn::name, ListColumn::modified, ListColumn::kind};
    stored.widths[ListColumn::kind] = 177;
    window->saveColumns(stored);
    EXPECT_EQ(window->list()->columnLayout().order.size(), 4);

    window->open(music, explorer::OpenTarget::sameWindow);
    ASSERT_TRUE(waitUntil([&] { return window->folderTemplate().has_value(); }));
    const QList<ListColumn> musicOrder{ListColumn::name, ListColumn::kind, ListColumn::size, ListColumn::modified};
    EXPECT_EQ(window->columnLayoutInForce().order, musicOrder);
    EXPECT_EQ(window->list()->columnLayout().order, musicOrder);
    EXPECT_EQ(window->columnLayoutInForce().widths.at(ListColumn::kind), 177);

    // Moving a column here is not remembered; resizing one is.
    ColumnLayout moved = window->columnLayoutInForce();
    moved.order = {ListColumn::modified, ListColumn::name, ListColumn::kind, ListColumn::size};
    moved.widths[ListColumn::size] = 88;
    window->saveColumns(moved);
    EXPECT_EQ(window->storedColumnLayout().order, stored.order);
    EXPECT_EQ(window->storedColumnLayout().widths.at(ListColumn::size), 88);
    window->goBack();
    EXPECT_EQ(window->list()->columnLayout().order, stored.order);
}

// MARK: templates

TEST_F(ExplorerWindowPresentationTest, aTemplateChosenForAFolderIsMarkedInTheFoldersBelowIt)
{
    const QString top = bench.folder(QStringLiteral("raiz"));
    const QString sub = bench.folder(QStringLiteral("raiz/sub ç"));
    const QString below = bench.folder(QStringLiteral("raiz/sub ç/mais abaixo"));
    auto window = windowAt(top);
    std::unique_ptr<QMenu> menu(window->optimizeSubmenu(sub));
    ASSERT_TRUE(menu);
    QAction* picturesItem = nullptr;
    for (QAction* action : menu->actions()) {
        EXPECT_FALSE(action->isChecked());
        if (action->data().value<CommandID>() == CommandID::optimizeFolderForPictures)
            picturesItem = action;
    }
    ASSERT_TRUE(picturesItem);
    picturesItem->trigger();
    EXPECT_EQ(bench.templates->templateAt(sub), FolderTemplate::pictures);

    std::unique_ptr<QMenu> inherited(window->optimizeSubmenu(below));
    ASSERT_TRUE(inherited);
    QList<CommandID> checked;
    for (QAction* action : inherited->actions())
        if (action->isChecked())
            checked.append(action->data().value<CommandID>());
    EXPECT_EQ(checked, QList<CommandID>{CommandID::optimizeFolderForPictures});
}

TEST_F(ExplorerWindowPresentationTest, theOptimizeSubmenuOfTheShownFolderIsAbsentWhereTheContextForbidsIt)
{
    const QString folder = bench.folder(QStringLiteral("busca"));
    const QString child = bench.folder(QStringLiteral("busca/filho"));
    auto window = windowAt(folder);
    window->list()->beginSearch();
    window->updateCommandContext();
    EXPECT_EQ(window->optimizeSubmenu(folder), nullptr);
    EXPECT_EQ(window->optimizeSubmenu(folder + u'/'), nullptr);
    // A folder picked in the listing or the tree is not the shown folder: no such check.
    std::unique_ptr<QMenu> other(window->optimizeSubmenu(child));
    EXPECT_TRUE(other);

    auto picker = bench.makeWindow(folder, ExplorerWindowMode::pickFolder);
    EXPECT_EQ(picker->optimizeSubmenu(folder), nullptr);
}

TEST(ExplorerWindowSamePathTest, trailingSlashesNameTheSameFolder)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/home/ana/Fotos", "/home/ana/Fotos/", true},
        {"/home/ana/Fotos//", "/home/ana/Fotos", true},
        {"/", "/", true},
        {"/", "//", true},
        {"/home/ana/Fotos", "/home/ana/Fotos 2", false},
        {"/home/ana/ção\n", "/home/ana/ção\n/", true},
        {"/home/ana", "/home/ana/Fotos", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerWindowController::samePath(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " | " << c.b;
}

}  // namespace
}  // namespace qv::explorerapp::test
