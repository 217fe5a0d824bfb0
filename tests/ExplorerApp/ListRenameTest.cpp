#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <QTimer>
#include <QTreeView>

#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/RenameField.h"
#include "ListViewTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace {

using qv::explorer::ExplorerSettings;
using qv::explorer::SortField;
using qv::explorerapp::ListViewController;
using qv::explorerapp::RenameField;
using qv::test::ListViewTestBench;
using qv::test::waitUntil;

/// A folder of three files of growing size: by name "b", "c\n", "relatório.final.txt"; by size the reverse.
struct RenameTestBench : ListViewTestBench {
    int beeps = 0;
    RenameTestBench()
    {
        fs->add(QStringLiteral("/f/relatório.final.txt"), false, 1);
        fs->add(QStringLiteral("/f/c\nline.txt"), false, 2);
        fs->add(QStringLiteral("/f/b.txt"), false, 3);
        fs->add(QStringLiteral("/f/.escondido"), false, 0, true);
        list->setRenameBeep([this] { ++beeps; });
    }
    qsizetype entryNamed(const QString& name) const { return names().indexOf(name); }
    /// Where the entry's name text, or its icon, is in the table's viewport.
    QPoint namePoint(qsizetype entry, bool onIcon = false) const
    {
        const QModelIndex index =
            list->model()->index(int(list->rows().row(entry)), list->model()->section(qv::explorer::ListColumn::name));
        const auto layout = qv::explorerapp::ListCellDelegate::nameLayout(list->table()->visualRect(index), false);
        return onIcon ? layout.icon.center() : QPoint(layout.text.left() + 3, layout.text.center().y());
    }
    QWidget* viewport() const { return list->table()->viewport(); }
};

TEST(ListRename, RefusedWhereNoRenameIsPossible)
{
    struct Case {
        const char* what;
        std::function<void(ListViewController&)> setUp;
        qsizetype entry;
    };
    const Case cases[] = {
        {"entry not listed", [](ListViewController&) {}, 3},
        {"negative entry", [](ListViewController&) {}, -1},
        {"folder not writable", [](ListViewController& l) { l.setFolderWritable([] { return false; }); }, 0},
        {"command hidden", [](ListViewController& l) { l.setRenameHidden(true); }, 0},
        {"search results", [](ListViewController& l) { l.beginSearch(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenameTestBench bench;
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        c.setUp(*bench.list);
        bench.list->beginRename(c.entry);
        EXPECT_FALSE(bench.list->isRenaming());
        EXPECT_EQ(bench.list->renameField(), nullptr);
    }
    RenameTestBench writable;
    ASSERT_TRUE(writable.showAndWait(QStringLiteral("/f")));
    writable.list->setFolderWritable([] { return true; });
    writable.list->beginRename(0);
    EXPECT_TRUE(writable.list->isRenaming());
}

TEST(ListRename, TheFieldShowsTheFullNameAndEscapeSendsNothing)
{
    RenameTestBench bench;
    ExplorerSettings settings;
    settings.showsExtensions = false;
    bench.list->applyPresentation(settings);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    QSignalSpy requested(bench.list.get(), &ListViewController::renameRequested);
    const qsizetype entry = bench.entryNamed(QStringLiteral("relatório.final.txt"));
    ASSERT_GE(entry, 0);
    bench.list->beginRename(entry);
    RenameField* field = bench.list->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("relatório.final.txt"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("relatório.final"));
    EXPECT_EQ(bench.list->selectedPaths(), QStringList{QStringLiteral("/f/relatório.final.txt")});
    field->setText(QStringLiteral("other.txt"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(bench.list->isRenaming());
    EXPECT_EQ(bench.list->renameField(), nullptr);
    EXPECT_EQ(requested.count(), 0);
    EXPECT_TRUE(bench.fs->exists(QStringLiteral("/f/relatório.final.txt")));
}

TEST(ListRename, ASlashBeepsAndKeepsEditingThenTheCorrectedNameGoesToTheRunner)
{
    RenameTestBench bench;
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    QSignalSpy requested(bench.list.get(), &ListViewController::renameRequested);
    const qsizetype entry = bench.entryNamed(QStringLiteral("c\nline.txt"));
    bench.list->beginRename(entry);
    RenameField* field = bench.list->renameField();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("c/line.txt"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(bench.beeps, 1);
    EXPECT_TRUE(bench.list->isRenaming());
    EXPECT_EQ(requested.count(), 0);
    // A name another item has, hidden ones included, is refused the same way; the item's own name is no rename
    // of another.
    for (const QString& taken : {QStringLiteral("b.txt"), QStringLiteral(".escondido")}) {
        field->setText(taken);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(bench.list->isRenaming()) << taken.toStdString();
        EXPECT_EQ(qv::rerurToolTip(field), qv::L::string(QStringLiteral("explorer.name.error.exists")));
    }
    EXPECT_EQ(bench.beeps, 3);
    EXPECT_EQ(requested.count(), 0);
    field->setText(QStringLiteral("ç\nlinha.txt"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(bench.list->isRenaming());
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().at(0).toString(), QStringLiteral("/f/c\nline.txt"));
    EXPECT_EQ(requested.first().at(1).toString(), QStringLiteral("ç\nlinha.txt"));

    // The runner's answer: the renamed item is selected once listed.
    ASSERT_TRUE(
        bench.fs->moveItem(QStringLiteral("/f/c\nline.txt"), QStringLiteral("/f/ç\nlinha.txt"), {}).has_value());
    bench.list->renameFinished(QStringLiteral("/f/ç\nlinha.txt"));
    bench.list->reload();
    ASSERT_TRUE(
        waitUntil([&] { return bench.list->selectedPaths() == QStringList{QStringLiteral("/f/ç\nlinha.txt")}; }));
}

TEST(ListRename, ListingsAndReloadsDuringTheEditWaitForItsEnd)
{
    RenameTestBench bench;
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    const QStringList byName = bench.names();
    bench.list->beginRename(0);
    ASSERT_TRUE(bench.list->isRenaming());

    // Two listings arrive: the newer one is shown after the edit, the older never.
    bench.list->sortBy(SortField::size);
    bench.list->sortAscending(false);
    // Two reloads asked for: one runs.
    bench.fs->add(QStringLiteral("/f/a-new.txt"), false, 4);
    bench.list->reload();
    bench.list->reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.names(), byName);
    EXPECT_TRUE(bench.list->isRenaming());

    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    QTest::keyClick(bench.list->renameField(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return bench.names().contains(QStringLiteral("a-new.txt")); }));
    EXPECT_EQ(bench.names(), (QStringList{QStringLiteral("a-new.txt"), QStringLiteral("b.txt"),
                                          QStringLiteral("c\nline.txt"), QStringLiteral("relatório.final.txt")}));
    // The parked listing and the one reload.
    EXPECT_EQ(adopted.count(), 2);
}

TEST(ListRename, ASlowSecondClickOnTheNameOfTheOnlySelectedItemRenamesIt)
{
    struct Case {
        const char* what;
        /// Entries selected before the click.
        QList<qsizetype> selected;
        bool onIcon;
        bool renames;
    };
    const Case cases[] = {
        {"the name of the only selected item", {0}, false, true},
        {"its icon", {0}, true, false},
        {"an item not selected before", {1}, false, false},
        {"one of two selected", {0, 1}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenameTestBench bench;
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        bench.putOnScreen();
        bench.list->setClickToRenameInterval(0);
        for (const qsizetype entry : c.selected)
            bench.list->select(entry, entry != c.selected.first());
        QTest::mouseClick(bench.viewport(), Qt::LeftButton, {}, bench.namePoint(0, c.onIcon));
        EXPECT_EQ(bench.list->isClickToRenamePending(), c.renames);
        ASSERT_TRUE(waitUntil([&] { return !bench.list->isClickToRenamePending(); }));
        EXPECT_EQ(bench.list->isRenaming(), c.renames);
        if (c.renames) {
            EXPECT_EQ(bench.list->renameField()->text(), bench.names().at(0));
        }
    }
}

TEST(ListRename, ADoubleClickOrAVanishedItemEndsAWaitingClickToRename)
{
    RenameTestBench bench;
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    bench.list->setClickToRenameInterval(60000);
    bench.list->select(0, false);
    QTest::mouseClick(bench.viewport(), Qt::LeftButton, {}, bench.namePoint(0));
    ASSERT_TRUE(bench.list->isClickToRenamePending());
    QTest::mouseDClick(bench.viewport(), Qt::LeftButton, {}, bench.namePoint(0));
    EXPECT_FALSE(bench.list->isClickToRenamePending());

    // The item leaves in a reload before the interval ends: nothing is renamed.
    bench.list->select(0, false);
    QTest::mouseClick(bench.viewport(), Qt::LeftButton, {}, bench.namePoint(0));
    ASSERT_TRUE(bench.list->isClickToRenamePending());
    const QString gone = bench.list->entries().at(0).id;
    ASSERT_TRUE(bench.fs->removeItem(gone, {}).has_value());
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    bench.list->reload();
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));
    ASSERT_FALSE(bench.list->entryIndex(gone).has_value());
    auto* timer = bench.list->findChild<QTimer*>(QStringLiteral("explorer.list.clickToRename"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    timer->setInterval(0);
    ASSERT_TRUE(waitUntil([&] { return !timer->isActive(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bench.list->isRenaming());
}

TEST(ListRename, TheRenameKeyRenamesTheOneSelectedItem)
{
    struct Case {
        const char* what;
        QList<qsizetype> selected;
        bool renames;
    };
    const Case cases[] = {
        {"one selected", {1}, true},
        {"none selected", {}, false},
        {"two selected", {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenameTestBench bench;
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        bench.putOnScreen();
        for (const qsizetype entry : c.selected)
            bench.list->select(entry, entry != c.selected.first());
        QTest::keyClick(bench.list->table(), Qt::Key_F2);
        EXPECT_EQ(bench.list->isRenaming(), c.renames);
        if (c.renames) {
            EXPECT_EQ(bench.list->renameField()->text(), bench.names().at(c.selected.first()));
        }
    }
}

}  // namespace
