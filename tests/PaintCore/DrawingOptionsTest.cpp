#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "PaintCore/AntialiasLevel.h"
#include "PaintCore/BrushKind.h"
#include "PaintCore/BrushTip.h"
#include "PaintCore/CornerStyle.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/ShapeKind.h"
#include "PaintCore/ShapePreview.h"
#include "PaintCore/ShapeTexture.h"
#include "PaintCore/ToolContext.h"
#include "QuorvelleCore/Foundation/Json.h"

using namespace qv::paint;

namespace {

TEST(AntialiasLevelTest, CountsSamplesPerAxis)
{
    const std::array expected{std::pair{AntialiasLevel::off, 1}, std::pair{AntialiasLevel::light, 2},
                              std::pair{AntialiasLevel::medium, 3}, std::pair{AntialiasLevel::strong, 4}};
    for (const auto& [level, n] : expected) {
        EXPECT_EQ(samples(level), n);
        EXPECT_EQ(isOn(level), n > 1);
    }
    EXPECT_EQ(titleKey(AntialiasLevel::light), QStringLiteral("paint.antialias.light"));
    EXPECT_FALSE(qv::enumFromString<AntialiasLevel>(u"").has_value());
    EXPECT_FALSE(qv::enumFromString<AntialiasLevel>(u"Light").has_value());
}

TEST(BrushOptionsTest, NamesTipsAndKinds)
{
    EXPECT_FALSE(qv::enumFromString<BrushTip>(u"Round").has_value());
    EXPECT_EQ(titleKey(BrushTip::hexagon), QStringLiteral("paint.tip.hexagon"));
    int lines = 0;
    for (const BrushTip t : qv::allCases<BrushTip>())
        lines += isLine(t) ? 1 : 0;
    EXPECT_EQ(lines, 4);
    EXPECT_TRUE(isLine(BrushTip::slash));
    EXPECT_FALSE(isLine(BrushTip::hexagon));

    EXPECT_FALSE(brushKindForTool(PaintToolKind::texturedBrush).has_value());
    EXPECT_EQ(brushKindForTool(PaintToolKind::airbrush), BrushKind::airbrush);
    EXPECT_EQ(brushKindForTool(PaintToolKind::brush), BrushKind::brush);
    EXPECT_EQ(tool(BrushKind::calligraphy2), PaintToolKind::texturedBrush);
    EXPECT_EQ(tool(BrushKind::airbrush), PaintToolKind::airbrush);
    EXPECT_FALSE(isTextured(BrushKind::brush));
    EXPECT_TRUE(isTextured(BrushKind::watercolor));
    EXPECT_EQ(titleKey(BrushKind::naturalPencil), QStringLiteral("paint.brush.naturalPencil"));
}

struct RadiusCase {
    const char* name;
    CornerStyle style;
    PixelPoint previous, vertex, next;
    qint64 thickness;
    double expected;
};

TEST(CornerStyleTest, RoundsCornersOnTheCentreLine)
{
    const double limitedByShortEdge =
        2.0 + 0.5 * 2.0 / std::tan(std::numbers::pi / 4) - 2.0;  // h + ½·min / tan(θ/2) − h
    const std::array cases{
        RadiusCase{"sharp", CornerStyle::sharp, {0, 0}, {100, 0}, {100, 100}, 4, 0},
        RadiusCase{"thin outline", CornerStyle::roundedStrong, {0, 0}, {100, 0}, {100, 100}, 1, 0},
        RadiusCase{"repeated vertex", CornerStyle::roundedMedium, {100, 0}, {100, 0}, {100, 100}, 4, 0},
        RadiusCase{"straight on", CornerStyle::roundedMedium, {0, 0}, {50, 0}, {100, 0}, 4, 0},
        RadiusCase{"full reversal", CornerStyle::roundedMedium, {0, 0}, {50, 0}, {10, 0}, 4, 0},
        RadiusCase{"right angle, long edges", CornerStyle::roundedMedium, {0, 0}, {100, 0}, {100, 100}, 4, 2},
        RadiusCase{"right angle, strong", CornerStyle::roundedStrong, {0, 0}, {100, 0}, {100, 100}, 4, 6},
        RadiusCase{"short edge limits", CornerStyle::roundedStrong, {0, 0}, {2, 0}, {2, 100}, 4, limitedByShortEdge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(centerlineRadius(c.style, c.previous, c.vertex, c.next, c.thickness), c.expected, 1e-9);
    }
    EXPECT_FALSE(outerRadius(CornerStyle::sharp, 3).has_value());
    EXPECT_EQ(outerRadius(CornerStyle::roundedLight, 0), 0.5);
    EXPECT_EQ(outerRadius(CornerStyle::roundedStrong, 3), 6.0);
}

TEST(CornerStyleTest, ParsesOnlyItsOwnNames)
{
    EXPECT_FALSE(qv::enumFromString<CornerStyle>(u"rounded").has_value());
    EXPECT_FALSE(qv::enumFromString<CornerStyle>(u"Sharp").has_value());
    EXPECT_EQ(titleKey(CornerStyle::sharp), QStringLiteral("paint.corners.sharp"));
    EXPECT_FALSE(qv::json::decode<CornerStyle>(QJsonValue(QStringLiteral("round"))).has_value());
    EXPECT_EQ(qv::json::encode(CornerStyle::roundedLight), QJsonValue(QStringLiteral("roundedLight")));
}

TEST(ShapeFillTest, ColoursFollowTheButton)
{
    const ToolContext context(RGBA::black, RGBA::white, 3, CornerStyle::sharp, AntialiasLevel::off, ShapeTexture::solid,
                              ShapeTexture::solid, BrushTip::round);
    EXPECT_EQ(colors(ShapeFill::outline, context), (ShapePreviewColors{RGBA::black, std::nullopt}));
    EXPECT_EQ(colors(ShapeFill::interiorOnly, context), (ShapePreviewColors{std::nullopt, RGBA::white}));
    EXPECT_EQ(colors(ShapeFill::filledWithSecondary, context), (ShapePreviewColors{RGBA::black, RGBA::white}));
    const ToolContext secondary = context.swappedIfSecondary(true);
    EXPECT_EQ(colors(ShapeFill::filledWithSecondary, secondary), (ShapePreviewColors{RGBA::white, RGBA::black}));
    EXPECT_EQ(colors(ShapeFill::interiorOnly, secondary), (ShapePreviewColors{std::nullopt, RGBA::black}));
}

TEST(ShapeKindTest, MapsKindsAndTools)
{
    EXPECT_EQ(qv::allCases<ShapeKind>().size(), 23u);
    EXPECT_FALSE(qv::enumFromString<ShapeKind>(u"Heart").has_value());
    EXPECT_FALSE(shapeKindForTool(PaintToolKind::shape).has_value());
    EXPECT_FALSE(shapeKindForTool(PaintToolKind::brush).has_value());
    EXPECT_EQ(shapeKindForTool(PaintToolKind::ellipse), ShapeKind::ellipse);
    EXPECT_EQ(shapeKindForTool(PaintToolKind::polygon), ShapeKind::polygon);
    EXPECT_EQ(tool(ShapeKind::heart), PaintToolKind::shape);
    EXPECT_EQ(tool(ShapeKind::roundedRectangle), PaintToolKind::shape);
    EXPECT_EQ(tool(ShapeKind::curve), PaintToolKind::curve);
    EXPECT_TRUE(usesVertices(ShapeKind::roundedRectangle));
    EXPECT_TRUE(usesVertices(ShapeKind::lightning));
    EXPECT_FALSE(usesVertices(ShapeKind::polygon));
    EXPECT_TRUE(isCurved(ShapeKind::calloutCloud));
    EXPECT_FALSE(isCurved(ShapeKind::star5));
    EXPECT_EQ(titleKey(ShapeKind::calloutCloud), QStringLiteral("paint.shape.calloutCloud"));
}

TEST(ShapeTextureTest, PaintsWithItsOpacity)
{
    EXPECT_EQ(alpha(ShapeTexture::marker), 128);
    EXPECT_EQ(alpha(ShapeTexture::watercolor), 64);
    EXPECT_EQ(alpha(ShapeTexture::oil), 255);
    EXPECT_TRUE(isTranslucent(ShapeTexture::marker));
    EXPECT_FALSE(isTranslucent(ShapeTexture::crayon));
    EXPECT_FALSE(qv::enumFromString<ShapeTexture>(u"pencil").has_value());
    EXPECT_EQ(qv::json::encode(ShapeTexture::naturalPencil), QJsonValue(QStringLiteral("naturalPencil")));
}

TEST(ShapePreviewTest, BoundsItsPointsWithoutThickness)
{
    EXPECT_EQ((ShapePreview{ShapePreview::Line{{10, 10}, {0, 0}, 9}}.bounds()), (PixelRect{0, 0, 11, 11}));
    EXPECT_EQ((ShapePreview{ShapePreview::Rect{{1, 2, 3, 4}, ShapeFill::outline}}.bounds()), (PixelRect{1, 2, 3, 4}));
    EXPECT_EQ((ShapePreview{ShapePreview::Curve{{0, 0}, {10, 0}, {-5, 20}, {5, -3}, 2}}.bounds()),
              (PixelRect{-5, -3, 16, 24}));
    EXPECT_EQ((ShapePreview{ShapePreview::Polyline{{}, ShapeFill::outline, true}}.bounds()), PixelRect::empty);
}

TEST(ToolContextTest, KeepsThePencilsOwnSizeAndTip)
{
    ToolContext c(RGBA::black, RGBA::white, 5, CornerStyle::roundedLight, AntialiasLevel::medium, ShapeTexture::oil,
                  ShapeTexture::marker, BrushTip::diamond);
    EXPECT_EQ(c.pencilSize, 1);
    EXPECT_EQ(c.pencilTip, BrushTip::square);
    c.setThickness(9, PaintToolKind::pencil);
    EXPECT_EQ(c.pencilSize, 4);
    c.setThickness(0, PaintToolKind::pencil);
    EXPECT_EQ(c.pencilSize, 1);
    c.setThickness(0, PaintToolKind::brush);
    EXPECT_EQ(c.brushSize, 0);
    EXPECT_EQ(c.effectiveBrushSize(), 1);
    EXPECT_EQ(c.thickness(PaintToolKind::pencil), 1);
    EXPECT_EQ(c.thickness(PaintToolKind::line), 0);
    c.setTip(BrushTip::slash, PaintToolKind::pencil);
    EXPECT_EQ(c.tip(PaintToolKind::pencil), BrushTip::slash);
    EXPECT_EQ(c.tip(PaintToolKind::eraser), BrushTip::diamond);
    EXPECT_EQ(c.color(true), RGBA::white);
    EXPECT_EQ(c.color(false), RGBA::black);

    const ToolContext swapped = c.swappedIfSecondary(true);
    EXPECT_EQ(swapped.primary, RGBA::white);
    EXPECT_EQ(swapped.secondary, RGBA::black);
    ToolContext back = swapped;
    std::swap(back.primary, back.secondary);
    EXPECT_EQ(back, c);  // nothing else changed
    EXPECT_EQ(c.swappedIfSecondary(false), c);
}

}  // namespace
