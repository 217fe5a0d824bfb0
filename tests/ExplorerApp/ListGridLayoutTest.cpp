#include <QStringList>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "ExplorerApp/ListGridLayout.h"
#include "QvTestPaths.h"

namespace {

using qv::explorerapp::GridDropTarget;
using qv::explorerapp::GridElement;
using qv::explorerapp::GridFlowLayout;
using qv::explorerapp::ListColumnLayout;
using Section = ListColumnLayout::Section;

ListColumnLayout listLayout(double headerHeight = 0, double columnGap = 4)
{
    ListColumnLayout layout;
    layout.itemSize = QSizeF(148, 20);
    layout.columnGap = columnGap;
    layout.headerHeight = headerHeight;
    return layout;
}

struct ColumnCase {
    const char* name;
    double headerHeight;
    QSizeF visible;
    QList<qsizetype> groups;
    qsizetype rows;
    QList<Section> sections;
    QSizeF content;
};

class ListColumnLayoutCases : public testing::TestWithParam<ColumnCase> {};

TEST_P(ListColumnLayoutCases, placesEveryGroup)
{
    const ColumnCase& c = GetParam();
    ListColumnLayout layout = listLayout(c.headerHeight);
    layout.prepare(c.groups, c.visible);
    EXPECT_EQ(layout.rowsPerColumn(), c.rows);
    EXPECT_EQ(layout.sections(), c.sections);
    EXPECT_EQ(layout.contentSize(), c.content);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, ListColumnLayoutCases,
    testing::Values(
        // 45 items, 20 rows: 3 columns, 3 x 148 + 2 x 4 wide.
        ColumnCase{"threeColumns", 0, {300, 400}, {45}, 20, {{0, 3, 45, 452}}, {452, 400}},
        // Shorter than one item: still one row a column, and the content grows to hold it.
        ColumnCase{"lowerThanAnItem", 0, {100, 10}, {3}, 1, {{0, 3, 3, 452}}, {452, 20}},
        // One item with headers: its column is wider than the 120 minimum.
        ColumnCase{"singleWithHeaders", 26, {100, 400}, {1}, 18, {{0, 1, 1, 148}}, {148, 400}},
        // Two groups with headers are 24 apart; an empty group with headers is only its 120-wide header.
        ColumnCase{"headersApart",
                   26,
                   {100, 400},
                   {1, 0, 1},
                   18,
                   {{0, 1, 1, 148}, {172, 0, 0, 120}, {316, 1, 1, 148}},
                   {464, 400}},
        // Without headers the gap is the column gap, and an empty group takes no space but keeps its entry.
        ColumnCase{"emptyWithoutHeaders",
                   0,
                   {100, 400},
                   {1, 0, 1},
                   20,
                   {{0, 1, 1, 148}, {152, 0, 0, 0}, {152, 1, 1, 148}},
                   {300, 400}},
        // No groups: nothing but the visible area.
        ColumnCase{"noGroups", 0, {640, 480}, {}, 24, {}, {640, 480}}),
    [](const testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

TEST(ListColumnLayout, laterGroupsAddressTheirOwnSection)
{
    ListColumnLayout layout = listLayout();
    layout.prepare({1, 0, 2}, {100, 40});
    EXPECT_EQ(layout.itemFrame(2, 1), QRectF(152, 20, 148, 20));
    EXPECT_FALSE(layout.itemFrame(1, 0));
    EXPECT_FALSE(layout.itemFrame(3, 0));
    EXPECT_FALSE(layout.headerFrame(0)) << "no headers";
}

TEST(ListColumnLayout, aGapIsTheFolderNotAnItem)
{
    ListColumnLayout layout = listLayout();
    layout.prepare({0, 5}, {100, 40});  // 2 rows a column
    // Between the first two columns (x 148 ... 152) and below the last item of the last column.
    EXPECT_EQ(layout.dropTarget({150, 5}), (GridDropTarget{1, 0, false}));
    EXPECT_EQ(layout.dropTarget({160, 30}), (GridDropTarget{1, 3, true}));
    EXPECT_EQ(layout.dropTarget({310, 30}), (GridDropTarget{1, 0, false}));
    EXPECT_EQ(layout.dropTarget({310, 5}), (GridDropTarget{1, 4, true}));
    EXPECT_FALSE(layout.itemAt({150, 5}));
}

TEST(ListColumnLayout, elementsMeetTheRectangleOnly)
{
    ListColumnLayout layout = listLayout(26);
    layout.sectionInset = QMarginsF(8, 8, 8, 8);
    layout.prepare({10, 10}, {400, 130});  // (130 - 8 - 26 - 8) / 20: 4 rows
    ASSERT_EQ(layout.rowsPerColumn(), 4);
    QList<std::pair<qsizetype, qsizetype>> items;
    qsizetype headers = 0;
    // The second column of the first group, rows 1 and 2.
    for (const GridElement& element : layout.elements(QRectF(160, 60, 10, 30))) {
        if (element.kind == GridElement::Kind::header)
            ++headers;
        else
            items.append({element.section, element.item});
    }
    EXPECT_EQ(headers, 0);
    EXPECT_EQ(items, (QList<std::pair<qsizetype, qsizetype>>{{0, 5}, {0, 6}}));
}

TEST(ListColumnLayout, onlyAChangedVisibleSizeRelayouts)
{
    ListColumnLayout layout = listLayout();
    layout.prepare({30}, {300, 200});
    EXPECT_FALSE(layout.needsPrepare({300, 200})) << "scrolling keeps the size";
    EXPECT_TRUE(layout.needsPrepare({300, 400}));
    layout.prepare({30}, {300, 400});
    EXPECT_EQ(layout.rowsPerColumn(), 20) << "a taller window fits more rows";
}

TEST(GridFlowLayout, wrapsRowsUnderEachHeader)
{
    GridFlowLayout layout;
    layout.itemSize = QSizeF(128, 104);
    layout.columns = 3;
    layout.headerHeight = 26;
    layout.prepare({4, 0, 1}, {500, 300});
    EXPECT_EQ(layout.itemFrame(0, 3), QRectF(8, 26 + 8 + 112, 128, 104));
    const double second = 26 + 8 + 2 * 104 + 8 + 8;
    EXPECT_EQ(layout.headerFrame(1), QRectF(0, second, 500, 26));
    EXPECT_EQ(layout.itemFrame(2, 0), QRectF(8, second + 26 + 16 + 26 + 8, 128, 104));
    EXPECT_FALSE(layout.itemAt({138, 40})) << "the gap between two items";
    EXPECT_EQ(layout.dropTarget({138, 40}), (GridDropTarget{0, 0, false}));
}

TEST(QvctlListColumns, printsGroupsAndContent)
{
    const auto run =
        qv::test::qvctl({"explorer", "list-columns", "--item", "148x20", "--column-gap", "4", "--row-gap", "0",
                         "--header", "26", "--visible", "300x400", "--groups", "45,1,0", "--headers"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("rows 18\n"
                                      "group 0 columns 3 x 0 width 452\n"
                                      "group 1 columns 1 x 476 width 148\n"
                                      "group 2 columns 0 x 648 width 120\n"
                                      "content 768x400"));
    const auto plain =
        qv::test::qvctl({"explorer", "list-columns", "--item", "148x20", "--column-gap", "4", "--row-gap", "0",
                         "--header", "26", "--visible", "300x400", "--groups", "45,0,1"});
    EXPECT_EQ(plain.out, QStringLiteral("rows 20\n"
                                        "group 0 columns 3 x 0 width 452\n"
                                        "group 1 columns 0 x 456 width 0\n"
                                        "group 2 columns 1 x 456 width 148\n"
                                        "content 604x400"));
}

TEST(QvctlListColumns, wrongLinesExitTwo)
{
    const QStringList base{"explorer", "list-columns", "--column-gap", "4",         "--row-gap",
                           "0",        "--header",     "26",           "--visible", "300x400"};
    for (const QStringList& extra :
         {QStringList{"--item", "148x20", "--groups", "-1"}, QStringList{"--item", "148", "--groups", "1"},
          QStringList{"--item", "1e300x20", "--groups", "1"}, QStringList{"--item", "148x20"},
          QStringList{"--item", "148x20", "--groups", "1", "--other"}})
        EXPECT_EQ(qv::test::qvctl(base + extra).exitCode, 2) << extra.join(u' ').toStdString();
}

}  // namespace
