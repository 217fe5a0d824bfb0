#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Keys/KeyCode.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/UndoStack.h"
#include "ManualRevealScheduler.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/RenameField.h"
#include "ListViewTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace {

using qv::explorer::ExplorerSettings;
using qv::explorer::SortField;
using qv::explorerapp::ListEditAction;
using qv::explorerapp::ListViewController;
using qv::explorerapp::OperationRunner;
using qv::explorerapp::PendingOperations;
using qv::explorerapp::RenameField;
using qv::test::ListViewTestBench;
using qv::test::waitUntil;

/// A folder of three files of growing size: by name "b", "c\n", "relatório.final.txt"; by size the reverse.
struct RenameTestBench : ListViewTestBench {
    int beeps = 0;
    qv::explorerapp::test::ManualRevealScheduler manual;
    std::unique_ptr<qv::explorer::UndoStack> undo =
        std::make_unique<qv::explorer::UndoStack>(qv::explorer::UndoStack::defaultLimit, fs);
    std::shared_ptr<qv::explorerapp::RecordingExplorerDialogs> dialogs =
        std::make_shared<qv::explorerapp::RecordingExplorerDialogs>();
    std::unique_ptr<OperationRunner> runner = std::make_unique<OperationRunner>(OperationRunner::Services{
        fs, undo.get(), dialogs, manual.clock.function(), manual.scheduler(), [] {}, {}});

    RenameTestBench()
    {
        list->setRunner(runner.get(), undo.get());
        fs->add(QStringLiteral("/f/relatório.final.txt"), false, 1);
        fs->add(QStringLiteral("/f/c\nline.txt"), false, 2);
        fs->add(QStringLiteral("/f/b.txt"), false, 3);
        fs->add(QStringLiteral("/f/.escondido"), false, 0, true);
        list->setRenameBeep([this] { ++beeps; });
    }
    ~RenameTestBench() { list.reset(); }
    qsizetype entryNamed(const QString& name) const { return names().indexOf(name); }
    /// "/f" listed with these settings, on screen.
    bool showOnScreen(const ExplorerSettings& settings)
    {
        list->applyPresentation(settings);
        if (!showAndWait(QStringLiteral("/f")))
            return false;
        putOnScreen();
        return true;
    }
    bool runnerIdle() const { return waitUntil([] { return PendingOperations::count() == 0; }); }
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
    ASSERT_TRUE(bench.showOnScreen(settings));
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
    ASSERT_TRUE(bench.runnerIdle());
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());
    EXPECT_EQ(bench.undo->count(), 0);
    EXPECT_TRUE(bench.fs->exists(QStringLiteral("/f/relatório.final.txt")));
    EXPECT_FALSE(bench.fs->exists(QStringLiteral("/f/other.txt")));
}

TEST(ListRename, ASlashBeepsAndKeepsEditingThenTheCorrectedNameGoesToTheRunner)
{
    RenameTestBench bench;
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    const qsizetype entry = bench.entryNamed(QStringLiteral("c\nline.txt"));
    bench.list->beginRename(entry);
    RenameField* field = bench.list->renameField();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("c/line.txt"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(bench.beeps, 1);
    EXPECT_TRUE(bench.list->isRenaming());
    EXPECT_EQ(qv::rerurToolTip(field), qv::L::string(QStringLiteral("explorer.name.error.containsSlash")));
    // A name another item has, hidden ones included, is refused the same way; the item's own name is no rename
    // of another.
    for (const QString& taken : {QStringLiteral("b.txt"), QStringLiteral(".escondido")}) {
        field->setText(taken);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(bench.list->isRenaming()) << taken.toStdString();
        EXPECT_EQ(qv::rerurToolTip(field), qv::L::string(QStringLiteral("explorer.name.error.exists")));
    }
    EXPECT_EQ(bench.beeps, 3);
    ASSERT_TRUE(bench.runnerIdle());
    EXPECT_TRUE(bench.fs->exists(QStringLiteral("/f/c\nline.txt")));
    field->setText(QStringLiteral("ç\nlinha.txt"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(bench.list->isRenaming());

    // The runner renames on disk with one undo step; the renamed item is selected once listed.
    ASSERT_TRUE(waitUntil([&] { return bench.fs->exists(QStringLiteral("/f/ç\nlinha.txt")); }));
    ASSERT_TRUE(bench.runnerIdle());
    EXPECT_FALSE(bench.fs->exists(QStringLiteral("/f/c\nline.txt")));
    EXPECT_EQ(bench.undo->count(), 1);
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());
    bench.list->reload();
    ASSERT_TRUE(
        waitUntil([&] { return bench.list->selectedPaths() == QStringList{QStringLiteral("/f/ç\nlinha.txt")}; }));
}

/// Where a widget is on the screen.
QRect renameScreenRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The table, the list and the icon grids share the rename field: the reason for a refusal shows beside the field,
// outside the item view that assistive technology reads by its cells, follows the field as the view moves, and
// leaves with the field.
TEST(ListRename, TheReasonForARefusalShowsBesideTheFieldInEveryViewMode)
{
    for (const qv::explorer::ViewMode mode :
         {qv::explorer::ViewMode::details, qv::explorer::ViewMode::list, qv::explorer::ViewMode::largeIcons}) {
        SCOPED_TRACE(int(mode));
        RenameTestBench bench;
        ExplorerSettings settings;
        settings.defaultViewMode = mode;
        ASSERT_TRUE(bench.showOnScreen(settings));
        bench.list->beginRename(bench.entryNamed(QStringLiteral("relatório.final.txt")));
        RenameField* field = bench.list->renameField();
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("bad/name"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(bench.list->isRenaming());
        const QPointer<QLabel> label = field->window()->findChild<QLabel*>(QStringLiteral("renameField.refusal"));
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->accessibleName(), qv::L::string(QStringLiteral("explorer.name.error.containsSlash")));
        for (QWidget* w = field; w; w = w->parentWidget()) {
            if (qobject_cast<QAbstractItemView*>(w))
                EXPECT_FALSE(w->isAncestorOf(label));
        }
        EXPECT_FALSE(renameScreenRect(label).intersects(renameScreenRect(field)));
        EXPECT_EQ(renameScreenRect(label).left(), renameScreenRect(field).left());

        field->setText(QStringLiteral("b.txt"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(label->accessibleName(), qv::L::string(QStringLiteral("explorer.name.error.exists")));
        QWidget* surface = field->parentWidget();
        surface->move(surface->pos() + QPoint(12, 0));
        EXPECT_EQ(renameScreenRect(label).left(), renameScreenRect(field).left());

        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_FALSE(bench.list->isRenaming());
        EXPECT_FALSE(label->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(label);
    }
}

// A name another program took after the listing: the field lets it through, the runner refuses it on disk and
// tells why, and the item keeps its name and its row.
TEST(ListRename, ANameTakenOnDiskIsRefusedByTheRunnerAndTheItemKeepsItsName)
{
    RenameTestBench bench;
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    bench.fs->add(QStringLiteral("/f/novo.txt"), false, 9);
    bench.list->beginRename(bench.entryNamed(QStringLiteral("b.txt")));
    RenameField* field = bench.list->renameField();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("novo.txt"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(bench.list->isRenaming());
    ASSERT_TRUE(waitUntil([&] { return !bench.dialogs->asked.isEmpty(); }));
    ASSERT_TRUE(bench.runnerIdle());
    EXPECT_TRUE(bench.dialogs->asked.first().contains(
        qv::L::string(QStringLiteral("explorer.name.error.exists")).section(u'%', 0, 0)));
    EXPECT_TRUE(bench.fs->exists(QStringLiteral("/f/b.txt")));
    EXPECT_EQ(bench.undo->count(), 0);
    EXPECT_EQ(bench.names().count(QStringLiteral("b.txt")), 1);
    EXPECT_EQ(bench.list->selectedPaths(), QStringList{QStringLiteral("/f/b.txt")});
}

// Undo and redo stay with the runner's history, except while a name is edited: the field has its own.
TEST(ListRename, UndoAndRedoAreDisabledWhileRenaming)
{
    RenameTestBench bench;
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    auto* table = bench.list->table();
    EXPECT_FALSE(table->isEditActionEnabled(ListEditAction::undo));
    EXPECT_FALSE(table->isEditActionEnabled(ListEditAction::redo));
    bench.runner->rename(QStringLiteral("/f/b.txt"), QStringLiteral("b2.txt"));
    bench.runner->rename(QStringLiteral("/f/c\nline.txt"), QStringLiteral("c.txt"));
    ASSERT_TRUE(waitUntil([&] { return bench.undo->count() == 2; }));
    ASSERT_TRUE(bench.runnerIdle());
    EXPECT_TRUE(table->isEditActionEnabled(ListEditAction::undo));
    EXPECT_FALSE(table->isEditActionEnabled(ListEditAction::redo));
    table->triggerEditAction(ListEditAction::undo);
    ASSERT_TRUE(waitUntil([&] { return bench.undo->canRedo(); }));
    ASSERT_TRUE(bench.runnerIdle());
    EXPECT_TRUE(bench.fs->exists(QStringLiteral("/f/c\nline.txt")));
    EXPECT_TRUE(table->isEditActionEnabled(ListEditAction::undo));
    EXPECT_TRUE(table->isEditActionEnabled(ListEditAction::redo));

    bench.list->beginRename(0);
    ASSERT_TRUE(bench.list->isRenaming());
    EXPECT_FALSE(table->isEditActionEnabled(ListEditAction::undo));
    EXPECT_FALSE(table->isEditActionEnabled(ListEditAction::redo));
    QTest::keyClick(bench.list->renameField(), Qt::Key_Escape);
    EXPECT_TRUE(table->isEditActionEnabled(ListEditAction::undo));
    EXPECT_TRUE(table->isEditActionEnabled(ListEditAction::redo));
}

// A new item is renamed in place as soon as a listing holds it, even several listings later; search results
// drop the wish.
TEST(ListRename, ANewItemIsRenamedOnceListed)
{
    RenameTestBench bench;
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    bench.putOnScreen();
    bench.list->createItem(qv::explorer::NewItemKind::folder);
    ASSERT_TRUE(waitUntil([&] { return bench.list->isRenaming(); }));
    ASSERT_TRUE(bench.runnerIdle());
    RenameField* field = bench.list->renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(bench.list->selectedPaths().size(), 1);
    EXPECT_TRUE(bench.fs->exists(bench.list->selectedPaths().first()));
    EXPECT_EQ(field->selectedText(), field->text()) << "a folder's whole name";
    QTest::keyClick(field, Qt::Key_Escape);

    bench.list->setPendingEdit(QStringLiteral("/f/later.txt"));
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    bench.list->reload();
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));
    EXPECT_FALSE(bench.list->isRenaming());
    EXPECT_EQ(bench.list->pendingEdit(), QStringLiteral("/f/later.txt"));
    bench.fs->add(QStringLiteral("/f/later.txt"), false, 1);
    bench.list->reload();
    ASSERT_TRUE(waitUntil([&] { return bench.list->isRenaming(); }));
    EXPECT_EQ(bench.list->renameField()->selectedText(), QStringLiteral("later"));
    EXPECT_FALSE(bench.list->pendingEdit().has_value());
    QTest::keyClick(bench.list->renameField(), Qt::Key_Escape);

    bench.list->setPendingEdit(QStringLiteral("/f/b.txt"));
    bench.list->beginSearch();
    EXPECT_FALSE(bench.list->pendingEdit().has_value());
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

    auto* timer = bench.list->findChild<QTimer*>(QStringLiteral("explorer.list.clickToRename"));
    ASSERT_NE(timer, nullptr);
    const auto fireNow = [&] {
        timer->setInterval(0);
        EXPECT_TRUE(waitUntil([&] { return !timer->isActive(); }));
        QCoreApplication::processEvents();
        timer->setInterval(60000);
    };

    // A reload before the interval ends stops the wait: nothing is renamed.
    bench.list->select(0, false);
    QTest::mouseClick(bench.viewport(), Qt::LeftButton, {}, bench.namePoint(0));
    ASSERT_TRUE(bench.list->isClickToRenamePending());
    const QString gone = bench.list->entries().at(0).id;
    ASSERT_TRUE(bench.fs->removeItem(gone, {}).has_value());
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    bench.list->reload();
    ASSERT_TRUE(waitUntil([&] { return !adopted.isEmpty(); }));
    ASSERT_FALSE(bench.list->entryIndex(gone).has_value());
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(bench.list->isRenaming());

    // Another item selected meanwhile (not by a press, which would stop the wait): nothing is renamed.
    bench.list->select(0, false);
    QTest::mouseClick(bench.viewport(), Qt::LeftButton, {}, bench.namePoint(0));
    ASSERT_TRUE(bench.list->isClickToRenamePending());
    bench.list->select(1, false);
    fireNow();
    EXPECT_FALSE(bench.list->isRenaming());

    // The item leaves the presented listing without a reload (hidden items hidden again): nothing is renamed.
    bench.list->toggleFilter(ListViewController::FilterFlag::showsHidden);
    const qsizetype hidden = bench.entryNamed(QStringLiteral(".escondido"));
    ASSERT_GE(hidden, 0);
    bench.list->select(hidden, false);
    QTest::mouseClick(bench.viewport(), Qt::LeftButton, {}, bench.namePoint(hidden));
    ASSERT_TRUE(bench.list->isClickToRenamePending());
    bench.list->toggleFilter(ListViewController::FilterFlag::showsHidden);
    ASSERT_LT(bench.entryNamed(QStringLiteral(".escondido")), 0);
    fireNow();
    EXPECT_FALSE(bench.list->isRenaming());
}

TEST(ListRename, TheRenameKeyRenamesTheCursorsItem)
{
    struct Case {
        const char* what;
        QList<qsizetype> selected;
        bool renames;
    };
    const Case cases[] = {
        {"one selected", {1}, true},
        {"none selected", {}, false},
        {"two selected: the cursor's", {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenameTestBench bench;
        ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
        bench.putOnScreen();
        for (const qsizetype entry : c.selected)
            bench.list->select(entry, entry != c.selected.first());
        // As the X server delivers it: the listing reads the key from its X keycode.
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, qv::x11Keycode(qv::KeyCode::f2), 0, 0);
        QCoreApplication::sendEvent(bench.list->table(), &f2);
        EXPECT_EQ(bench.list->isRenaming(), c.renames);
        if (c.renames) {
            EXPECT_EQ(bench.list->renameField()->text(), bench.names().at(c.selected.last()));
        }
    }
}

}  // namespace
