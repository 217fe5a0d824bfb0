// The selection by entry index: clicks, check boxes, inversion, select all, marquees, grid rectangles and the
// remapping after a reload; the section index and the widest-name walk beside it.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ExplorerCore/LongestName.h"
#include "ExplorerCore/SectionIndex.h"
#include "ExplorerCore/SelectionModel.h"

using namespace qv::explorer;
using Indices = SelectionModel::Indices;
using M = ClickModifier;

namespace {

struct State {
    Indices selected;
    Indices pinned;
    Indices extended;
    std::optional<qint64> anchor;
};

void expectState(const SelectionModel& model, const State& want)
{
    EXPECT_EQ(model.selected(), want.selected);
    EXPECT_EQ(model.pinned(), want.pinned);
    EXPECT_EQ(model.extended(), want.extended);
    EXPECT_EQ(model.anchor(), want.anchor);
    for (qint64 i : want.selected)
        EXPECT_TRUE(model.isSelected(i)) << i;
}

struct Case {
    const char* name;
    std::vector<std::function<void(SelectionModel&)>> steps;
    State want;
};

std::function<void(SelectionModel&)> click(qint64 i, M m)
{
    return [=](SelectionModel& s) { s.click(i, m); };
}
std::function<void(SelectionModel&)> toggle(qint64 i)
{
    return [=](SelectionModel& s) { s.toggleCheckbox(i); };
}
std::function<void(SelectionModel&)> invert(qint64 n)
{
    return [=](SelectionModel& s) { s.invert(n); };
}
std::function<void(SelectionModel&)> all(qint64 n)
{
    return [=](SelectionModel& s) { s.selectAll(n); };
}
std::function<void(SelectionModel&)> marquee(qint64 a, qint64 b, bool add)
{
    return [=](SelectionModel& s) { s.marquee(a, b, add); };
}
std::function<void(SelectionModel&)> rect(qint64 i, qint64 columns, std::vector<qint64> sizes, qint64 count)
{
    return [=](SelectionModel& s) { s.extendRect(i, columns, sizes, count); };
}
std::function<void(SelectionModel&)> remap(std::map<qint64, qint64> map)
{
    return [=](SelectionModel& s) { s.remap(map); };
}

void run(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionModel model;
        for (const auto& step : c.steps)
            step(model);
        expectState(model, c.want);
    }
}

}  // namespace

TEST(SelectionModelTest, ClicksAndCheckboxes)
{
    run({
        {"plain click", {click(3, M::none)}, {{3}, {3}, {}, 3}},
        {"plain click replaces", {click(3, M::none), click(5, M::none)}, {{5}, {5}, {}, 5}},
        {"shift without anchor acts as plain", {click(4, M::shift)}, {{4}, {4}, {}, 4}},
        {"shift extends from the anchor",
         {click(2, M::none), click(5, M::shift)},
         {{2, 3, 4, 5}, {2}, {2, 3, 4, 5}, 2}},
        {"shift backwards", {click(5, M::none), click(2, M::shift)}, {{2, 3, 4, 5}, {5}, {2, 3, 4, 5}, 5}},
        {"second shift replaces the range",
         {click(4, M::none), click(7, M::shift), click(2, M::shift)},
         {{2, 3, 4}, {4}, {2, 3, 4}, 4}},
        {"shift adds to the pinned set",
         {click(0, M::none), click(9, M::command), click(6, M::shift)},
         {{0, 6, 7, 8, 9}, {0, 9}, {6, 7, 8, 9}, 9}},
        {"command adds and anchors", {click(1, M::none), click(4, M::command)}, {{1, 4}, {1, 4}, {}, 4}},
        {"command removes without moving the anchor",
         {click(1, M::none), click(4, M::command), click(1, M::command)},
         {{4}, {4}, {}, 4}},
        {"command folds the range first",
         {click(1, M::none), click(3, M::shift), click(2, M::command)},
         {{1, 3}, {1, 3}, {}, 1}},
        {"checkbox toggles without anchoring", {click(1, M::none), toggle(5)}, {{1, 5}, {1, 5}, {}, 1}},
        {"checkbox removes", {click(1, M::none), click(3, M::shift), toggle(2)}, {{1, 3}, {1, 3}, {}, 1}},
        {"checkbox on nothing leaves no anchor", {toggle(2)}, {{2}, {2}, {}, std::nullopt}},
        {"negative indices change nothing",
         {click(2, M::none), click(-1, M::none), click(-3, M::shift), click(-1, M::command), toggle(-2)},
         {{2}, {2}, {}, 2}},
        {"clear", {click(2, M::none), click(4, M::shift), [](SelectionModel& s) { s.clear(); }}, {{}, {}, {}, {}}},
    });
}

TEST(SelectionModelTest, InvertSelectAllAndMarquee)
{
    run({
        {"invert", {click(1, M::none), toggle(3), invert(5)}, {{0, 2, 4}, {0, 2, 4}, {}, std::nullopt}},
        {"invert keeps a still-selected anchor",
         {click(1, M::none), toggle(3), click(1, M::command), invert(4)},
         {{0, 1, 2}, {0, 1, 2}, {}, 1}},
        {"invert drops indices at or past the count", {click(7, M::none), invert(3)}, {{0, 1, 2}, {0, 1, 2}, {}, {}}},
        {"invert of nothing", {click(1, M::none), invert(0)}, {{}, {}, {}, {}}},
        {"invert with a negative count", {click(1, M::none), invert(-4)}, {{}, {}, {}, {}}},
        {"select all keeps the anchor", {click(2, M::none), all(4)}, {{0, 1, 2, 3}, {0, 1, 2, 3}, {}, 2}},
        {"select all moves an anchor past the end", {click(9, M::none), all(3)}, {{0, 1, 2}, {0, 1, 2}, {}, 2}},
        {"select all of nothing clears", {click(1, M::none), all(0)}, {{}, {}, {}, {}}},
        {"select all of a negative count clears", {click(1, M::none), all(-5)}, {{}, {}, {}, {}}},
        {"marquee replaces",
         {click(9, M::none), click(11, M::shift), marquee(5, 3, false)},
         {{3, 4, 5}, {3, 4, 5}, {}, 5}},
        {"additive marquee adds",
         {click(9, M::none), click(10, M::shift), marquee(2, 3, true)},
         {{2, 3, 9, 10}, {2, 3, 9}, {9, 10}, 9}},
        {"marquee clipped at 0", {marquee(-2, 1, false)}, {{0, 1}, {0, 1}, {}, 0}},
        {"marquee wholly negative changes nothing", {click(4, M::none), marquee(-5, -2, false)}, {{4}, {4}, {}, 4}},
    });
}

TEST(SelectionModelTest, GridRectangles)
{
    // 3 columns; sections of 5 and 4: rows [0 1 2] [3 4] | [5 6 7] [8].
    const std::vector<qint64> sections{5, 4};
    run({
        {"down one row", {click(1, M::none), rect(4, 3, sections, 9)}, {{1, 4}, {1}, {1, 4}, 1}},
        {"rectangle across sections",
         {click(0, M::none), rect(6, 3, sections, 9)},
         {{0, 1, 3, 4, 5, 6}, {0}, {0, 1, 3, 4, 5, 6}, 0}},
        {"upwards and leftwards",
         {click(7, M::none), rect(1, 3, sections, 9)},
         {{1, 2, 4, 6, 7}, {7}, {1, 2, 4, 6, 7}, 7}},
        {"short rows have no cell in a column", {click(2, M::none), rect(7, 3, sections, 9)}, {{2, 7}, {2}, {2, 7}, 2}},
        {"one column is the flat range",
         {click(2, M::none), rect(5, 1, sections, 9)},
         {{2, 3, 4, 5}, {2}, {2, 3, 4, 5}, 2}},
        {"pinned stays", {click(0, M::none), toggle(8), rect(1, 3, sections, 9)}, {{0, 1, 8}, {0, 8}, {0, 1}, 0}},
        {"without an anchor a plain click", {rect(4, 3, sections, 9)}, {{4}, {4}, {}, 4}},
        {"an empty section starts no row", {click(0, M::none), rect(2, 2, {2, 0, 2}, 4)}, {{0, 2}, {0}, {0, 2}, 0}},
        {"sections past the count are clipped",
         {click(0, M::none), rect(3, 2, {3, 10}, 4)},
         {{0, 2, 3}, {0}, {0, 2, 3}, 0}},
        {"no sections: one of the count", {click(0, M::none), rect(3, 2, {}, 4)}, {{0, 1, 2, 3}, {0}, {0, 1, 2, 3}, 0}},
        {"zero columns count as one", {click(0, M::none), rect(2, 0, {}, 4)}, {{0, 1, 2}, {0}, {0, 1, 2}, 0}},
        {"index past the count", {click(0, M::none), rect(9, 3, sections, 9)}, {{0}, {0}, {}, 0}},
        {"negative index", {click(0, M::none), rect(-1, 3, sections, 9)}, {{0}, {0}, {}, 0}},
        {"anchor past the count: a plain click", {click(20, M::none), rect(3, 3, sections, 9)}, {{3}, {3}, {}, 3}},
    });
}

TEST(SelectionModelTest, RemapAfterReload)
{
    run({
        {"kept",
         {click(1, M::none), click(3, M::shift), remap({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
         {{1, 2, 3}, {1}, {1, 2, 3}, 1}},
        {"shifted by an insertion above",
         {click(1, M::none), click(3, M::shift), remap({{0, 0}, {1, 2}, {2, 3}, {3, 4}})},
         {{2, 3, 4}, {2}, {2, 3, 4}, 2}},
        {"reordered range is fixed as it lands",
         {click(1, M::none), click(3, M::shift), remap({{1, 5}, {2, 0}, {3, 6}})},
         {{0, 5, 6}, {0, 5, 6}, {}, 5}},
        {"a dropped index breaks the range",
         {click(1, M::none), click(3, M::shift), remap({{1, 1}, {3, 2}})},
         {{1, 2}, {1, 2}, {}, 1}},
        {"dropped anchor", {click(4, M::none), toggle(7), remap({{7, 0}})}, {{0}, {0}, {}, std::nullopt}},
        {"negative images are dropped", {click(4, M::none), remap({{4, -1}})}, {{}, {}, {}, {}}},
        {"pinned carried beside a kept range",
         {click(9, M::command), click(2, M::none), toggle(9), click(4, M::shift),
          remap({{2, 0}, {3, 1}, {4, 2}, {9, 8}})},
         {{0, 1, 2, 8}, {0, 8}, {0, 1, 2}, 0}},
    });
}

TEST(SectionIndexTest, FlatAndGroupedPositions)
{
    using P = SectionIndex::Position;
    const SectionIndex index({2, 0, 3, -4, 1});
    EXPECT_EQ(index.total(), 6);
    struct FlatCase {
        qint64 flat;
        std::optional<P> want;
    };
    for (const FlatCase& c : std::vector<FlatCase>{{0, P{0, 0}},
                                                   {1, P{0, 1}},
                                                   {2, P{2, 0}},
                                                   {4, P{2, 2}},
                                                   {5, P{4, 0}},
                                                   {6, std::nullopt},
                                                   {-1, std::nullopt}})
        EXPECT_EQ(index.position(c.flat), c.want) << c.flat;
    struct PosCase {
        qint64 section;
        qint64 item;
        std::optional<qint64> want;
    };
    for (const PosCase& c : std::vector<PosCase>{{0, 0, 0},
                                                 {0, 1, 1},
                                                 {0, 2, std::nullopt},
                                                 {1, 0, std::nullopt},
                                                 {2, 2, 4},
                                                 {3, 0, std::nullopt},
                                                 {4, 0, 5},
                                                 {5, 0, std::nullopt},
                                                 {-1, 0, std::nullopt},
                                                 {2, -1, std::nullopt}})
        EXPECT_EQ(index.flatIndex(c.section, c.item), c.want) << c.section << ":" << c.item;
    const SectionIndex empty;
    EXPECT_EQ(empty.total(), 0);
    EXPECT_EQ(empty.position(0), std::nullopt);
    EXPECT_EQ(empty.flatIndex(0, 0), std::nullopt);
}

TEST(LongestNameTest, WalksToTheCeilingAndSkipsShortNames)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QStringList names;
        double ceiling;
        double maxGlyph;
        std::map<QString, double> widths;
        double want;
        QStringList measured;
    };
    const std::vector<Case> cases{
        {"widest", {"a", "bbb", "cc"}, 1000, 0, {{"a", 7}, {"bbb", 21}, {"cc", 14}}, 21, {"a", "bbb", "cc"}},
        {"stops at the ceiling", {"a", "bbb", "cc"}, 20, 0, {{"a", 7}, {"bbb", 21}, {"cc", 14}}, 21, {"a", "bbb"}},
        {"skips names too short to win",
         {"bbbb", "a", "cc", "ddddd"},
         1000,
         10,
         {{"bbbb", 30}, {"a", 5}, {"cc", 12}, {"ddddd", 35}},
         35,
         {"bbbb", "ddddd"}},
        {"multi-byte names count bytes", {"aaaa", "éé"}, 1000, 10, {{"aaaa", 30}, {"éé", 35}}, 35, {"aaaa", "éé"}},
        {"non-finite widths are ignored",
         {"a", "b", "c"},
         1000,
         0,
         {{"a", nan}, {"b", inf}, {"c", 4}},
         4,
         {"a", "b", "c"}},
        {"negative widths leave 0", {"a"}, 1000, 0, {{"a", -3}}, 0, {"a"}},
        {"a non-finite glyph width measures everything", {"a", "b"}, 1000, nan, {{"a", 9}, {"b", 2}}, 9, {"a", "b"}},
        {"no names", {}, 1000, 0, {}, 0, {}},
        {"a zero ceiling measures nothing", {"a"}, 0, 0, {{"a", 9}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList measured;
        const double got = LongestName::width(c.names, c.ceiling, c.maxGlyph, [&](const QString& name) {
            measured.append(name);
            return c.widths.at(name);
        });
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(measured, c.measured);
    }
}
