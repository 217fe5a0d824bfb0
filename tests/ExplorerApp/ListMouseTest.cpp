#include <algorithm>

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ListViewTestSupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Keys/KeyCode.h"

namespace {

using qv::ModifierCombo;
using qv::ShortcutPolicy;
using qv::explorer::ExplorerSettings;
using qv::explorer::FileEntry;
using qv::explorer::GroupField;
using qv::explorer::ListColumn;
using qv::explorer::SearchHit;
using qv::explorer::SelectionModel;
using qv::explorerapp::ListCellDelegate;
using qv::explorerapp::ListViewController;
using qv::test::ListViewTestBench;
using Indices = SelectionModel::Indices;

/// Five files "a.txt" … "e.txt" on screen, and the mouse driven into the table's viewport with explicit times, so
/// that presses far apart never make a double click.
struct MouseBench : ListViewTestBench {
    quint64 clock = 1'000'000;

    explicit MouseBench(GroupField grouping = GroupField::none, bool checkboxes = false, bool singleClick = false)
    {
        ExplorerSettings settings;
        settings.groupField = grouping;
        settings.usesCheckboxes = checkboxes;
        settings.opensOnSingleClick = singleClick;
        list->applyPresentation(settings);
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            fs->add(QStringLiteral("/f/") + QLatin1String(name), false, 1);
        list->setClickToRenameInterval(60'000);
    }
    bool load(const QString& folder = QStringLiteral("/f"))
    {
        if (!showAndWait(folder))
            return false;
        putOnScreen();
        return true;
    }
    QWidget* viewport() const { return list->table()->viewport(); }
    QRect cell(int row, ListColumn column) const
    {
        return list->table()->visualRect(list->model()->index(row, list->model()->section(column)));
    }
    int rowOf(qsizetype entry) const { return int(list->rows().row(entry)); }
    /// On the name's text, on the icon, or in the size column (away from the icon and the name).
    QPoint onName(qsizetype entry) const
    {
        const QRect text = ListCellDelegate::nameLayout(cell(rowOf(entry), ListColumn::name), checkboxesShown()).text;
        return QPoint(text.left() + 3, text.center().y());
    }
    QPoint onIcon(qsizetype entry) const
    {
        return ListCellDelegate::nameLayout(cell(rowOf(entry), ListColumn::name), checkboxesShown()).icon.center();
    }
    QPoint onBox(qsizetype entry) const
    {
        return ListCellDelegate::nameLayout(cell(rowOf(entry), ListColumn::name), true).checkbox.center();
    }
    QPoint offHandle(int row) const { return cell(row, ListColumn::size).center(); }
    /// Below the last row.
    QPoint emptyArea() const
    {
        const QRect last = cell(list->model()->rowCount() - 1, ListColumn::kind);
        return QPoint(last.center().x(), last.bottom() + 40);
    }
    bool checkboxesShown() const { return list->model()->presentation().usesCheckboxes; }

    void send(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, viewport()->mapToGlobal(at), button, held, modifiers);
        event.setTimestamp(clock);
        clock += 10;
        QCoreApplication::sendEvent(viewport(), &event);
    }
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {}) { send(QEvent::MouseButtonPress, at, modifiers); }
    void drag(QPoint to, Qt::KeyboardModifiers modifiers = {}) { send(QEvent::MouseMove, to, modifiers); }
    void release(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseButtonRelease, at, modifiers);
        clock += 10'000;
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        press(at, modifiers);
        release(at, modifiers);
    }
    void doubleClick(QPoint at)
    {
        press(at);
        send(QEvent::MouseButtonRelease, at);
        send(QEvent::MouseButtonDblClick, at);
        release(at);
    }
    Indices selected() const { return list->selection().selected(); }
    Indices tableRows() const
    {
        Indices rows;
        for (const QModelIndex& index : list->table()->selectionModel()->selectedRows())
            rows.insert(index.row());
        return rows;
    }
};

// Plain, Shift and Command clicks on the icon or the name; the primary modifier decides what Control does: with
// Control primary it toggles like Command, with the command key (Super) primary it asks for the context menu.
TEST(ListMouse, ClicksWithEachModifier)
{
    struct Case {
        const char* what;
        ShortcutPolicy policy;
        Qt::KeyboardModifiers modifiers;
        Indices selected;
        int menus;
    };
    const Case cases[] = {
        {"shift extends from the anchor", {}, Qt::ShiftModifier, {1, 2, 3}, 0},
        {"control toggles while control is primary", {}, Qt::ControlModifier, {1, 3}, 0},
        {"meta toggles as the command key", {}, Qt::MetaModifier, {1, 3}, 0},
        // The menu's click selects the row under it, as a secondary click does.
        {"control opens the menu while command is primary", {ModifierCombo::command}, Qt::ControlModifier, {3}, 1},
        {"shift wins over control", {ModifierCombo::command}, Qt::ControlModifier | Qt::ShiftModifier, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        ASSERT_TRUE(bench.load());
        bench.list->setShortcutPolicy(c.policy);
        QSignalSpy menus(bench.list->table(), &qv::explorerapp::ListTableView::contextMenuRequested);
        bench.click(bench.onName(1));
        EXPECT_EQ(bench.selected(), Indices{1});
        bench.click(bench.onIcon(3), c.modifiers);
        EXPECT_EQ(bench.selected(), c.selected);
        EXPECT_EQ(bench.tableRows(), c.selected);
        EXPECT_EQ(menus.count(), c.menus);
        EXPECT_EQ(bench.list->cursor(), 3);
        EXPECT_EQ(bench.shownMenus, c.menus);
    }
}

// A double click opens wherever it lands on an item row, reveals a search hit instead, and does nothing on a
// group's header row; a single click opens only while items open on a single click, and then never renames.
TEST(ListMouse, DoubleClicksOpenAndHeaderRowsTakeNothing)
{
    MouseBench grouped(GroupField::kind);
    grouped.fs->add(QStringLiteral("/f/pasta"), true);
    ASSERT_TRUE(grouped.load());
    ASSERT_FALSE(grouped.list->rows().entry(0).has_value());
    QSignalSpy opened(grouped.list.get(), &ListViewController::openRequested);
    QSignalSpy revealed(grouped.list.get(), &ListViewController::revealResultRequested);
    grouped.click(grouped.onName(1));
    grouped.doubleClick(grouped.offHandle(0));  // the header row
    grouped.click(grouped.offHandle(0));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(grouped.selected(), Indices{1});
    const qsizetype file = grouped.list->entryIndex(QStringLiteral("/f/c.txt")).value();
    grouped.doubleClick(grouped.offHandle(grouped.rowOf(file)));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().at(0).value<FileEntry>().id, QStringLiteral("/f/c.txt"));
    grouped.doubleClick(grouped.onName(file));
    EXPECT_EQ(opened.count(), 2);
    EXPECT_FALSE(grouped.list->isClickToRenamePending());

    FileEntry hit;
    hit.id = QStringLiteral("/elsewhere/hit.txt");
    hit.name = hit.displayName = QStringLiteral("hit.txt");
    grouped.list->beginSearch();
    grouped.list->showSearchResults({SearchHit{hit, std::nullopt}});
    grouped.doubleClick(grouped.onName(0));
    ASSERT_EQ(revealed.count(), 1);
    EXPECT_EQ(revealed.first().at(0).value<FileEntry>().id, hit.id);
    EXPECT_EQ(opened.count(), 2);

    MouseBench single(GroupField::none, false, true);
    ASSERT_TRUE(single.load());
    single.list->setClickToRenameInterval(0);
    QSignalSpy singleOpened(single.list.get(), &ListViewController::openRequested);
    single.click(single.onName(2));
    single.click(single.onName(2));  // the only selected item's name: opens again, never renames
    single.click(single.offHandle(4));
    EXPECT_EQ(singleOpened.count(), 3);
    EXPECT_FALSE(single.list->isClickToRenamePending());
    QCoreApplication::processEvents();
    EXPECT_FALSE(single.list->isRenaming());
}

// A click, then Ctrl+A or an arrow, then at once a click at the same place: Qt makes the second press a double
// click, but the selection changed between the two, so it is a click of its own. It selects its item alone, in the
// table too, and opens nothing; a true double click right after still opens.
TEST(ListMouse, AQuickClickAfterTheSelectionChangedIsNoDoubleClick)
{
    struct Case {
        const char* what;
        bool onName;
        bool selectsAll;
    };
    const Case cases[] = {
        {"select all, on the name", true, true},
        {"select all, beside the name", false, true},
        {"an arrow, on the name", true, false},
        {"an arrow, beside the name", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench;
        ASSERT_TRUE(bench.load());
        QSignalSpy opened(bench.list.get(), &ListViewController::openRequested);
        const QPoint at = c.onName ? bench.onName(1) : bench.offHandle(bench.rowOf(1));
        bench.press(at);
        bench.send(QEvent::MouseButtonRelease, at);
        ASSERT_EQ(bench.selected(), Indices{1});
        if (c.selectsAll) {
            bench.list->selectEverything();
            ASSERT_EQ(bench.selected(), (Indices{0, 1, 2, 3, 4}));
        } else {
            // As the X server delivers it: the listing reads the key's X keycode.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, qv::x11Keycode(qv::KeyCode::down), 0, 0);
            QCoreApplication::sendEvent(bench.list->table(), &down);
            ASSERT_EQ(bench.selected(), Indices{2});
        }
        bench.send(QEvent::MouseButtonDblClick, at);
        bench.release(at);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(bench.selected(), Indices{1});
        EXPECT_EQ(bench.tableRows(), Indices{1});
        bench.doubleClick(at);
        EXPECT_EQ(opened.count(), 1);
    }
}

// A press away from the icon and the name stays a press for 3 points of movement (its release selects the row
// alone) and becomes a marquee at 4.
TEST(ListMouse, ARowPressBecomesAMarqueeAtTheDragThreshold)
{
    MouseBench bench;
    ASSERT_TRUE(bench.load());
    bench.click(bench.onName(0));
    bench.click(bench.onName(2), Qt::ShiftModifier);
    ASSERT_EQ(bench.selected(), (Indices{0, 1, 2}));

    const QPoint start = bench.offHandle(1);
    bench.press(start);
    EXPECT_EQ(bench.selected(), (Indices{0, 1, 2})) << "a press on a selected row keeps the selection";
    bench.drag(start + QPoint(3, 0));
    EXPECT_FALSE(bench.list->isMarqueeActive());
    bench.release(start + QPoint(3, 0));
    EXPECT_EQ(bench.selected(), Indices{1});
    EXPECT_EQ(bench.list->cursor(), 1);

    bench.press(bench.offHandle(3));
    EXPECT_EQ(bench.selected(), Indices{3}) << "a row not selected is selected at the press";
    bench.drag(bench.offHandle(3) + QPoint(0, 4));
    EXPECT_TRUE(bench.list->isMarqueeActive());
    ASSERT_NE(bench.list->marqueeOverlay(), nullptr);
    const int rowHeight = bench.cell(0, ListColumn::name).height();
    bench.drag(bench.offHandle(3) + QPoint(0, rowHeight));
    EXPECT_EQ(bench.selected(), (Indices{3, 4}));
    bench.release(bench.offHandle(3) + QPoint(0, rowHeight));
    EXPECT_FALSE(bench.list->isMarqueeActive());
    EXPECT_EQ(bench.list->marqueeOverlay(), nullptr);
    EXPECT_EQ(bench.selected(), (Indices{3, 4}));
    EXPECT_EQ(bench.list->cursor(), 4);
}

// From the empty area below the rows: Command keeps what was selected under the marquee, Shift and a plain press
// start from nothing. A drag straight up (no width) still selects, header rows never join, and a step that selects
// what is already selected changes nothing.
TEST(ListMouse, MarqueeFromTheEmptyArea)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        bool keepsBase;
    };
    const Case cases[] = {
        {"plain", Qt::NoModifier, false},
        {"shift", Qt::ShiftModifier, false},
        {"command", Qt::ControlModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MouseBench bench(GroupField::kind);
        bench.fs->add(QStringLiteral("/f/pasta"), true);
        ASSERT_TRUE(bench.load());
        // Two groups, the folder's and the files': a header row before each.
        ASSERT_EQ(bench.list->model()->rowCount(), 8);
        Indices headers;
        for (int row = 0; row < 8; ++row)
            if (!bench.list->rows().entry(row))
                headers.insert(row);
        ASSERT_EQ(headers.size(), 2u);
        ASSERT_TRUE(headers.contains(0));
        const qsizetype first = *bench.list->rows().entry(1);
        const qsizetype last = *bench.list->rows().entry(7);
        bench.click(bench.onName(first));
        const QPoint start = bench.emptyArea();
        bench.press(start, c.modifiers);
        EXPECT_EQ(bench.selected(), c.keepsBase ? Indices{first} : Indices{}) << "at the press";
        EXPECT_EQ(bench.list->cursor().has_value(), c.keepsBase);

        QSignalSpy changes(bench.list.get(), &ListViewController::statusChanged);
        const QRect lastRow = bench.cell(7, ListColumn::kind);
        bench.drag(QPoint(start.x(), lastRow.center().y()), c.modifiers);
        Indices expected = c.keepsBase ? Indices{first, last} : Indices{last};
        EXPECT_EQ(bench.selected(), expected);
        bench.drag(QPoint(start.x(), lastRow.center().y() - 2), c.modifiers);
        EXPECT_EQ(changes.count(), 1) << "the step that stayed on the last row applied nothing";
        // Straight up to the first header row: every item joins, headers add nothing.
        bench.drag(QPoint(start.x(), bench.cell(0, ListColumn::kind).top() + 1), c.modifiers);
        EXPECT_EQ(bench.selected().size(), 6u);
        EXPECT_EQ(changes.count(), 2);
        for (const int header : headers)
            EXPECT_FALSE(bench.tableRows().contains(header));
        EXPECT_EQ(bench.list->cursor(), *bench.selected().rbegin());
        // Back to the start: a 1 x 1 marquee over no row leaves the base.
        bench.release(start, c.modifiers);
        EXPECT_EQ(bench.selected(), c.keepsBase ? Indices{first} : Indices{});
        EXPECT_EQ(bench.list->marqueeOverlay(), nullptr);
        EXPECT_FALSE(bench.list->isMarqueeActive());
    }
}

// The overlay is drawn over the rows while a marquee runs, yet a press there reaches the table beneath: through
// the window, as the platform delivers it, the row under the overlay is selected.
TEST(ListMouse, TheMarqueeOverlayPassesPressesThrough)
{
    MouseBench bench;
    ASSERT_TRUE(bench.load());
    bench.press(bench.emptyArea());
    bench.drag(bench.offHandle(1));
    qv::explorerapp::MarqueeOverlay* overlay = bench.list->marqueeOverlay();
    ASSERT_NE(overlay, nullptr);
    const QPoint inside((bench.emptyArea().x() + bench.offHandle(2).x()) / 2, bench.offHandle(2).y());
    ASSERT_TRUE(overlay->geometry().contains(inside));
    EXPECT_EQ(bench.viewport()->childAt(inside), nullptr);
    bench.release(bench.offHandle(1));

    bench.press(bench.emptyArea());
    bench.drag(bench.offHandle(1));
    ASSERT_NE(bench.list->marqueeOverlay(), nullptr);
    QWindow* window = bench.list->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint inWindow = bench.viewport()->mapTo(bench.list->window(), inside);
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
    EXPECT_FALSE(bench.list->isMarqueeActive());
    EXPECT_EQ(bench.selected(), Indices{2});
}

// The row's check box toggles its item without touching the others, only when released over the same box.
TEST(ListMouse, TheRowCheckboxTogglesItsItem)
{
    MouseBench bench(GroupField::none, true);
    ASSERT_TRUE(bench.load());
    bench.click(bench.onName(0));
    bench.click(bench.onBox(2));
    EXPECT_EQ(bench.selected(), (Indices{0, 2}));
    EXPECT_EQ(bench.list->cursor(), 2);
    EXPECT_TRUE(bench.list->table()->hasFocus() || !bench.list->window()->isActiveWindow());
    bench.press(bench.onBox(0));
    bench.release(bench.onBox(3));
    EXPECT_EQ(bench.selected(), (Indices{0, 2})) << "released elsewhere";
    bench.click(bench.onBox(2));
    EXPECT_EQ(bench.selected(), Indices{0});
    // Off the box, the name still selects the row alone.
    bench.click(bench.onName(4));
    EXPECT_EQ(bench.selected(), Indices{4});
}

// The check boxes and a change of view mode give the keyboard to the surface shown: the table, or the grid.
TEST(ListMouse, TheSurfaceShownTakesTheKeyboard)
{
    MouseBench bench(GroupField::none, true);
    ASSERT_TRUE(bench.load());
    bench.list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bench.list.get()));
    bench.list->table()->clearFocus();
    ASSERT_FALSE(bench.list->table()->hasFocus());
    bench.list->headerCheckboxClicked();
    EXPECT_TRUE(bench.list->table()->hasFocus());
    bench.list->table()->clearFocus();
    bench.click(bench.onBox(1));
    EXPECT_TRUE(bench.list->table()->hasFocus());

    ExplorerSettings settings;
    settings.usesCheckboxes = true;
    settings.defaultViewMode = qv::explorer::ViewMode::largeIcons;
    bench.list->applyPresentation(settings);
    EXPECT_TRUE(bench.list->grid()->hasFocus());
    bench.list->grid()->clearFocus();
    bench.list->toggleCheckbox(2);
    EXPECT_TRUE(bench.list->grid()->hasFocus());
}

// The drag writer: the dragged rows' files, each once, their names' own bytes escaped (a name that is not UTF-8
// comes back whole); header rows give nothing.
TEST(ListMouse, TheDragWriterGivesTheSelectedFiles)
{
    MouseBench bench(GroupField::kind);
    const QString notUtf8 = qv::FileNameCodec::decode(QByteArray("/f/caf\xe9.txt"));
    bench.fs->add(notUtf8, false, 1);
    bench.fs->add(QStringLiteral("/f/pasta"), true);
    ASSERT_TRUE(bench.load());
    QModelIndexList rows;
    for (int row = 0; row < bench.list->model()->rowCount(); ++row)
        rows.append(bench.list->model()->index(row, 0));
    std::unique_ptr<QMimeData> data(bench.list->dragData(rows));
    ASSERT_NE(data, nullptr);
    QList<QByteArray> encoded;
    for (const QUrl& url : data->urls())
        encoded.append(url.toEncoded());
    std::sort(encoded.begin(), encoded.end());
    EXPECT_EQ(encoded,
              (QList<QByteArray>{"file:///f/a.txt", "file:///f/b.txt", "file:///f/c.txt", "file:///f/caf%E9.txt",
                                 "file:///f/d.txt", "file:///f/e.txt", "file:///f/pasta"}));
    EXPECT_EQ(bench.list->dragData({rows.first()}), nullptr) << "a header row alone";
}

}  // namespace
