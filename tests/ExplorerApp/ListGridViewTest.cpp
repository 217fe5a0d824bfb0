#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerImageIO/FakeThumbnailGenerator.h"
#include "ExplorerImageIO/ThumbnailStore.h"

namespace {

using qv::explorer::ClickModifier;
using qv::explorer::FileEntry;
using qv::explorer::ItemGroup;
using qv::explorer::ViewMode;
using qv::explorerapp::ListEditAction;
using qv::explorerapp::ListGridView;

FileEntry file(const QString& name, bool folder = false)
{
    FileEntry entry;
    entry.id = QStringLiteral("/f/") + name;
    entry.name = name;
    entry.isDirectory = folder;
    return entry;
}

/// The listing's side, recorded.
struct FakeSource : qv::explorerapp::ListGridSource {
    QSet<QString> dimmed;
    bool editEnabled = true;
    QList<std::optional<qsizetype>> menus;
    QString gridDisplayName(const FileEntry& entry) const override { return entry.name; }
    bool gridIsDimmed(const QString& path) const override { return dimmed.contains(path); }
    QIcon gridIcon(const FileEntry&) const override { return {}; }
    bool gridKeyDown(const QKeyEvent&) override { return false; }
    bool gridIsEditActionEnabled(ListEditAction) const override { return editEnabled; }
    QMenu* gridMenu(std::optional<qsizetype> index) override
    {
        menus.append(index);
        return nullptr;
    }
    std::optional<QString> gridDragItem(qsizetype) override { return std::nullopt; }
    bool gridIsDropTarget(qsizetype) const override { return true; }
    Qt::DropAction gridValidateDrop(const qv::explorerapp::DraggingInfo&, std::optional<qsizetype>, bool) override
    {
        return Qt::IgnoreAction;
    }
    bool gridAcceptDrop(const qv::explorerapp::DraggingInfo&, std::optional<qsizetype>, bool) override { return false; }
};

struct GridBench {
    FakeSource source;
    ListGridView grid;
    quint64 clock = 1'000'000;

    GridBench(ViewMode mode = ViewMode::largeIcons, QList<FileEntry> entries = {})
    {
        grid.setSource(&source);
        grid.setMode(mode);
        grid.resize(600, 400);
        grid.show();
        QCoreApplication::processEvents();
        if (entries.isEmpty())
            for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
                entries.append(file(QLatin1String(name)));
        apply(entries);
    }
    void apply(const QList<FileEntry>& entries, const std::set<qint64>& selection = {})
    {
        grid.apply({ItemGroup{{}, {}, entries}}, false, selection);
    }
    QPoint centre(qsizetype index) const
    {
        return (grid.frameOfItem(index)->center()
                - QPointF(grid.horizontalScrollBar()->value(), grid.verticalScrollBar()->value()))
            .toPoint();
    }
    QPoint labelPoint(qsizetype index) const { return grid.labelRect(*grid.frameOfItem(index)).center().toPoint(); }
    /// A press and release, far from the last in time unless `soon`.
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {}, bool soon = false)
    {
        clock += soon ? 10 : 10'000;
        QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        press.setTimestamp(clock);
        QApplication::sendEvent(grid.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        release.setTimestamp(clock + 1);
        QApplication::sendEvent(grid.viewport(), &release);
    }
    void move(QPoint at)
    {
        QMouseEvent moved(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(grid.viewport(), &moved);
    }
    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers = {})
    {
        QWheelEvent event(QPointF(50, 50), grid.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    }
};

TEST(ListGridView, withoutGroupsThereIsNothingButArrowsStillReport)
{
    GridBench bench;
    bench.grid.apply({}, false, {});
    EXPECT_EQ(bench.grid.firstVisibleIndex(), std::nullopt);
    EXPECT_EQ(bench.grid.indexAt(QPoint(20, 20)), std::nullopt);
    QList<qv::explorer::GridFlow> flows;
    QObject::connect(
        &bench.grid, &ListGridView::arrowPressed, &bench.grid,
        [&](qv::KeyCode, qv::explorer::ArrowModifier, const qv::explorer::GridFlow& flow) { flows.append(flow); });
    QTest::keyClick(&bench.grid, Qt::Key_Down);
    ASSERT_EQ(flows.size(), 1);
    EXPECT_TRUE(std::get<qv::explorer::GridFlow::Horizontal>(flows[0].value).sectionSizes.isEmpty());
}

TEST(ListGridView, aSelectionBeyondTheListingPaintsWhatExists)
{
    GridBench bench;
    bench.apply({file(QStringLiteral("a")), file(QStringLiteral("b"))}, {1, 7, 900});
    EXPECT_TRUE(bench.grid.isSelected(1));
    EXPECT_EQ(bench.grid.frameOfItem(7), std::nullopt);
    const QImage shot = bench.grid.grab().toImage();  // paints without touching index 7
    EXPECT_FALSE(shot.isNull());
}

struct CompactCase {
    bool checkboxes;
    QString name;
    double width;
};

TEST(ListGridView, compactWidthsFollowTheLongestNameUpTo320)
{
    for (const CompactCase& c :
         {CompactCase{false, {}, 112}, CompactCase{true, {}, 130}, CompactCase{false, QString(400, u'W'), 352},
          CompactCase{true, QString(400, u'W'), 370}}) {
        for (const ViewMode mode : {ViewMode::smallIcons, ViewMode::list}) {
            GridBench bench(mode);
            bench.grid.setUsesCheckboxes(c.checkboxes);
            bench.apply(c.name.isEmpty() ? QList<FileEntry>{}
                                         : QList<FileEntry>{file(c.name), file(QStringLiteral("x"))});
            EXPECT_EQ(bench.grid.currentMetrics().itemSize.width(), c.width)
                << c.checkboxes << " " << c.name.size() << " " << int(mode);
        }
    }
    GridBench icons(ViewMode::largeIcons, {file(QString(400, u'W'))});
    EXPECT_EQ(icons.grid.longestNameWidth(), 0) << "only the compact rows measure";
}

TEST(ListGridView, commandUpIsLeftToTheMenus)
{
    GridBench bench;
    const auto handles = [&](Qt::KeyboardModifiers modifiers) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Up, modifiers);
        return bench.grid.handleArrow(key);
    };
    EXPECT_FALSE(handles(Qt::MetaModifier));
    EXPECT_TRUE(handles(Qt::ShiftModifier));
    EXPECT_TRUE(handles(Qt::ControlModifier)) << "the primary modifier";
    EXPECT_TRUE(handles(Qt::NoModifier));
    EXPECT_FALSE(handles(Qt::ShiftModifier | Qt::AltModifier));
    // As a shortcut, Super+Up reaches the menus; Shift+Up stays with the grid.
    const auto overridden = [&](Qt::KeyboardModifiers modifiers) {
        QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_Up, modifiers);
        key.ignore();
        QApplication::sendEvent(&bench.grid, &key);
        return key.isAccepted();
    };
    EXPECT_FALSE(overridden(Qt::MetaModifier));
    EXPECT_TRUE(overridden(Qt::ShiftModifier));
}

TEST(ListGridView, dropsOffFolderItemsGoBeforeTheFirstItem)
{
    struct FolderSource : FakeSource {
        bool gridIsDropTarget(qsizetype index) const override { return index == 1; }
    };
    GridBench bench;
    FolderSource source;
    bench.grid.setSource(&source);
    EXPECT_EQ(bench.grid.dropTargetAt(bench.centre(1)), 1);
    EXPECT_EQ(bench.grid.dropTargetAt(bench.centre(0)), std::nullopt) << "not a folder";
    const QRectF first = *bench.grid.frameOfItem(0);
    EXPECT_EQ(bench.grid.dropTargetAt(QPoint(int(first.right()) + 4, int(first.center().y()))), std::nullopt)
        << "between items";
}

TEST(ListGridView, aModeChangeSwapsTheLayoutOnce)
{
    GridBench bench(ViewMode::list);
    const int swaps = bench.grid.layoutSwaps();
    bench.grid.setMode(ViewMode::largeIcons);
    bench.apply({file(QStringLiteral("a"))});
    EXPECT_EQ(bench.grid.layoutSwaps(), swaps + 1);
    bench.apply({file(QStringLiteral("a"))});
    EXPECT_EQ(bench.grid.layoutSwaps(), swaps + 1);
}

TEST(ListGridView, theListLayoutIsComputedOnlyWhenAnInputChanged)
{
    GridBench bench(ViewMode::list);
    const int passes = bench.grid.listLayoutPasses();
    bench.grid.horizontalScrollBar()->setValue(10);
    bench.grid.applySelection({1});
    EXPECT_EQ(bench.grid.listLayoutPasses(), passes);
    bench.grid.resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.grid.listLayoutPasses(), passes + 1);
}

TEST(ListGridView, doubleAndTripleClicks)
{
    GridBench bench;
    QSignalSpy clicks(&bench.grid, &ListGridView::clicked);
    QSignalSpy opens(&bench.grid, &ListGridView::opened);
    QSignalSpy renames(&bench.grid, &ListGridView::clickToRename);
    QSignalSpy singles(&bench.grid, &ListGridView::singleClickOpened);
    // A shift or toggle double click selects, never opens.
    bench.click(bench.centre(2), Qt::ShiftModifier);
    bench.click(bench.centre(2), Qt::ShiftModifier, true);
    EXPECT_EQ(opens.size(), 0);
    EXPECT_EQ(clicks.size(), 2);
    // Alt counts as no modifier: an Alt double click opens.
    bench.click(bench.centre(2), Qt::AltModifier);
    bench.click(bench.centre(2), Qt::AltModifier, true);
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens[0][0].value<qsizetype>(), 2);
    // A triple click on the sole selected item's name: the third click neither opens nor renames.
    bench.grid.applySelection({3});
    bench.click(bench.labelPoint(3));
    bench.click(bench.labelPoint(3), {}, true);
    bench.click(bench.labelPoint(3), {}, true);
    EXPECT_EQ(opens.size(), 2) << "the second click";
    EXPECT_EQ(renames.size(), 1) << "only the first click, on the name of the sole selection";
    EXPECT_EQ(singles.size(), 0);
    bench.grid.setOpensOnSingleClick(true);
    bench.click(bench.centre(4));
    bench.click(bench.centre(4), {}, true);
    bench.click(bench.centre(4), {}, true);
    EXPECT_EQ(singles.size(), 2) << "the first and the third";
}

// Two clicks close in time and place with the selection changed between them by other means (Ctrl+A, an arrow)
// are two clicks: the second selects its item alone on release and opens nothing.
TEST(ListGridView, aSelectionChangedBetweenTwoQuickClicksMakesNoDoubleClick)
{
    struct Case {
        const char* what;
        std::set<qint64> between;
    };
    const Case cases[] = {{"select all", {0, 1, 2, 3, 4, 5}}, {"an arrow", {3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridBench bench;
        QSignalSpy opens(&bench.grid, &ListGridView::opened);
        QSignalSpy marquee(&bench.grid, &ListGridView::marqueeSelected);
        bench.click(bench.centre(2));
        bench.grid.applySelection({2});  // what the listing makes of that click
        bench.grid.applySelection(c.between);
        bench.click(bench.centre(2), {}, true);
        EXPECT_EQ(opens.size(), 0);
        ASSERT_FALSE(marquee.isEmpty());
        EXPECT_EQ(marquee.last()[0].value<QList<qsizetype>>(), QList<qsizetype>{2});
        // A true double click after it still opens.
        bench.grid.applySelection({2});
        bench.click(bench.centre(2), {}, true);
        bench.click(bench.centre(2), {}, true);
        EXPECT_EQ(opens.size(), 1);
    }
}

TEST(ListGridView, aPlainClickInAMultipleSelectionWaitsForTheRelease)
{
    GridBench bench;
    bench.grid.applySelection({1, 2, 3});
    QSignalSpy clicks(&bench.grid, &ListGridView::clicked);
    QSignalSpy marquee(&bench.grid, &ListGridView::marqueeSelected);
    const QPoint at = bench.centre(2);
    QMouseEvent press(QEvent::MouseButtonPress, at, bench.grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(bench.grid.viewport(), &press);
    EXPECT_EQ(clicks.size(), 0) << "a drag would carry the whole selection";
    EXPECT_EQ(marquee.size(), 0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bench.grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(bench.grid.viewport(), &release);
    ASSERT_EQ(marquee.size(), 1);
    EXPECT_EQ(marquee[0][0].value<QList<qsizetype>>(), QList<qsizetype>{2});
}

TEST(ListGridView, controlClickFollowsThePrimaryModifier)
{
    GridBench bench;
    QSignalSpy clicks(&bench.grid, &ListGridView::clicked);
    bench.click(bench.centre(1), Qt::ControlModifier);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][1].value<ClickModifier>(), ClickModifier::command);
    EXPECT_TRUE(bench.source.menus.isEmpty());
    bench.grid.setPrimaryModifier(qv::ModifierCombo::command);
    bench.click(bench.centre(1), Qt::ControlModifier);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(bench.source.menus, (QList<std::optional<qsizetype>>{1})) << "the context menu instead";
}

TEST(ListGridView, wheelPerMode)
{
    for (const ViewMode mode : {ViewMode::list, ViewMode::largeIcons}) {
        QList<FileEntry> many;
        for (int i = 0; i < 400; ++i)
            many.append(file(QStringLiteral("item %1").arg(i)));
        GridBench bench(mode, many);
        QSignalSpy zooms(&bench.grid, &ListGridView::zoomScrolled);
        bench.wheel(QPoint(0, -120), Qt::ControlModifier);
        EXPECT_EQ(zooms.size(), 1) << "Control zooms in every mode";
        EXPECT_EQ(bench.grid.horizontalScrollBar()->value() + bench.grid.verticalScrollBar()->value(), 0);
        bench.wheel(QPoint(0, -120));
        if (mode == ViewMode::list) {
            const auto& layout = bench.grid.listLayout();
            EXPECT_EQ(bench.grid.horizontalScrollBar()->value(), int(layout.itemSize.width() + layout.columnGap))
                << "one step, one column sideways";
            EXPECT_EQ(bench.grid.verticalScrollBar()->value(), 0);
        } else {
            EXPECT_EQ(bench.grid.horizontalScrollBar()->value(), 0);
            EXPECT_GT(bench.grid.verticalScrollBar()->value(), 0);
        }
    }
}

TEST(ListGridView, aThumbnailForTheEntryAnItemNoLongerShowsIsDropped)
{
    auto generator = std::make_shared<qv::explorer::FakeThumbnailGenerator>();
    generator->setImageSide(8);
    generator->setHoldsCalls(true);
    qv::explorer::ThumbnailStore store(generator, 100, 1 << 20, 4);
    GridBench bench;
    bench.grid.setIconStyle(qv::explorer::IconStyle::thumbnail);
    bench.grid.setThumbnails(&store);
    FileEntry link = file(QStringLiteral("link"));
    link.isSymbolicLink = true;
    bench.apply({file(QStringLiteral("old.png")), file(QStringLiteral("folder"), true), link});
    ASSERT_TRUE(generator->waitForHeld(1, std::chrono::seconds(10)));
    // The slow answer for "old.png" arrives after item 0 shows another entry.
    bench.apply({file(QStringLiteral("new.png")), file(QStringLiteral("folder"), true), link});
    generator->releaseHeld();
    ASSERT_TRUE(qv::test::waitUntil([&] { return bench.grid.showsThumbnail(0); }));
    EXPECT_EQ(generator->callCount(QStringLiteral("/f/folder")), 0);
    EXPECT_EQ(generator->callCount(QStringLiteral("/f/link")), 0);
    EXPECT_FALSE(bench.grid.showsThumbnail(1));
    // Only "new.png"'s own answer is shown: taking it away leaves nothing behind.
    bench.apply({file(QStringLiteral("other"), true)});
    EXPECT_FALSE(bench.grid.showsThumbnail(0));
}

TEST(ListGridView, anEditSurvivesAReconfigurationButNotAnotherEntry)
{
    GridBench bench;
    QSignalSpy interrupted(&bench.grid, &ListGridView::editingInterrupted);
    QLineEdit field;
    const QList<FileEntry> entries{file(QStringLiteral("a")), file(QStringLiteral("b"))};
    bench.apply(entries);
    ASSERT_TRUE(bench.grid.beginEditingName(1, &field));
    EXPECT_EQ(field.parentWidget(), bench.grid.viewport());
    bench.grid.setMode(ViewMode::list);
    bench.apply(entries, {1});
    EXPECT_EQ(bench.grid.editingIndex(), 1);
    EXPECT_EQ(interrupted.size(), 0);
    EXPECT_TRUE(field.geometry().intersects(bench.grid.labelRect(*bench.grid.frameOfItem(1)).toRect()));
    bench.apply({file(QStringLiteral("a")), file(QStringLiteral("c"))});
    EXPECT_EQ(interrupted.size(), 1);
    EXPECT_EQ(bench.grid.editingIndex(), std::nullopt);
    EXPECT_FALSE(bench.grid.beginEditingName(9, &field));
}

TEST(ListGridView, opacityIsRestoredWhenAnItemShowsAnotherEntry)
{
    GridBench bench;
    bench.source.dimmed = {QStringLiteral("/f/cut")};
    bench.apply({file(QStringLiteral("cut")), file(QStringLiteral("b"))});
    EXPECT_EQ(bench.grid.opacityOf(0), ListGridView::dimmedOpacity);
    EXPECT_EQ(bench.grid.opacityOf(1), 1.0);
    bench.apply({file(QStringLiteral("b"))});
    EXPECT_EQ(bench.grid.opacityOf(0), 1.0);
}

TEST(ListGridView, theCheckBoxAnswersOnlyWhereItShows)
{
    GridBench bench;
    bench.grid.setUsesCheckboxes(true);
    bench.apply({file(QStringLiteral("a")), file(QStringLiteral("b"))});
    QSignalSpy toggles(&bench.grid, &ListGridView::checkboxToggled);
    QSignalSpy clicks(&bench.grid, &ListGridView::clicked);
    const QPoint box = bench.grid.checkboxRect(*bench.grid.frameOfItem(1)).center().toPoint();
    // Not hovered, not selected: the spot is the item.
    bench.grid.setFocus();
    bench.move(QPoint(590, 390));
    EXPECT_EQ(bench.grid.hoveredIndex(), std::nullopt);
    bench.click(box);
    EXPECT_EQ(toggles.size(), 0);
    EXPECT_EQ(clicks.size(), 1);
    bench.move(box);
    EXPECT_EQ(bench.grid.hoveredIndex(), 1);
    bench.click(box);
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_EQ(toggles[0][0].value<qsizetype>(), 1);
}

TEST(ListGridView, theNameIsHitWhereItIsDrawn)
{
    GridBench bench;
    bench.apply({file(QStringLiteral("a")), file(QStringLiteral("a much longer name"))});
    const QRectF label = bench.grid.labelRect(*bench.grid.frameOfItem(0));
    // A short name centred under its icon: the middle hits, the label's ends do not.
    EXPECT_TRUE(bench.grid.hitsName(label.center().toPoint(), 0));
    EXPECT_FALSE(bench.grid.hitsName(QPoint(int(label.left()) + 1, int(label.center().y())), 0));
    EXPECT_FALSE(bench.grid.hitsName(QPoint(int(label.right()) - 1, int(label.center().y())), 0));
    EXPECT_FALSE(bench.grid.hitsName(bench.grid.iconRect(*bench.grid.frameOfItem(0)).center().toPoint(), 0));
    EXPECT_FALSE(bench.grid.hitsName(label.center().toPoint(), 5)) << "no such item";
    bench.grid.setMode(ViewMode::list);
    bench.apply({file(QStringLiteral("a")), file(QStringLiteral("a much longer name"))});
    const QRectF row = bench.grid.labelRect(*bench.grid.frameOfItem(1));
    EXPECT_TRUE(bench.grid.hitsName(QPoint(int(row.left()) + 2, int(row.center().y())), 1)) << "names start left";
}

TEST(ListGridView, editKeysAskTheListingFirst)
{
    GridBench bench;
    QSignalSpy actions(&bench.grid, &ListGridView::editActionTriggered);
    bench.source.editEnabled = false;
    QTest::keyClick(&bench.grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(actions.size(), 0);
    bench.source.editEnabled = true;
    QTest::keyClick(&bench.grid, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][0].value<ListEditAction>(), ListEditAction::undo);
}

}  // namespace

namespace {

TEST(ListGridView, aPinchZooms)
{
    GridBench bench;
    QSignalSpy pinches(&bench.grid, &ListGridView::zoomMagnified);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                              QPointF(10, 10), bench.grid.viewport()->mapToGlobal(QPointF(10, 10)), 0.25, QPointF());
    QApplication::sendEvent(bench.grid.viewport(), &pinch);
    ASSERT_EQ(pinches.size(), 1);
    EXPECT_DOUBLE_EQ(pinches[0][0].toDouble(), 0.25);
}

}  // namespace
