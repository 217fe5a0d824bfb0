#include <array>
#include <limits>

#include <gtest/gtest.h>

#include "QuorvelleUI/GridMetrics.h"
#include "QuorvelleUI/ThumbnailCellLayout.h"
#include "QuorvelleUI/ThumbnailGridGeometry.h"
#include "QuorvelleUI/ThumbnailHostLayout.h"

namespace qv::ui {
namespace {

using A = ThumbnailAction;

// QRectF's own comparison is fuzzy; these compare exactly.
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_EQ(actual.x(), expected.x());
    EXPECT_EQ(actual.y(), expected.y());
    EXPECT_EQ(actual.width(), expected.width());
    EXPECT_EQ(actual.height(), expected.height());
}

const QSizeF kCell(200, 150);
constexpr qreal kSpacing = 12;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GridMetricsTest, RowsOfWholeCells)
{
    struct Case {
        const char* name;
        qsizetype count;
        QSizeF cell;
        qreal spacing;
        qreal maxWidth;
        qsizetype columns, rows;
        QSizeF content;
    };
    const std::array cases{
        Case{"seven", 7, kCell, kSpacing, 1200, 5, 2, {1048, 312}},
        Case{"three", 3, kCell, kSpacing, 1200, 3, 1, {624, 150}},
        Case{"none", 0, kCell, kSpacing, 1200, 0, 0, {0, 0}},
        Case{"negative count", -3, kCell, kSpacing, 1200, 0, 0, {0, 0}},
        Case{"exact width still fits five", 7, kCell, kSpacing, 1048, 5, 2, {1048, 312}},
        Case{"narrower than a cell", 4, kCell, kSpacing, 100, 1, 4, {200, 636}},
        Case{"cell wider than maxWidth, negative width", 2, kCell, kSpacing, -500, 1, 2, {200, 312}},
        Case{"endless width", 3, kCell, kSpacing, kInf, 3, 1, {624, 150}},
        Case{"width not a number", 3, kCell, kSpacing, kNaN, 1, 3, {200, 474}},
        // Cell sizes that cannot be laid out give an empty grid.
        Case{"zero width", 3, {0, 150}, kSpacing, 1200, 0, 0, {0, 0}},
        Case{"negative height", 3, {200, -1}, kSpacing, 1200, 0, 0, {0, 0}},
        Case{"spacing cancels the cell", 3, kCell, -200, 1200, 0, 0, {0, 0}},
        Case{"cell not a number", 3, {kNaN, 150}, kSpacing, 1200, 0, 0, {0, 0}},
        Case{"endless cell", 3, {kInf, 150}, kSpacing, 1200, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridMetrics m = GridMetrics::compute(c.count, c.cell, c.spacing, c.maxWidth);
        EXPECT_EQ(m.columns, c.columns);
        EXPECT_EQ(m.rows, c.rows);
        EXPECT_EQ(m.contentSize.width(), c.content.width());
        EXPECT_EQ(m.contentSize.height(), c.content.height());
    }
    EXPECT_EQ(GridMetrics::compute(7, kCell, kSpacing, 1200), (GridMetrics{kCell, 5, 2, QSizeF(1048, 312)}));
}

TEST(GridGeometryTest, HitTestsOwnEdgesAndSkipGaps)
{
    const GridMetrics m = GridMetrics::compute(7, kCell, kSpacing, 1200);
    struct Case {
        const char* name;
        QPointF point;
        std::optional<qsizetype> index;
    };
    const std::array cases{
        Case{"right edge belongs to the cell", {200, 10}, 0},
        Case{"horizontal gap", {205, 10}, std::nullopt},
        Case{"vertical gap", {10, 155}, std::nullopt},
        Case{"next cell's left edge", {212, 0}, 1},
        Case{"bottom-right corner", {200, 150}, 0},
        Case{"left of the grid", {-1, 5}, std::nullopt},
        Case{"above the grid", {5, -0.5}, std::nullopt},
        Case{"empty end of the last row", {500, 200}, std::nullopt},
        Case{"last cell", {300, 200}, 6},
        Case{"right of every column", {1100, 10}, std::nullopt},
        Case{"below every row", {10, 400}, std::nullopt},
        Case{"far away", {1e300, 1e300}, std::nullopt},
        Case{"not a number", {kNaN, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbnailGridGeometry::indexAt(m, kSpacing, 7, c.point), c.index);
    }
    const GridMetrics empty = GridMetrics::compute(3, QSizeF(0, 0), kSpacing, 1200);
    EXPECT_EQ(ThumbnailGridGeometry::indexAt(empty, kSpacing, 3, QPointF(0, 0)), std::nullopt);
    EXPECT_EQ(ThumbnailGridGeometry::frameOfCell(empty, kSpacing, 3, 0), std::nullopt);
}

TEST(GridGeometryTest, CellFramesRowByRow)
{
    const GridMetrics m = GridMetrics::compute(7, kCell, kSpacing, 1200);
    expectRect(*ThumbnailGridGeometry::frameOfCell(m, kSpacing, 7, 0), QRectF(0, 0, 200, 150));
    expectRect(*ThumbnailGridGeometry::frameOfCell(m, kSpacing, 7, 6), QRectF(212, 162, 200, 150));
    EXPECT_EQ(ThumbnailGridGeometry::frameOfCell(m, kSpacing, 7, 7), std::nullopt);
    EXPECT_EQ(ThumbnailGridGeometry::frameOfCell(m, kSpacing, 7, -1), std::nullopt);
}

TEST(GridGeometryTest, ButtonSquaresLineUpFromTheTopRightCorner)
{
    struct Case {
        const char* name;
        QRectF cell;
        ThumbnailActionSet enabled;
        QList<std::pair<A, qreal>> expected;  // action and x; y is minY + 6
    };
    const std::array cases{
        Case{"default: close alone", {0, 0, 200, 150}, {}, {{A::close, 178}}},
        Case{"two", {0, 0, 200, 150}, {A::terminate}, {{A::close, 158}, {A::terminate, 178}}},
        Case{"all four",
             {100, 50, 200, 150},
             {A::maximize, A::minimize, A::close, A::terminate},
             {{A::maximize, 218}, {A::minimize, 238}, {A::close, 258}, {A::terminate, 278}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buttons = ThumbnailGridGeometry::actionButtonRects(c.cell, c.enabled);
        ASSERT_EQ(buttons.size(), c.expected.size());
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].action, c.expected[i].first);
            expectRect(buttons[i].rect, QRectF(c.expected[i].second, c.cell.y() + 6, 16, 16));
        }
    }
}

TEST(ThumbnailCellLayoutTest, RowsAreaAndTheTitleShortenedByButtons)
{
    const QRectF cell(0, 0, 200, 150);
    const ThumbnailCellLayout plain = ThumbnailCellLayout::compute(cell);
    expectRect(plain.icon, QRectF(6, 6, 16, 16));
    expectRect(plain.title, QRectF(28, 6, 166, 16));
    expectRect(plain.name, QRectF(28, 22, 166, 14));
    expectRect(plain.area, QRectF(6, 40, 188, 104));

    const ThumbnailCellLayout oneButton = ThumbnailCellLayout::compute(cell, 178);
    expectRect(oneButton.title, QRectF(28, 6, 146, 16));
    expectRect(oneButton.name, QRectF(28, 22, 166, 14));
    // Four buttons on a narrow cell leave no title, never a negative width.
    EXPECT_EQ(ThumbnailCellLayout::compute(QRectF(0, 0, 60, 150), -22).title.width(), 0);

    struct Case {
        const char* name;
        QRectF cell;
        qreal areaHeight;
    };
    const std::array cases{
        Case{"46 high leaves no area", {0, 0, 200, 46}, 0},
        Case{"47 high leaves one point", {0, 0, 200, 47}, 1},
        Case{"smaller than its insets", {0, 0, 5, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailCellLayout l = ThumbnailCellLayout::compute(c.cell);
        EXPECT_EQ(l.area.height(), c.areaHeight);
        EXPECT_GE(l.area.width(), 0);
        EXPECT_GE(l.title.width(), 0);
    }
}

TEST(ThumbnailCellLayoutTest, FittingKeepsTheAspectRatioInWholePoints)
{
    const QRectF area(6, 40, 188, 104);
    struct Case {
        const char* name;
        QSizeF image;
        QRectF area;
        QRectF expected;
    };
    const std::array cases{
        Case{"1600 x 1000", {1600, 1000}, area, {17, 40, 166, 104}},
        Case{"1920 x 1080", {1920, 1080}, area, {8, 40, 184, 104}},
        Case{"square", {100, 100}, area, {48, 40, 104, 104}},
        Case{"10000 x 1", {10000, 1}, area, {6, 92, 188, 0}},
        Case{"0 x 0 image", {0, 0}, area, {100, 92, 0, 0}},
        Case{"empty area", {1600, 1000}, {6, 40, 188, 0}, {100, 40, 0, 0}},
        Case{"negative image", {-5, 10}, area, {100, 92, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(ThumbnailCellLayout::fitted(c.image, c.area), c.expected);
    }
}

TEST(ThumbnailCellLayoutTest, LargeIconOfAnEmptyBox)
{
    const QRectF square = ThumbnailCellLayout::largeIcon(QRectF(6, 40, 188, 104));
    expectRect(square, QRectF(76, 68, 48, 48));
    EXPECT_DOUBLE_EQ(square.width() * ThumbnailCellLayout::largeSymbolFraction, 33.6);
    expectRect(ThumbnailCellLayout::largeIcon(QRectF(0, 0, 50, 20)), QRectF(19, 4, 12, 12));
}

TEST(ThumbnailHostLayoutTest, ScrollsOnlyWhenTheRowsDoNotFit)
{
    struct Case {
        const char* name;
        qsizetype count;
        qreal maxWidth, maxHeight;
        bool scrolls;
        QRectF grid;
        std::optional<QRectF> scroll;
        QSizeF size;
    };
    const std::array cases{
        Case{"fits", 7, 1200, 800, false, {20, 20, 1048, 312}, std::nullopt, {1088, 352}},
        Case{"too tall", 7, 1200, 200, true, {0, 0, 1048, 312}, QRectF(20, 20, 1048, 200), {1088, 240}},
        Case{"less than a row is one row",
             7,
             1200,
             100,
             true,
             {0, 0, 1048, 312},
             QRectF(20, 20, 1048, 150),
             {1088, 190}},
        Case{"exactly as tall", 7, 1200, 312, false, {20, 20, 1048, 312}, std::nullopt, {1088, 352}},
        Case{"narrower than a cell is one column", 2, 50, 800, false, {20, 20, 200, 312}, std::nullopt, {240, 352}},
        Case{"no cells", 0, 1200, 800, false, {20, 20, 0, 0}, std::nullopt, {40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailHostLayout l =
            ThumbnailHostLayout::compute(c.count, kCell, kSpacing, 20, c.maxWidth, c.maxHeight);
        EXPECT_EQ(l.scrolls, c.scrolls);
        expectRect(l.gridFrame, c.grid);
        ASSERT_EQ(l.scrollFrame.has_value(), c.scroll.has_value());
        if (c.scroll)
            expectRect(*l.scrollFrame, *c.scroll);
        EXPECT_EQ(l.size.width(), c.size.width());
        EXPECT_EQ(l.size.height(), c.size.height());
    }
    EXPECT_EQ(ThumbnailHostLayout::compute(2, kCell, kSpacing, 20, 50, 800).metrics.columns, 1);
}

}  // namespace
}  // namespace qv::ui
