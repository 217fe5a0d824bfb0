// The preview panel on the offscreen platform: sizing, layout and clicks.
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleUI/PanelBackdropView.h"
#include "DockPreview/DockPreviewPanel.h"
#include "DockPreview/FakeDockPreviewPanel.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"

namespace qv::dockpreview {
namespace {

using ui::ThumbnailAction;
using ui::ThumbnailCell;
using ui::WindowThumbnailGrid;
using windowkit::WindowHandle;

QList<ThumbnailCell> cells(int count)
{
    QList<ThumbnailCell> list;
    for (int i = 0; i < count; ++i) {
        ThumbnailCell c;
        c.handle = WindowHandle(quint32(i + 1), 100, i + 1);
        c.title = QStringLiteral("Window %1").arg(i);
        c.appName = QStringLiteral("App");
        c.showsActions = true;
        list.append(c);
    }
    return list;
}

WindowThumbnailGrid* gridOf(DockPreviewPanel& panel)
{
    return panel.findChild<WindowThumbnailGrid*>();
}

void press(QWidget& widget, QPointF point)
{
    QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QMouseEvent event(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(DockPreviewPanelTest, Sizing)
{
    struct Case {
        const char* name;
        int count;
        QSizeF cell;
        qreal available;
        QSizeF size;
    };
    const Case cases[] = {
        {"five cells on a wide screen: four columns", 5, {180, 135}, 1440, {760, 294}},
        {"less room than one cell: one column", 5, {180, 135}, 100, {196, 723}},
        {"no cells: the padding alone", 0, {180, 135}, 1440, {16, 16}},
        {"one cell", 1, {180, 135}, 1440, {196, 151}},
        {"small cells", 10, {90, 67.5}, 1000, {596, 159}},
        {"room for two columns", 3, {180, 135}, 620, {384, 294}},
    };
    DockPreviewPanel panel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.setCellSize(c.cell);
        const QSizeF size = panel.sizeFor(cells(c.count), c.available);
        EXPECT_EQ(size.width(), c.size.width());
        EXPECT_EQ(size.height(), c.size.height());
        EXPECT_EQ(DockPreviewPanel::panelSize(c.count, c.cell, c.available), size);
    }
    EXPECT_FALSE(panel.isPanelVisible());
}

TEST(DockPreviewPanelTest, TheGridGetsACellSizeOnlyWhenItChanges)
{
    DockPreviewPanel panel;
    WindowThumbnailGrid* grid = gridOf(panel);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->cellSize(), QSizeF(180, 135));
    EXPECT_EQ(grid->spacing(), 8);
    EXPECT_EQ(panel.cellSize(), QSizeF(180, 135));

    // The panel compares with what it stored, so an equal size leaves even a grid changed behind its back alone.
    grid->setCellSize(QSizeF(10, 10));
    panel.setCellSize(QSizeF(180, 135));
    EXPECT_EQ(grid->cellSize(), QSizeF(10, 10));
    panel.setCellSize(QSizeF(180, 136));
    EXPECT_EQ(grid->cellSize(), QSizeF(180, 136));
    panel.setCellSize(QSizeF(250, 136));
    EXPECT_EQ(grid->cellSize(), QSizeF(250, 136));
    EXPECT_EQ(panel.cellSize(), QSizeF(250, 136));
}

TEST(DockPreviewPanelTest, ActionsLiveInTheGrid)
{
    DockPreviewPanel panel;
    EXPECT_EQ(panel.thumbnailActions(), ui::ThumbnailActions::defaultEnabled());
    const ui::ThumbnailActionSet some{ThumbnailAction::minimize, ThumbnailAction::terminate};
    panel.setThumbnailActions(some);
    EXPECT_EQ(gridOf(panel)->actions(), some);
    EXPECT_EQ(panel.thumbnailActions(), some);
}

TEST(DockPreviewPanelTest, RenderWhileHiddenLaysOutWithoutShowing)
{
    DockPreviewPanel panel;
    panel.renderCells(cells(3));
    EXPECT_FALSE(panel.isPanelVisible());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(gridOf(panel)->cells(), cells(3));
    // The grid sits inside the padding even before any show.
    EXPECT_EQ(gridOf(panel)->pos(), QPoint(8, 8));
}

TEST(DockPreviewPanelTest, ShowLaysOutForTheFrameAndHideKeepsTheContent)
{
    // The offscreen platform says it can neither mask nor raise a window.
    qv::test::LogCapture platformNotes;
    DockPreviewPanel panel;
    const QList<ThumbnailCell> five = cells(5);
    const QSizeF size = panel.sizeFor(five, 1440);
    const QRectF frame(100, 200, size.width(), size.height());
    panel.showCells(five, frame);
    EXPECT_TRUE(panel.isPanelVisible());
    EXPECT_EQ(panel.frameOnScreen(), frame);
    auto* backdrop = panel.findChild<ui::PanelBackdropView*>();
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->size(), QSize(760, 294));
    WindowThumbnailGrid* grid = gridOf(panel);
    EXPECT_EQ(grid->metrics().columns, 4);
    EXPECT_EQ(grid->geometry(), QRect(8, 8, 744, 278));

    panel.hidePanel();
    EXPECT_FALSE(panel.isPanelVisible());
    EXPECT_EQ(grid->cells(), five);

    // A frame lower than the content: the grid scrolls inside it.
    const QRectF low(100, 200, size.width(), 200);
    panel.showCells(five, low);
    EXPECT_EQ(panel.frameOnScreen(), low);
    EXPECT_EQ(backdrop->size(), QSize(760, 200));
    auto* scroll = panel.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scroll->isVisibleTo(&panel));
    panel.scrollToTop();

    // Re-rendering keeps the frame.
    panel.renderCells(cells(2));
    EXPECT_EQ(panel.frameOnScreen(), low);
    EXPECT_EQ(grid->cells().size(), 2);
    panel.closePanel();
    EXPECT_FALSE(panel.isPanelVisible());
}

TEST(DockPreviewPanelTest, ClicksReachTheHandlersSetLast)
{
    qv::test::LogCapture platformNotes;
    DockPreviewPanel panel;
    const QList<ThumbnailCell> three = cells(3);
    const QSizeF size = panel.sizeFor(three, 1440);
    panel.showCells(three, QRectF(0, 300, size.width(), size.height()));
    WindowThumbnailGrid* grid = gridOf(panel);
    const QRectF second = *grid->frameOfCell(1);

    // No handler: the click is swallowed.
    press(*grid, second.center());

    QList<qsizetype> clicks;
    QList<std::pair<ThumbnailAction, qsizetype>> actions;
    panel.setOnClick([&](qsizetype i) { clicks.append(-1 - i); });
    panel.setOnClick([&](qsizetype i) { clicks.append(i); });
    panel.setOnAction([&](ThumbnailAction a, qsizetype i) { actions.append({a, i}); });
    press(*grid, second.center());
    EXPECT_EQ(clicks, QList<qsizetype>{1});

    const auto buttons = grid->actionButtonRects(second);
    const auto close = std::find_if(buttons.cbegin(), buttons.cend(),
                                    [](const auto& b) { return b.action == ThumbnailAction::close; });
    ASSERT_NE(close, buttons.cend());
    press(*grid, close->rect.center());
    EXPECT_EQ(actions, (QList<std::pair<ThumbnailAction, qsizetype>>{{ThumbnailAction::close, 1}}));
    EXPECT_EQ(clicks, QList<qsizetype>{1});

    panel.setOnClick(nullptr);
    press(*grid, grid->frameOfCell(0)->center());
    EXPECT_EQ(clicks, QList<qsizetype>{1});
}

TEST(DockPreviewPanelTest, FakeRecordsWhatItIsAsked)
{
    FakeDockPreviewPanel fake;
    EXPECT_EQ(fake.frameOnScreen(), QRectF());
    EXPECT_EQ(fake.sizeFor(cells(3), 1440), QSizeF(540, 135));
    EXPECT_EQ(fake.lastAvailableWidth, 1440);
    fake.showCells(cells(3), QRectF(1, 2, 3, 4));
    fake.showCells(cells(2), QRectF(5, 6, 7, 8));
    EXPECT_TRUE(fake.isPanelVisible());
    EXPECT_EQ(fake.frameOnScreen(), QRectF(5, 6, 7, 8));
    EXPECT_EQ(fake.shownFrames().size(), 2);
    fake.renderCells(cells(1));
    EXPECT_EQ(fake.lastCells(), cells(1));
    EXPECT_EQ(fake.renderCount(), 1);
    fake.hidePanel();
    EXPECT_FALSE(fake.isPanelVisible());
    qsizetype clicked = -1;
    fake.click(0);
    fake.setOnClick([&](qsizetype i) { clicked = i; });
    fake.click(2);
    EXPECT_EQ(clicked, 2);
}

}  // namespace
}  // namespace qv::dockpreview
