#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ListCommandTestSupport.h"

namespace {

using qv::explorer::CommandID;
using qv::explorer::FileEntry;
using qv::explorer::MenuTarget;
using qv::explorerapp::ListViewController;
using qv::test::listCommandEntry;
using qv::test::ListCommandBench;

/// The menu's items by object name (a command's id), submenu items indented, "(disabled)" after disabled ones.
QStringList menuLines(const QMenu* menu, const QString& indent = {})
{
    QStringList out;
    if (!menu)
        return out;
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        QString line = indent + item->objectName();
        if (!item->isEnabled())
            line += QStringLiteral(" (disabled)");
        out << line;
        if (item->menu() && item->objectName() == u"macOSOptions")
            out << menuLines(item->menu(), indent + QStringLiteral("  "));
    }
    return out;
}

QMenu* stand(const char* name)
{
    auto* menu = new QMenu;
    menu->addAction(QString::fromLatin1(name));
    return menu;
}

struct MenuBench : ListCommandBench {
    bool clipboardFiles = true;
    bool writable = true;
    std::pair<bool, bool> trash{false, false};
    MenuBench()
    {
        ListViewController::WindowSources sources;
        sources.clipboardHasFiles = [this] { return clipboardFiles; };
        sources.trashFolderState = [this] { return trash; };
        sources.optimizeSubmenu = [](const QString&) { return stand("optimize"); };
        sources.quickActionsSubmenu = [](const QStringList&) { return stand("quick"); };
        sources.presentationSubmenus = [] {
            return QHash<CommandID, QMenu*>{
                {CommandID::view, stand("view")}, {CommandID::sort, stand("sort")}, {CommandID::groupBy, stand("by")}};
        };
        list->setWindowSources(sources);
        list->setFolderWritable([this] { return writable; });
    }
    QStringList menu()
    {
        const std::unique_ptr<QMenu> built = list->makeContextMenu();
        return built ? menuLines(built.get()) : QStringList{QStringLiteral("no menu")};
    }
    void listFolder(const QList<FileEntry>& items)
    {
        for (const FileEntry& item : items)
            fs->add(item.id, item.isDirectory, item.isDirectory ? 0 : 1);
        EXPECT_TRUE(showAndWait(QStringLiteral("/f")));
    }
};

TEST(ListContextMenu, TheEmptyAreaTheTrashSearchAndReadOnlyFolders)
{
    MenuBench bench;
    bench.listFolder({listCommandEntry(QStringLiteral("/f/a.txt"))});
    EXPECT_EQ(bench.menu(), (QStringList{"view", "sort", "groupBy", "refresh", "openInTerminal", "paste", "new",
                                         "optimizeFolder", "properties"}));
    EXPECT_EQ(bench.list->pendingMenuTarget(), MenuTarget::emptyArea(QStringLiteral("/f")));

    // Nothing on the clipboard: no paste. A read-only folder: no new, but paste stays.
    bench.clipboardFiles = false;
    EXPECT_FALSE(bench.menu().contains(u"paste"));
    bench.clipboardFiles = true;
    bench.writable = false;
    const QStringList readOnly = bench.menu();
    EXPECT_FALSE(readOnly.contains(u"new"));
    EXPECT_TRUE(readOnly.contains(u"paste"));
    bench.writable = true;

    bench.trash = {true, false};
    EXPECT_TRUE(bench.menu().contains(u"emptyTrash (disabled)"));
    bench.trash = {true, true};
    EXPECT_TRUE(bench.menu().contains(u"emptyTrash"));
    bench.trash = {false, false};

    bench.list->beginSearch();
    const QStringList searching = bench.menu();
    for (const char* absent : {"new", "paste", "optimizeFolder"})
        EXPECT_FALSE(searching.contains(QLatin1String(absent))) << absent;
}

TEST(ListContextMenu, FilesVolumesAndContentClasses)
{
    struct Case {
        const char* name;
        QList<FileEntry> selected;
        QStringList present;
        QStringList absent;
    };
    const FileEntry text = listCommandEntry(QStringLiteral("/f/t.txt"), false, QStringLiteral("text/plain"));
    const FileEntry rtf = listCommandEntry(QStringLiteral("/f/r.rtf"), false, QStringLiteral("text/rtf"));
    const FileEntry image = listCommandEntry(QStringLiteral("/f/p.png"), false, QStringLiteral("image/png"));
    const FileEntry image2 = listCommandEntry(QStringLiteral("/f/q.png"), false, QStringLiteral("image/png"));
    const FileEntry movie = listCommandEntry(QStringLiteral("/f/m.mp4"), false, QStringLiteral("video/mp4"));
    const FileEntry volume = listCommandEntry(QStringLiteral("/mnt/stick"), true);
    const Case cases[] = {
        {"plain text", {text}, {"copyContents", "delete"}, {}},
        {"rich text", {rtf}, {}, {"copyContents"}},
        {"one image", {image}, {"rotateLeft", "rotateRight", "setAsWallpaper"}, {}},
        {"two images", {image, image2}, {"rotateLeft", "rotateRight"}, {"setAsWallpaper"}},
        {"an image and a movie", {image, movie}, {}, {"rotateLeft", "rotateRight", "setAsWallpaper", "play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBench bench;
        bench.showEntries(c.selected);
        bench.list->selectEverything();
        const QStringList menu = bench.menu();
        for (const QString& command : c.present)
            EXPECT_TRUE(menu.contains(command)) << command.toStdString();
        for (const QString& command : c.absent)
            EXPECT_FALSE(menu.contains(command)) << command.toStdString();
    }
    MenuBench mixed;
    mixed.showEntries({text, volume});
    mixed.list->selectEverything();
    EXPECT_EQ(mixed.list->menuTarget().kind, MenuTarget::Kind::volumes);
    EXPECT_EQ(mixed.menu(), (QStringList{"copyPath", "properties"}));
}

TEST(ListContextMenu, SystemOptionsSubmenuNoServicesAndTheDeleteKey)
{
    MenuBench bench;
    bench.showEntries({listCommandEntry(QStringLiteral("/f/t.txt"), false, QStringLiteral("text/plain"))});
    bench.list->selectEverything();
    const std::unique_ptr<QMenu> menu = bench.list->makeContextMenu();
    ASSERT_TRUE(menu);
    QAction* options = nullptr;
    QAction* remove = nullptr;
    for (QAction* item : menu->actions()) {
        EXPECT_NE(item->objectName(), QStringLiteral("services"));
        EXPECT_NE(item->objectName(), QStringLiteral("quickLook"));
        EXPECT_NE(item->objectName(), QStringLiteral("quickActions"));
        if (item->objectName() == u"macOSOptions")
            options = item;
        if (item->objectName() == u"delete")
            remove = item;
    }
    ASSERT_TRUE(options && options->menu());
    QStringList inside;
    for (const QAction* item : options->menu()->actions())
        inside << item->objectName();
    EXPECT_EQ(inside, (QStringList{"quickActions", "quickLook"}));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->text().endsWith(u'\t' + QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText)));
}

TEST(ListContextMenu, ASecondaryClickSelectsTheRowUnlessItIsSelectedAndTheMenuKeepsItsTarget)
{
    MenuBench bench;
    bench.listFolder({listCommandEntry(QStringLiteral("/f/a.txt")), listCommandEntry(QStringLiteral("/f/b.txt")),
                      listCommandEntry(QStringLiteral("/f/sub"), true)});
    bench.putOnScreen();
    const auto rowPoint = [&](const QString& name) {
        const int row = int(bench.list->rows().row(bench.indexOf(name)));
        return bench.list->table()->visualRect(bench.list->model()->index(row, 0)).center();
    };
    bench.selectNames({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    ASSERT_TRUE(bench.list->contextMenu(rowPoint(QStringLiteral("b.txt"))));
    EXPECT_EQ(bench.list->selectedPaths().size(), 2);
    std::unique_ptr<QMenu> folderMenu = bench.list->contextMenu(rowPoint(QStringLiteral("sub")));
    ASSERT_TRUE(folderMenu);
    EXPECT_EQ(bench.list->selectedPaths(), QStringList{QStringLiteral("/f/sub")});
    EXPECT_EQ(bench.list->pendingMenuTarget(), MenuTarget::folder(QStringLiteral("/f/sub")));
    // The item acts on the menu's target even when the selection changed meanwhile.
    bench.selectNames({QStringLiteral("a.txt")});
    for (QAction* item : folderMenu->actions())
        if (item->objectName() == u"openInTerminal")
            item->trigger();
    EXPECT_EQ(bench.terminals, QStringList{QStringLiteral("/f/sub")});
    // Below the last row: the empty area, the selection cleared.
    ASSERT_TRUE(bench.list->contextMenu(QPoint(5, bench.list->table()->viewport()->height() - 2)));
    EXPECT_TRUE(bench.list->selection().selected().empty());
    EXPECT_EQ(bench.list->pendingMenuTarget(), MenuTarget::emptyArea(QStringLiteral("/f")));
}

TEST(ListContextMenu, NoFolderNoMenu)
{
    MenuBench bench;
    EXPECT_FALSE(bench.list->contextMenu(QPoint(5, 5)));
}

}  // namespace
