#include <gtest/gtest.h>

#include <array>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "PaintCore/ColorEditorModel.h"
#include "PaintCore/CustomPalette.h"
#include "PaintCore/HSLColor.h"

namespace qv::paint {
// Readable failures for the colour tables.
void PrintTo(const RGBA& c, std::ostream* os)
{
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
void PrintTo(const HSLColor& c, std::ostream* os)
{
    *os << "HSL(" << c.hue << ", " << c.saturation << ", " << c.luminance << ")";
}
}  // namespace qv::paint

using namespace qv::paint;

namespace {

RGBA grey(std::uint8_t v)
{
    return {v, v, v, 255};
}

QJsonObject storedColors(const QList<RGBA>& colors)
{
    QJsonArray array;
    for (const RGBA& c : colors)
        array.append(c.toJson());
    return QJsonObject{{QStringLiteral("colors"), array}};
}

TEST(CustomPaletteTest, AddsNewestFirstWithoutDuplicatesUpToTen)
{
    const RGBA a = grey(1), b = grey(2), c = grey(3);
    CustomPalette p;
    for (RGBA color : {a, b, c, b})
        p.add(color);
    EXPECT_EQ(p.colors(), (QList<RGBA>{b, c, a}));

    // Equal means all four channels: a translucent twin is another colour.
    p.add(RGBA{2, 2, 2, 128});
    EXPECT_EQ(p.colors().size(), 4);

    CustomPalette full;
    for (int i = 0; i < 11; ++i)
        full.add(grey(std::uint8_t(i)));
    ASSERT_EQ(full.colors().size(), CustomPalette::capacity);
    EXPECT_EQ(full.colors().first(), grey(10));
    EXPECT_EQ(full.colors().last(), grey(1));

    EXPECT_TRUE(full.forStorage(false).colors().isEmpty());
    EXPECT_EQ(full.forStorage(true), full);
}

TEST(CustomPaletteTest, DecodesFirstDistinctColoursInStoredOrder)
{
    const RGBA a = grey(10), b = grey(20), c = grey(30);
    auto decoded = CustomPalette::fromJson(storedColors({a, b, a, c}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->colors(), (QList<RGBA>{a, b, c}));

    QList<RGBA> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(grey(std::uint8_t(100 + i)));
    decoded = CustomPalette::fromJson(storedColors(twelve));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->colors(), twelve.first(10));

    for (const char* text : {"{}", R"({"colors": null})"}) {
        SCOPED_TRACE(text);
        decoded = CustomPalette::fromJson(QJsonDocument::fromJson(text).object());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_TRUE(decoded->colors().isEmpty());
    }
    for (const char* text : {R"({"colors": "red"})", R"({"colors": [{"r": 1, "g": 2, "b": 3}]})",
                             R"({"colors": [{"r": 300, "g": 0, "b": 0, "a": 255}]})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CustomPalette::fromJson(QJsonDocument::fromJson(text).object()).has_value());
    }

    CustomPalette p;
    EXPECT_EQ(p.toJson(), QJsonObject({{QStringLiteral("colors"), QJsonArray()}}));
    p.add(a);
    p.add(b);
    EXPECT_EQ(CustomPalette::fromJson(p.toJson()), p);
    EXPECT_EQ(CustomPalette::key(), QStringLiteral("paint.customColors"));
}

struct ToHSLCase {
    RGBA rgb;
    HSLColor hsl;
};

TEST(HSLColorTest, ConvertsFromRGB)
{
    const std::array<ToHSLCase, 10> cases{{
        {{255, 0, 0, 255}, {0, 240, 120}},
        {{0, 255, 0, 255}, {80, 240, 120}},
        {{0, 0, 255, 255}, {160, 240, 120}},
        {{255, 255, 255, 255}, {160, 0, 240}},
        {{0, 0, 0, 255}, {160, 0, 0}},
        {{128, 128, 128, 255}, {160, 0, 120}},
        {{192, 192, 192, 255}, {160, 0, 181}},
        {{128, 128, 64, 255}, {40, 80, 90}},
        {{0, 128, 255, 0}, {140, 240, 120}},  // alpha is ignored
        {{255, 0, 6, 255}, {239, 240, 120}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rgb));
        EXPECT_EQ(HSLColor(c.rgb), c.hsl);
    }
}

TEST(HSLColorTest, ConvertsToRGBAndClamps)
{
    const std::array<ToHSLCase, 7> cases{{
        {{255, 0, 6, 255}, {239, 240, 120}},
        {{64, 191, 191, 255}, {120, 120, 120}},
        {{127, 128, 64, 255}, {40, 80, 90}},
        {{0, 127, 255, 255}, {140, 240, 120}},  // not the (0, 128, 255) it came from
        {{255, 255, 255, 255}, {0, 0, 240}},
        {{0, 0, 0, 255}, {77, 240, 0}},
        {{128, 128, 128, 255}, {160, 0, 120}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.hsl));
        EXPECT_EQ(c.hsl.rgba(), c.rgb);
    }
    EXPECT_EQ(HSLColor(240, 241, -1), HSLColor(239, 240, 0));
    EXPECT_EQ(HSLColor(-5, 300, 999), HSLColor(0, 240, 240));
}

using Field = ColorEditorModel::Field;

TEST(ColorEditorModelTest, KeepsBothSidesInStep)
{
    ColorEditorModel m(RGBA{255, 0, 0, 100});
    EXPECT_EQ(m.color(), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(m.hsl(), HSLColor(0, 240, 120));

    EXPECT_TRUE(m.set(Field::hue, 300));
    EXPECT_EQ(m.value(Field::hue), 239);
    EXPECT_EQ(m.color(), (RGBA{255, 0, 6, 255}));
    EXPECT_FALSE(m.set(Field::hue, 239));

    EXPECT_TRUE(m.set(Field::red, -4));
    EXPECT_EQ(m.value(Field::red), 0);
    EXPECT_EQ(m.hsl(), HSLColor(m.color()));

    m.setRGB(300, 128, -1);
    EXPECT_EQ(m.color(), (RGBA{255, 128, 0, 255}));
    EXPECT_EQ(m.hsl(), HSLColor(m.color()));
    m.setLuminance(500);
    EXPECT_EQ(m.hsl().luminance, 240);
    EXPECT_EQ(m.color(), RGBA::white);

    EXPECT_EQ(ColorEditorModel::range(Field::hue), (ColorEditorModel::Range{0, 239}));
    EXPECT_EQ(ColorEditorModel::range(Field::luminance), (ColorEditorModel::Range{0, 240}));
    EXPECT_EQ(ColorEditorModel::range(Field::blue), (ColorEditorModel::Range{0, 255}));
    EXPECT_EQ(ColorEditorModel::basicColors()[19], (RGBA{0, 128, 255, 255}));
    EXPECT_EQ(ColorEditorModel::basicColors()[9], (RGBA{0, 64, 64, 255}));
}

struct PickCase {
    const char* name;
    QPointF point;
    QSizeF size;
    qint64 hue, saturation;
};

TEST(ColorEditorModelTest, PicksInMatrixAndLuminanceBar)
{
    const std::array<PickCase, 5> cases{{
        {"right edge", {240, 0}, {240, 240}, 239, 240},
        {"middle", {119.9, 120}, {240, 240}, 119, 120},
        {"beyond the corner", {-10, 999}, {240, 240}, 0, 0},
        {"empty matrix", {10, 10}, {0, 240}, 40, 80},
        {"not a number", {qQNaN(), qQNaN()}, {240, 240}, 0, 240},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorEditorModel m;
        m.setHSL(40, 80, 90);
        const RGBA before = m.color();
        m.pickInMatrix(c.point, c.size);
        EXPECT_EQ(m.hsl(), HSLColor(c.hue, c.saturation, 90));
        EXPECT_EQ(m.color(), m.hsl().rgba());
        if (c.size.width() <= 0) {
            EXPECT_EQ(m.color(), before);
        }
    }

    ColorEditorModel m;
    m.setHSL(60, 120, 0);
    EXPECT_EQ(m.matrixPoint(QSizeF(240, 120)), QPointF(60, 60));
    m.pickInLuminanceBar(200, 200);
    EXPECT_EQ(m.hsl().luminance, 0);
    EXPECT_EQ(m.color(), RGBA::black);
    m.pickInLuminanceBar(-10, 200);
    EXPECT_EQ(m.hsl().luminance, 240);
    EXPECT_DOUBLE_EQ(m.luminanceY(200), 0);
    m.pickInLuminanceBar(50, 0);
    EXPECT_EQ(m.hsl().luminance, 240);
    m.setLuminance(60);
    EXPECT_DOUBLE_EQ(m.luminanceY(200), 150);
}

}  // namespace
