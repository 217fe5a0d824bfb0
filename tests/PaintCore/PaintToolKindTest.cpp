#include <gtest/gtest.h>

#include <set>

#include "PaintCore/PaintToolKind.h"

using namespace qv::paint;

namespace {

TEST(PaintToolKindTest, ListsSeventeenToolsWithTheirNames)
{
    const auto all = qv::allCases<PaintToolKind>();
    ASSERT_EQ(all.size(), 17u);
    EXPECT_EQ(all.front(), PaintToolKind::freeSelect);
    EXPECT_EQ(all.back(), PaintToolKind::texturedBrush);
    EXPECT_EQ(qv::rawString(PaintToolKind::texturedBrush), QStringLiteral("texturedBrush"));
    EXPECT_EQ(labelKey(PaintToolKind::magnifier), QStringLiteral("paint.tool.magnifier"));
    EXPECT_EQ(qv::enumFromString<PaintToolKind>(u"texturedBrush"), PaintToolKind::texturedBrush);
    EXPECT_FALSE(qv::enumFromString<PaintToolKind>(u"Pencil").has_value());
    EXPECT_FALSE(qv::enumFromString<PaintToolKind>(u"pencil ").has_value());
}

TEST(PaintToolKindTest, NamesSymbols)
{
    EXPECT_FALSE(symbolName(PaintToolKind::fill).has_value());
    ASSERT_TRUE(symbolName(PaintToolKind::curve).has_value());
    EXPECT_EQ(symbolName(PaintToolKind::curve)->size(), 49);
    EXPECT_EQ(symbolName(PaintToolKind::airbrush), QStringLiteral("aqi.medium"));
    for (const PaintToolKind k : qv::allCases<PaintToolKind>()) {
        if (k != PaintToolKind::fill) {
            EXPECT_TRUE(symbolName(k).has_value()) << qPrintable(qv::rawString(k));
        }
    }
}

TEST(PaintToolKindTest, SortsToolsIntoTheirSets)
{
    using K = PaintToolKind;
    const std::set<K> selection{K::freeSelect, K::rectSelect};
    const std::set<K> thickness{K::eraser,  K::pencil,  K::brush,    K::line,  K::curve,        K::rectangle,
                                K::ellipse, K::polygon, K::airbrush, K::shape, K::texturedBrush};
    const std::set<K> fills{K::rectangle, K::ellipse, K::polygon, K::shape};
    for (const K k : qv::allCases<K>()) {
        SCOPED_TRACE(qPrintable(qv::rawString(k)));
        EXPECT_EQ(isSelection(k), selection.contains(k));
        EXPECT_EQ(usesThickness(k), thickness.contains(k));
        EXPECT_EQ(usesFill(k), fills.contains(k));
        EXPECT_EQ(drawsOnCanvas(k), !selection.contains(k) && k != K::magnifier && k != K::text);
    }
}

// The document's shape gestures and the canvas's grid snapping ask the same set.
TEST(PaintToolKindTest, SaysWhichToolsDrawAShape)
{
    using K = PaintToolKind;
    const std::set<K> shapes{K::line, K::curve, K::rectangle, K::ellipse, K::polygon, K::shape};
    for (const K k : qv::allCases<K>()) {
        SCOPED_TRACE(qPrintable(qv::rawString(k)));
        EXPECT_EQ(drawsShape(k), shapes.contains(k));
    }
}

}  // namespace
