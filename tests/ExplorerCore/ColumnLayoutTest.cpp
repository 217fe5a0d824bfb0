// The details table's columns: normalizing a layout to the table's width, fitting a column, the stored form.
#include <cmath>

#include <gtest/gtest.h>

#include "ExplorerCore/ColumnLayout.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

using namespace qv::explorer;
using Col = ListColumn;
using Widths = std::map<ListColumn, double>;

namespace {

void expectWidths(const Widths& got, const Widths& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [column, width] : want) {
        ASSERT_TRUE(got.contains(column)) << qPrintable(qv::rawString(column));
        EXPECT_NEAR(got.at(column), width, 1e-9) << qPrintable(qv::rawString(column));
    }
}

TEST(ColumnLayoutTest, TheWorkedExampleAndTheOtherCases)
{
    struct Case {
        const char* name;
        ColumnLayout layout;
        double total;
        Widths want;
    };
    const ColumnLayout standard = ColumnLayout::defaultLayout();
    const std::vector<Case> cases{
        {"1000", standard, 1000, {{Col::name, 600}, {Col::modified, 180}, {Col::kind, 120}, {Col::size, 100}}},
        {"720", standard, 720, {{Col::name, 320}, {Col::modified, 180}, {Col::kind, 120}, {Col::size, 100}}},
        {"550: the strict test shrinks nothing",
         standard,
         550,
         {{Col::name, 150}, {Col::modified, 180}, {Col::kind, 120}, {Col::size, 100}}},
        {"500",
         standard,
         500,
         {{Col::name, 150},
          {Col::modified, 155},
          {Col::kind, 120 - 50.0 / 280 * 80},
          {Col::size, 100 - 50.0 / 280 * 60}}},
        {"300",
         standard,
         300,
         {{Col::name, 150},
          {Col::modified, 55},
          {Col::kind, 120 - 250.0 / 280 * 80},
          {Col::size, 100 - 250.0 / 280 * 60}}},
        {"270: slack equals the excess",
         standard,
         270,
         {{Col::name, 150}, {Col::modified, 40}, {Col::kind, 40}, {Col::size, 40}}},
        {"200: minimums beyond the table",
         standard,
         200,
         {{Col::name, 150}, {Col::modified, 40}, {Col::kind, 40}, {Col::size, 40}}},
        {"empty order", ColumnLayout{{}, {{Col::name, 300}}}, 800, {}},
        {"repeats", ColumnLayout{{Col::size, Col::name, Col::size}, {}}, 800, {{Col::size, 100}, {Col::name, 700}}},
        {"no name column",
         ColumnLayout{{Col::kind, Col::size}, {{Col::kind, 120}, {Col::size, 100}}},
         500,
         {{Col::kind, 400}, {Col::size, 100}}},
        {"missing, small, hidden and not-a-number widths",
         ColumnLayout{{Col::name, Col::modified, Col::kind},
                      {{Col::name, 100}, {Col::modified, 10}, {Col::size, 999}, {Col::kind, std::nan("")}}},
         100,
         {{Col::name, 150}, {Col::modified, 40}, {Col::kind, 40}}},
        {"a lone column takes the table", ColumnLayout{{Col::size}, {{Col::size, 70}}}, 20, {{Col::size, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWidths(c.layout.normalized(c.total), c.want);
    }
}

TEST(ColumnLayoutTest, StrictStoredFormAndRoundTrip)
{
    const ColumnLayout standard = ColumnLayout::defaultLayout();
    const auto bytes = qv::RecordCoding::encode(standard).value();
    EXPECT_EQ(bytes, QByteArray(R"({"order":["name","modified","kind","size"],)"
                                R"("widths":{"kind":120,"modified":180,"name":280,"size":100}})"));
    EXPECT_EQ(qv::RecordCoding::decode<ColumnLayout>(bytes), standard);
    const auto repeated = qv::RecordCoding::decode<ColumnLayout>(R"({"order":["size","size"],"widths":{"name":1}})");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->order, (QList<ListColumn>{Col::size, Col::size}));
    EXPECT_EQ(qv::RecordCoding::encode(*repeated).value(),
              QByteArray(R"({"order":["size","size"],"widths":{"name":1}})"));
    for (const char* bad : {R"({"order":["date"],"widths":{}})", R"({"order":["name"],"widths":{"date":1}})",
                            R"({"order":["name"]})", R"({"widths":{}})", R"({"order":"name","widths":{}})",
                            R"({"order":["Name"],"widths":{}})", R"({"order":["name"],"widths":{"name":"1"}})"})
        EXPECT_EQ(qv::RecordCoding::decode<ColumnLayout>(QByteArray(bad)), std::nullopt) << bad;
    EXPECT_EQ(titleKey(Col::modified), QStringLiteral("explorer.column.modified"));
}

TEST(ColumnFitTest, WidthsAndRows)
{
    EXPECT_EQ(ColumnFit::width(50, {30, 120}, 40, 1000), 120);
    EXPECT_EQ(ColumnFit::width(50, {}, 40, 1000), 50);
    EXPECT_EQ(ColumnFit::width(10, {}, 40, 1000), 40);
    EXPECT_EQ(ColumnFit::width(500, {900}, 40, 30), 40);
    EXPECT_EQ(ColumnFit::width(5000, {}, 40, 1000), 1000);
    using R = ColumnFit::Rows;
    struct Case {
        R visible;
        qint64 count;
        qint64 extra;
        R want;
    };
    for (const Case& c : {Case{{10, 30}, 0, 200, {0, 0}}, Case{{10, 30}, 1000, 200, {10, 230}},
                          Case{{900, 1200}, 1000, 200, {900, 1000}}, Case{{-5, 3}, 1000, 200, {0, 203}},
                          Case{{2000, 2100}, 1000, 200, {1000, 1000}},
                          Case{{0, std::numeric_limits<qint64>::max()}, 1000, 200, {0, 1000}}})
        EXPECT_EQ(ColumnFit::rowsToMeasure(c.visible, c.count, c.extra), c.want)
            << c.visible.from << ".." << c.visible.to << " of " << c.count;
}

}  // namespace
