#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "Snap/EditorState.h"
#include "SnapPrinters.h"

using namespace qv::snap;

namespace {

using Rect = EditorState::Rectangle;

Rect rect(qint64 c0, qint64 r0, qint64 c1, qint64 r1)
{
    return {{c0, r0}, {c1, r1}};
}

}  // namespace

TEST(EditorStateTest, PaintingRefusesOverlapsAndCellsOutsideTheGrid)
{
    EditorState state(Grid{3, 2});
    struct Step {
        const char* name;
        Cell from;
        Cell to;
        bool added;
    };
    const Step steps[] = {
        {"first rectangle", {0, 0}, {1, 1}, true},
        {"column 1 is taken", {1, 0}, {2, 1}, false},
        {"right column, dragged upwards", {2, 1}, {2, 0}, true},
        {"beyond the right edge", {2, 0}, {3, 0}, false},
        {"left of the grid", {-1, 0}, {0, 0}, false},
        {"below the grid", {0, 2}, {0, 2}, false},
        {"the whole grid again", {0, 0}, {2, 1}, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(state.paint(s.from, s.to), s.added);
    }
    EXPECT_EQ(state.rectangles(), (QList<Rect>{rect(0, 0, 1, 1), rect(2, 0, 2, 1)}));
    EXPECT_EQ(state.validate(), std::nullopt);
    const auto layout = state.build(QStringLiteral("custom-id"), QStringLiteral("  Meu layout "));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->id, QStringLiteral("custom-id"));
    EXPECT_EQ(layout->nameKey, QStringLiteral("  Meu layout "));
    EXPECT_EQ(layout->grid, (Grid{3, 2}));
    EXPECT_EQ(layout->zones, (QList<Zone>{{0, 0, 2.0 / 3.0, 1}, {2.0 / 3.0, 0, 1.0 / 3.0, 1}}));
    EXPECT_FALSE(layout->isFactory);
}

TEST(EditorStateTest, ValidationInOrder)
{
    struct Case {
        const char* name;
        Grid grid;
        QList<Rect> paint;
        std::optional<EditorError> error;
    };
    const Case cases[] = {
        {"one cell of six", {3, 2}, {rect(0, 0, 0, 0)}, EditorError(editor_error::UncoveredCells{5})},
        {"13 columns", {13, 1}, {}, EditorError(editor_error::GridTooLarge{})},
        {"13 columns, painted", {13, 1}, {rect(0, 0, 12, 0)}, EditorError(editor_error::GridTooLarge{})},
        {"no columns", {0, 4}, {}, EditorError(editor_error::GridTooLarge{})},
        {"9 rows", {1, 9}, {}, EditorError(editor_error::GridTooLarge{})},
        {"negative rows", {2, -1}, {}, EditorError(editor_error::GridTooLarge{})},
        {"largest grid, nothing painted", {12, 8}, {}, EditorError(editor_error::Empty{})},
        {"largest grid, all painted", {12, 8}, {rect(0, 0, 11, 7)}, std::nullopt},
        {"smallest grid", {1, 1}, {rect(0, 0, 0, 0)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorState state(c.grid);
        for (const Rect& r : c.paint)
            EXPECT_TRUE(state.paint(r.first, r.second));
        EXPECT_EQ(state.validate(), c.error);
        EXPECT_EQ(state.build(QStringLiteral("id"), QStringLiteral("name")).has_value(), !c.error.has_value());
    }
}

TEST(EditorStateTest, ChangingTheGridClearsThePaint)
{
    EditorState state(Grid{3, 2});
    ASSERT_TRUE(state.paint({0, 0}, {1, 1}));
    state.setGrid(Grid{3, 2});
    EXPECT_EQ(state.rectangles().size(), 1);
    state.setGrid(Grid{4, 2});
    EXPECT_TRUE(state.rectangles().isEmpty());
    EXPECT_EQ(state.grid(), (Grid{4, 2}));
}

TEST(EditorStateTest, RemovingTheRectangleUnderACell)
{
    EditorState state(Grid{3, 2});
    ASSERT_TRUE(state.paint({0, 0}, {1, 1}));
    ASSERT_TRUE(state.paint({2, 0}, {2, 0}));
    state.remove({2, 1});
    EXPECT_EQ(state.rectangles(), (QList<Rect>{rect(0, 0, 1, 1), rect(2, 0, 2, 0)}));
    state.remove({1, 1});
    EXPECT_EQ(state.rectangles(), (QList<Rect>{rect(2, 0, 2, 0)}));
    EXPECT_TRUE(state.paint({0, 0}, {1, 1}));
}

TEST(EditorStateTest, LayoutsBackIntoTheEditor)
{
    constexpr double huge = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        Grid grid;
        QList<Zone> zones;
        std::optional<QList<Rect>> rectangles;
    };
    const Case cases[] = {
        {"thirds",
         {3, 1},
         {{0, 0, 1.0 / 3.0, 1}, {1.0 / 3.0, 0, 1.0 / 3.0, 1}, {2.0 / 3.0, 0, 1.0 / 3.0, 1}},
         QList<Rect>{rect(0, 0, 0, 0), rect(1, 0, 1, 0), rect(2, 0, 2, 0)}},
        {"70-30", {10, 1}, {{0, 0, 0.7, 1}, {0.7, 0, 0.3, 1}}, QList<Rect>{rect(0, 0, 6, 0), rect(7, 0, 9, 0)}},
        {"zone narrower than half a column", {4, 1}, {{0.5, 0, 0.1, 1}}, QList<Rect>{rect(1, 0, 2, 0)}},
        {"overlapping zones", {2, 1}, {{0, 0, 1, 1}, {0, 0, 0.5, 1}}, std::nullopt},
        {"zone beyond the grid", {2, 1}, {{0.5, 0, 1, 1}}, std::nullopt},
        {"negative zone", {2, 1}, {{-0.5, 0, 0.5, 1}}, std::nullopt},
        {"zero-size zone paints around its edge", {2, 1}, {{0.5, 0, 0, 1}}, QList<Rect>{rect(0, 0, 1, 0)}},
        {"huge zone", {2, 1}, {{0, 0, huge, 1}}, std::nullopt},
        {"infinite zone", {2, 1}, {{0, 0, qInf(), 1}}, std::nullopt},
        {"not a number", {2, 1}, {{qQNaN(), 0, 0.5, 1}}, std::nullopt},
        {"edge far beyond the grid", {1, 1}, {{0, 0, 0x1p62, 1}}, std::nullopt},
        {"last cell before -2^63", {1, 1}, {{-0x1p63, 0, 0, 1}}, std::nullopt},
        {"edge at 2^63", {1, 1}, {{0x1p63, 0, 0, 1}}, std::nullopt},
        {"no columns", {0, 1}, {{0, 0, 1, 1}}, std::nullopt},
        {"no zones", {3, 2}, {}, QList<Rect>{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state =
            EditorState::from(Layout{QStringLiteral("id"), QStringLiteral("name"), c.grid, c.zones, false});
        ASSERT_EQ(state.has_value(), c.rectangles.has_value());
        if (state) {
            EXPECT_EQ(state->rectangles(), *c.rectangles);
            EXPECT_EQ(state->grid(), c.grid);
        }
    }
}
