#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "Common/TestPaths.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ListViewTestSupport.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace {

using qv::KeyCode;
using qv::explorer::ArrowModifier;
using qv::explorer::ExplorerSettings;
using qv::explorer::GridFlow;
using qv::explorer::ViewMode;
using qv::explorerapp::DraggingInfo;
using qv::explorerapp::DragOperations;
using qv::explorerapp::ListEditAction;
using qv::explorerapp::ListGridView;
using qv::explorerapp::ListViewController;
using Indices = qv::explorer::SelectionModel::Indices;

/// Ten files in "/f" and a folder "/f/sub", shown in a grid mode.
struct GridModeBench : qv::test::ListViewTestBench {
    explicit GridModeBench(ViewMode mode = ViewMode::largeIcons, int files = 10)
    {
        for (int i = 0; i < files; ++i)
            fs->add(QStringLiteral("/f/file %1.txt").arg(i, 3, 10, QChar(u'0')), false, 10);
        fs->add(QStringLiteral("/f/sub"), true);
        setMode(mode);
    }
    void setMode(ViewMode mode)
    {
        ExplorerSettings settings;
        settings.defaultViewMode = mode;
        list->applyPresentation(settings);
    }
    /// Off screen the drop log may write; on screen the bench admits only the platform's size-hint notice.
    bool load(bool onScreen = true)
    {
        if (!showAndWait(QStringLiteral("/f")) || !settle())
            return false;
        if (onScreen)
            putOnScreen();
        return true;
    }
    GridFlow rows(qsizetype columns = 4) const { return {GridFlow::Horizontal{columns, {list->entries().size()}}}; }
    std::unique_ptr<QMimeData> drag(const QStringList& paths) const
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }
};

TEST(ListGridMode, aRubberBandSelectsItsRunsAndAnEmptyOneClears)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    bench.list->applyMarquee({8, 3, 2, 7, 4, 99});
    EXPECT_EQ(bench.list->selection().selected(), (Indices{2, 3, 4, 7, 8}));
    EXPECT_EQ(bench.list->selection().anchor(), 2);
    EXPECT_EQ(bench.list->cursor(), 8);
    EXPECT_EQ(bench.list->grid()->isSelected(7), true) << "the grid paints it";
    // A real band that ends over no item.
    ListGridView* grid = bench.list->grid();
    const QPoint empty(grid->viewport()->width() - 2, grid->viewport()->height() - 2);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, empty);
    QTest::mouseMove(grid->viewport(), empty - QPoint(1, 1));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, empty - QPoint(1, 1));
    EXPECT_TRUE(bench.list->selection().selected().empty());
    EXPECT_EQ(bench.list->cursor(), std::nullopt);
}

TEST(ListGridMode, aBandDraggedOverItemsSelectsThem)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    ListGridView* grid = bench.list->grid();
    const QRectF first = *grid->frameOfItem(0);
    const QRectF second = *grid->frameOfItem(1);
    // From the margin above the first item to the middle of the second.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(int(first.left()) + 2, 2));
    QTest::mouseMove(grid->viewport(), second.center().toPoint());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, second.center().toPoint());
    EXPECT_EQ(bench.list->selection().selected(), (Indices{0, 1}));
}

TEST(ListGridMode, rightClicksFitTheSelectionBeforeTheMenu)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    int built = 0;
    Indices seen;
    bench.list->setContextMenuFactory([&] {
        ++built;
        seen = bench.list->selection().selected();
        return nullptr;
    });
    bench.list->applyMarquee({1, 2});
    bench.list->gridMenu(2);
    EXPECT_EQ(seen, (Indices{1, 2})) << "part of the selection: kept";
    bench.list->gridMenu(5);
    EXPECT_EQ(seen, (Indices{5}));
    EXPECT_EQ(bench.list->cursor(), 5);
    bench.list->gridMenu(std::nullopt);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(bench.list->cursor(), std::nullopt);
    bench.list->gridMenu(400);
    EXPECT_TRUE(seen.empty()) << "outside the entries is empty space";
    EXPECT_EQ(built, 4);
}

TEST(ListGridMode, theFirstRightClickOnAnItemThroughTheGrid)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    ListGridView* grid = bench.list->grid();
    const QPoint at = (grid->frameOfItem(3)->center()).toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    EXPECT_EQ(bench.list->selection().selected(), (Indices{3}));
}

TEST(ListGridMode, arrowsWithThePrimaryModifierAddOrOnlyMove)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    bench.list->applyMarquee({0});
    bench.list->moveCursor(KeyCode::right, ArrowModifier::primary, bench.rows());
    EXPECT_EQ(bench.list->selection().selected(), (Indices{0, 1}));
    EXPECT_EQ(bench.list->cursor(), 1);
    bench.list->moveCursor(KeyCode::left, ArrowModifier::primary, bench.rows());
    EXPECT_EQ(bench.list->selection().selected(), (Indices{0, 1})) << "already selected: the cursor only";
    EXPECT_EQ(bench.list->cursor(), 0);
    bench.list->moveCursor(KeyCode::down, ArrowModifier::none, bench.rows());
    EXPECT_EQ(bench.list->selection().selected(), (Indices{4}));
    bench.list->moveCursor(KeyCode::right, ArrowModifier::shift, bench.rows());
    EXPECT_EQ(bench.list->selection().selected(), (Indices{4, 5}));
}

TEST(ListGridMode, theIconArrowNoticeComesOnceAndNeverInListMode)
{
    GridModeBench bench(ViewMode::list);
    ASSERT_TRUE(bench.load());
    QSignalSpy notices(bench.list.get(), &ListViewController::iconArrowKeysPressed);
    QTest::keyClick(bench.list->grid(), Qt::Key_Down);
    QTest::keyClick(bench.list->grid(), Qt::Key_Down);
    EXPECT_EQ(notices.size(), 0);
    EXPECT_EQ(bench.list->cursor(), 1) << "the list moves down its column";
    bench.setMode(ViewMode::mediumIcons);
    QTest::keyClick(bench.list->grid(), Qt::Key_Right);
    QTest::keyClick(bench.list->grid(), Qt::Key_Right);
    EXPECT_EQ(notices.size(), 1);
}

TEST(ListGridMode, dropAnswersByVolumeAndControl)
{
    GridModeBench bench;
    bench.fs->add(QStringLiteral("/media/stick/photo.jpg"), false, 5);
    bench.fs->add(QStringLiteral("/f/sub/inner.txt"), false, 5);
    bench.fs->setVolume(QStringLiteral("disk"), QStringLiteral("/"));
    bench.fs->setVolume(QStringLiteral("stick"), QStringLiteral("/media/stick"));
    ASSERT_TRUE(bench.load(false));
    const std::optional<qsizetype> sub = bench.list->entryIndex(QStringLiteral("/f/sub"));
    ASSERT_TRUE(sub);
    const DragOperations both{DragOperations::copy, DragOperations::move};
    qint64 sequence = 100;
    const auto answer = [&](const QStringList& paths, std::optional<qsizetype> onto, bool control,
                            Qt::DropAction expected) {
        const auto data = bench.drag(paths);
        const DraggingInfo info{++sequence, data.get(), both};
        // The volumes are looked up off the window's thread: the answer settles once they are known.
        return qv::test::waitUntil([&] { return bench.list->gridValidateDrop(info, onto, control) == expected; });
    };
    EXPECT_TRUE(answer({QStringLiteral("/media/stick/photo.jpg")}, sub, false, Qt::CopyAction)) << "another volume";
    EXPECT_TRUE(answer({QStringLiteral("/media/stick/photo.jpg")}, sub, true, Qt::MoveAction)) << "with Control";
    EXPECT_TRUE(answer({QStringLiteral("/f/sub/inner.txt")}, std::nullopt, false, Qt::MoveAction)) << "same volume";
    EXPECT_TRUE(answer({QStringLiteral("/f/file 001.txt")}, std::nullopt, false, Qt::IgnoreAction)) << "its own parent";
    EXPECT_FALSE(bench.list->gridAcceptDrop({++sequence, bench.drag({QStringLiteral("/f/x")}).get(), both}, sub, false))
        << "no runner";
}

TEST(ListGridMode, undoIsUnavailableWhileANameIsEdited)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    ListGridView* grid = bench.list->grid();
    QSignalSpy actions(grid, &ListGridView::editActionTriggered);
    bench.list->beginRename(2);
    ASSERT_TRUE(bench.list->isRenaming());
    EXPECT_EQ(grid->editingIndex(), 2);
    EXPECT_EQ(bench.list->renameField()->parentWidget(), grid->viewport());
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(grid, &undo);
    EXPECT_EQ(actions.size(), 0);
    QTest::keyClick(bench.list->renameField(), Qt::Key_Escape);
    EXPECT_FALSE(bench.list->isRenaming());
    EXPECT_EQ(grid->editingIndex(), std::nullopt);
}

TEST(ListGridMode, fittingColumnsMeasuresTheVisibleRowsAndTheMargin)
{
    qv::test::ListViewTestBench bench;
    const QString longName = QString(120, u'W');
    // Sorted by name: the long names are the first and the last row, far from the middle.
    bench.fs->add(QStringLiteral("/f/a") + longName, false, 1);
    for (int i = 0; i < 800; ++i)
        bench.fs->add(QStringLiteral("/f/b%1").arg(i, 4, 10, QChar(u'0')), false, 1);
    bench.fs->add(QStringLiteral("/f/z") + longName, false, 1);
    ASSERT_TRUE(bench.showAndWait(QStringLiteral("/f")));
    ASSERT_TRUE(bench.settle());
    bench.putOnScreen();
    bench.list->table()->verticalScrollBar()->setValue(bench.list->table()->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    bench.list->fitColumns();
    const int name = bench.list->model()->section(qv::explorer::ListColumn::name);
    const int fitted = bench.list->header()->sectionSize(name);
    const QFontMetrics metrics(bench.list->table()->font());
    EXPECT_LT(fitted, metrics.horizontalAdvance(longName))
        << "rows above the visible ones, and past the 200 after them, do not count";
    bench.list->table()->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    bench.list->fitColumns();
    EXPECT_GE(bench.list->header()->sectionSize(name), int(metrics.horizontalAdvance(longName)));
}

TEST(ListGridMode, aReloadDuringASearchIsIgnored)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    bench.list->beginSearch();
    const qint64 generation = bench.list->generation();
    QSignalSpy adopted(bench.list.get(), &ListViewController::listingAdopted);
    bench.list->reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.list->generation(), generation);
    EXPECT_TRUE(bench.list->isSearching());
}

TEST(ListGridMode, theStatusCountsFollowTheSelection)
{
    GridModeBench bench;
    ASSERT_TRUE(bench.load());
    bench.list->applyMarquee({0, 1, 2});
    const auto counts = bench.list->statusCounts();
    EXPECT_EQ(counts.items, 11);
    EXPECT_EQ(counts.selected, 3);
}

TEST(ListGridMode, aScreenshotInEachViewMode)
{
    GridModeBench bench(ViewMode::largeIcons, 6);
    bench.fs->add(QStringLiteral("/f/") + qv::FileNameCodec::decode("caf\xc3\xa9 \xff.txt"), false, 3);
    bench.fs->add(QStringLiteral("/f/two\nlines.txt"), false, 3);
    ASSERT_TRUE(bench.load());
    bench.list->applyMarquee({1, 2});
    const QString artifacts = qv::test::buildPath(u"test-artifacts");
    ASSERT_TRUE(QDir().mkpath(artifacts));
    for (const ViewMode mode :
         {ViewMode::smallIcons, ViewMode::mediumIcons, ViewMode::largeIcons, ViewMode::extraLargeIcons, ViewMode::list,
          ViewMode::details, ViewMode::tiles, ViewMode::content}) {
        bench.setMode(mode);
        QCoreApplication::processEvents();
        const QImage shot = bench.list->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height() && colours.size() < 3; y += 3)
            for (int x = 0; x < shot.width() && colours.size() < 3; x += 3)
                colours.insert(shot.pixel(x, y));
        EXPECT_GE(colours.size(), 3) << "drawn content in " << qv::rawString(mode).toStdString();
        EXPECT_TRUE(shot.save(artifacts + QStringLiteral("/explorer-grid-%1.png").arg(qv::rawString(mode))));
    }
}

}  // namespace
