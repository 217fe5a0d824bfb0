// The Move to and Copy to submenus (their destinations, the folder chooser, the recents they record) and the quick
// actions submenu (filtered by the items' types, run on the items it was built for), on the offscreen platform.
#include <QAction>
#include <QFile>
#include <QMenu>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::test {
namespace {

using explorer::CommandID;

/// The disk, where a name ending in ".semtipo" has no type.
class TransferTypelessDisk final : public explorer::DiskFileSystem {
public:
    Expected<QList<explorer::FileEntry>, explorer::ReadFailure> contents(const QString& folder,
                                                                         std::stop_token stop) const override
    {
        auto listed = DiskFileSystem::contents(folder, stop);
        if (listed)
            for (explorer::FileEntry& entry : *listed)
                strip(entry);
        return listed;
    }
    Expected<explorer::FileEntry, explorer::ReadFailure> entry(const QString& path, std::stop_token stop) const override
    {
        auto found = DiskFileSystem::entry(path, stop);
        if (found)
            strip(*found);
        return found;
    }

private:
    static void strip(explorer::FileEntry& entry)
    {
        if (entry.name.endsWith(QStringLiteral(".semtipo")))
            entry.contentType.reset();
    }
};

/// A menu's items as titles, "-" for a separator.
QStringList transferMenuTitles(const QMenu* menu)
{
    QStringList titles;
    if (!menu)
        return titles;
    for (const QAction* item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

QAction* transferMenuItem(const QMenu* menu, const QString& title)
{
    for (QAction* item : menu->actions())
        if (item->text() == title)
            return item;
    return nullptr;
}

class ExplorerTransferMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.fs = std::make_shared<TransferTypelessDisk>();
        origin = bench.folder(QStringLiteral("Origem ção"));
        folder = bench.folder(QStringLiteral("Origem ção/sub"));
        file = bench.file(QStringLiteral("Origem ção/nota\nlinha.txt"));
    }

    std::unique_ptr<ExplorerWindowController> windowAt(const QString& start, qsizetype entries)
    {
        ExplorerWindowController::Services services = bench.services();
        services.quickActionsFolder = bench.folder(QStringLiteral("acoes"));
        auto controller = std::make_unique<ExplorerWindowController>(services, start, explorer::ExplorerSettings{},
                                                                     false, ExplorerWindowMode::browse);
        controller->setFactory(&bench.factory);
        EXPECT_TRUE(waitUntil([&] { return controller->list()->entries().size() == entries; }));
        // Whatever the roots found: no favorites until a test gives some.
        for (const QString& favorite : QStringList(controller->treeModel()->favorites()))
            controller->treeModel()->removeFavorite(favorite);
        return controller;
    }

    static void selectOnly(ExplorerWindowController& controller, const QString& path)
    {
        const std::optional<qsizetype> index = controller.list()->entryIndex(path);
        ASSERT_TRUE(index.has_value()) << path.toStdString();
        controller.list()->select(*index, false);
    }

    /// A quick action whose program appends each file it is given to `log`.
    QString quickAction(const QString& title, const QString& types)
    {
        const QString actions = bench.folder(QStringLiteral("acoes"));
        const QString program = bench.path(QStringLiteral("registra.sh"));
        QFile script(program);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nfor f in \"$@\"; do printf '%s|' \"$f\" >> \"" + log().toUtf8() + "\"; done\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = actions + u'/' + title + QStringLiteral(".desktop");
        QFile entry(path);
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write("[Desktop Entry]\nType=Application\nName=" + title.toUtf8() + "\nMimeType=" + types.toUtf8()
                    + "\nExec=" + program.toUtf8() + " %F\n");
        return path;
    }
    QString log() const { return bench.path(QStringLiteral("registro.log")); }

    ExplorerWindowBench bench;
    QString origin;
    QString folder;
    QString file;
};

TEST_F(ExplorerTransferMenuTest, withoutFavoritesOrRecentsOnlyTheChooserIsOffered)
{
    auto controller = windowAt(origin, 2);
    selectOnly(*controller, file);
    for (const CommandID command : {CommandID::moveTo, CommandID::copyTo}) {
        std::unique_ptr<QMenu> menu(controller->dynamicSubmenu(command));
        ASSERT_TRUE(menu);
        EXPECT_EQ(transferMenuTitles(menu.get()),
                  QStringList{L::string(QStringLiteral("explorer.menu.chooseLocation"))});
    }
    EXPECT_EQ(controller->dynamicSubmenu(CommandID::delete_), nullptr);
}

TEST_F(ExplorerTransferMenuTest, theShownFolderTheSourcesAndWhatLiesInsideThemAreLeftOutAndTenAtMostShow)
{
    auto controller = windowAt(origin, 2);
    controller->list()->selectEverything();
    QStringList expected;
    QStringList favorites{origin, folder, bench.folder(QStringLiteral("Origem ção/sub/funda"))};
    for (int i = 1; i <= 8; ++i) {
        const QString destination = bench.folder(QStringLiteral("Favorita %1 ç").arg(i));
        favorites.append(destination);
        expected.append(destination);
    }
    for (const QString& favorite : favorites)
        controller->treeModel()->addFavorite(favorite);
    bench.recents->recordFolder(expected.first());
    for (int i = 1; i <= 4; ++i) {
        const QString recent = bench.folder(QStringLiteral("Recente %1").arg(i));
        bench.recents->recordFolder(recent);
    }
    std::unique_ptr<QMenu> menu(controller->dynamicSubmenu(CommandID::copyTo));
    ASSERT_TRUE(menu);
    // Every item but the separator and the chooser names its folder in its tool tip.
    QStringList destinations;
    for (const QAction* item : menu->actions().mid(0, menu->actions().size() - 2))
        destinations.append(item->toolTip());
    ASSERT_EQ(destinations.size(), 10);
    EXPECT_EQ(destinations.mid(0, 8), expected) << "favorites first, in their order";
    for (const QString& left : {origin, folder, favorites.at(2)})
        EXPECT_FALSE(destinations.contains(left)) << left.toStdString();
    EXPECT_TRUE(destinations.at(8).contains(QStringLiteral("Recente")));
    const QStringList titles = transferMenuTitles(menu.get());
    EXPECT_EQ(titles.at(10), QStringLiteral("-"));
    EXPECT_EQ(titles.last(), L::string(QStringLiteral("explorer.menu.chooseLocation")));
}

TEST_F(ExplorerTransferMenuTest, aDestinationChosenInTheMenuOrTheChooserReceivesTheSelectionAndBecomesRecent)
{
    const QString listed = bench.folder(QStringLiteral("Lista"));
    const QString chosen = bench.folder(QStringLiteral("Escolhida ção"));
    auto controller = windowAt(origin, 2);
    controller->treeModel()->addFavorite(listed);
    selectOnly(*controller, file);
    std::unique_ptr<QMenu> copyMenu(controller->dynamicSubmenu(CommandID::copyTo));
    QAction* item = transferMenuItem(copyMenu.get(), controller->treeModel()->displayTitle(listed));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(listed + QStringLiteral("/nota\nlinha.txt")); }));
    EXPECT_TRUE(QFileInfo::exists(file)) << "a copy";
    EXPECT_TRUE(bench.recents->folders().contains(listed));

    QString askedStart;
    bench.dialogs->onChooseFolder = [&](const QString& start, const QString&) -> std::optional<QString> {
        askedStart = start;
        return chosen;
    };
    std::unique_ptr<QMenu> moveMenu(controller->dynamicSubmenu(CommandID::moveTo));
    QAction* choose = transferMenuItem(moveMenu.get(), L::string(QStringLiteral("explorer.menu.chooseLocation")));
    ASSERT_NE(choose, nullptr);
    choose->trigger();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(chosen + QStringLiteral("/nota\nlinha.txt")); }));
    EXPECT_FALSE(QFileInfo::exists(file)) << "a move";
    EXPECT_EQ(askedStart, origin);
    // The chooser says what goes: the item by its name on one line.
    EXPECT_TRUE(bench.dialogs->asked.contains(
        QStringLiteral("choose folder: ")
        + L::text("explorer.transfer.chooser.moveOne").arg(QStringLiteral("nota\u240Alinha.txt")) + QStringLiteral(" | ")
        + L::text("explorer.transfer.chooser.moveButton")))
        << bench.dialogs->asked.join(u'|').toStdString();
    EXPECT_TRUE(bench.recents->folders().contains(chosen));

    // A cancelled chooser does nothing.
    const QString other = bench.file(QStringLiteral("Origem ção/outra.txt"));
    // Once the listing has let the moved file go and shows the new one.
    ASSERT_TRUE(waitUntil([&] {
        return controller->list()->entryIndex(other).has_value() && !controller->list()->entryIndex(file).has_value();
    }));
    selectOnly(*controller, other);
    bench.dialogs->onChooseFolder = nullptr;
    const QStringList recents = bench.recents->folders();
    std::unique_ptr<QMenu> again(controller->dynamicSubmenu(CommandID::moveTo));
    transferMenuItem(again.get(), L::string(QStringLiteral("explorer.menu.chooseLocation")))->trigger();
    ASSERT_TRUE(waitUntil([&] { return bench.dialogs->asked.size() == 2; }));
    EXPECT_EQ(bench.recents->folders(), recents);

    // Several items are counted.
    controller->list()->selectEverything();
    const qsizetype count = controller->list()->selectedEntries().size();
    ASSERT_GE(count, 2);
    std::unique_ptr<QMenu> copyMany(controller->dynamicSubmenu(CommandID::copyTo));
    transferMenuItem(copyMany.get(), L::string(QStringLiteral("explorer.menu.chooseLocation")))->trigger();
    ASSERT_TRUE(waitUntil([&] { return bench.dialogs->asked.size() == 3; }));
    EXPECT_EQ(bench.dialogs->asked.last(), QStringLiteral("choose folder: ")
                                               + L::count("explorer.transfer.chooser.copy", count)
                                               + QStringLiteral(" | ") + L::text("explorer.transfer.chooser.copyButton"));
}

TEST_F(ExplorerTransferMenuTest, quickActionsAreOfferedByTheItemsTypes)
{
    const QString image = bench.file(QStringLiteral("Origem ção/foto.jpg"));
    const QString typeless = bench.file(QStringLiteral("Origem ção/dado.semtipo"));
    quickAction(QStringLiteral("Imagens"), QStringLiteral("image/jpeg;"));
    quickAction(QStringLiteral("Qualquer"), QStringLiteral("application/octet-stream;"));
    quickAction(QStringLiteral("Textos"), QStringLiteral("text/plain;"));
    auto controller = windowAt(origin, 4);
    struct Case {
        QStringList selected;
        QStringList offered;
    };
    for (const Case& c : {Case{{image}, {QStringLiteral("Imagens"), QStringLiteral("Qualquer")}},
                          Case{{image, file}, {QStringLiteral("Qualquer")}},
                          Case{{file}, {QStringLiteral("Qualquer"), QStringLiteral("Textos")}},
                          Case{{typeless}, {QStringLiteral("Qualquer")}}}) {
        controller->list()->clearSelection();
        for (const QString& path : c.selected)
            controller->list()->toggleCheckbox(*controller->list()->entryIndex(path));
        ASSERT_EQ(controller->list()->selectedPaths().size(), c.selected.size());
        std::unique_ptr<QMenu> menu(controller->dynamicSubmenu(CommandID::quickActions));
        ASSERT_TRUE(menu) << c.selected.join(u',').toStdString();
        EXPECT_EQ(transferMenuTitles(menu.get()), c.offered) << c.selected.join(u',').toStdString();
    }
    // A folder from the tree, outside the selection, is typed from the disk: only "any item" takes it.
    std::unique_ptr<QMenu> forFolder(controller->quickActionsSubmenu({folder}));
    ASSERT_TRUE(forFolder);
    EXPECT_EQ(transferMenuTitles(forFolder.get()), QStringList{QStringLiteral("Qualquer")});
    controller->list()->clearSelection();
    EXPECT_EQ(controller->dynamicSubmenu(CommandID::quickActions), nullptr);
}

TEST_F(ExplorerTransferMenuTest, aQuickActionsMenuBuiltForATargetRunsOnThatTarget)
{
    const QString image = bench.file(QStringLiteral("Origem ção/foto \xc3\xa7.jpg"));
    quickAction(QStringLiteral("Qualquer"), QStringLiteral("application/octet-stream;"));
    auto controller = windowAt(origin, 3);
    selectOnly(*controller, image);
    std::unique_ptr<QMenu> menu(controller->quickActionsSubmenu({image}));
    ASSERT_TRUE(menu);
    EXPECT_EQ(controller->quickActionsTarget(), QStringList{image});
    // The selection moves on before the item is chosen.
    selectOnly(*controller, file);
    menu->actions().first()->trigger();
    // The shell opens the log before it writes: wait for the whole line.
    QString written;
    EXPECT_TRUE(waitUntil([&] {
        QFile file(log());
        written = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        return written.endsWith(u'|');
    }));
    EXPECT_EQ(written, image + u'|');
}

}  // namespace
}  // namespace qv::explorerapp::test
