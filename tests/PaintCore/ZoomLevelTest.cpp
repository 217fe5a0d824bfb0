#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "PaintCore/GridSpacing.h"
#include "PaintCore/ZoomLevel.h"
#include "PaintCore/ZoomStepAccumulator.h"
#include "QuorvelleCore/Foundation/Json.h"

using namespace qv::paint;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale brazilian(QLocale::Portuguese, QLocale::Brazil);

TEST(ZoomLevelTest, WalksThePresets)
{
    const std::array<std::array<int, 3>, 8> table{{
        // permille, next, previous
        {16000, 16000, 8000},
        {20000, 16000, 16000},
        {125, 250, 125},
        {100, 125, 125},
        {1100, 2000, 1000},
        {1000, 2000, 500},
        {8000, 16000, 4000},
        {10, 125, 125},
    }};
    for (const auto& [permille, next, previous] : table) {
        SCOPED_TRACE(permille);
        EXPECT_EQ(ZoomLevel{permille}.next().permille, next);
        EXPECT_EQ(ZoomLevel{permille}.previous().permille, previous);
    }
    EXPECT_EQ(ZoomLevel::fromPercent(150).permille, 1500);
    EXPECT_DOUBLE_EQ(ZoomLevel{1500}.factor(), 1.5);
}

TEST(ZoomLevelTest, FitsTheImageIntoTheView)
{
    EXPECT_EQ(ZoomLevel::fitting({4000, 3000}, {800, 500}, 2).permille, 333);
    EXPECT_EQ(ZoomLevel::fitting({0, 3000}, {800, 500}, 2).permille, 1000);
    EXPECT_EQ(ZoomLevel::fitting({4000, 3000}, {800, 500}, 0).permille, 1000);
    EXPECT_EQ(ZoomLevel::fitting({4000, 3000}, {0, 500}, 1).permille, 1000);
    EXPECT_EQ(ZoomLevel::fitting({4000, 3000}, {800, 500}, std::nan("")).permille, 1000);
    EXPECT_EQ(ZoomLevel::fitting({2, 2}, {8000, 8000}, 1).permille, 16000);
    EXPECT_EQ(ZoomLevel::fitting({20000, 20000}, {10, 10}, 1).permille, 100);
}

struct ParseCase {
    const char* text;
    const QLocale* locale;
    std::optional<int> permille;
};

TEST(ZoomLevelTest, ReadsTypedPercentages)
{
    const std::array cases{
        ParseCase{"50", &english, 500},
        ParseCase{"50 %", &english, 500},
        ParseCase{"0.05", &english, 100},
        ParseCase{"99999", &english, 16000},
        ParseCase{"abc", &english, std::nullopt},
        ParseCase{"-20", &english, std::nullopt},
        ParseCase{"0", &english, std::nullopt},
        ParseCase{"", &english, std::nullopt},
        ParseCase{" % ", &english, std::nullopt},
        ParseCase{" 12,5 % ", &brazilian, 125},
        ParseCase{"1e300", &english, 16000},
        ParseCase{"\n 150\t%", &english, 1500},
        ParseCase{"150.5", &brazilian, 1505},  // the locale cannot read it; the C convention can
        ParseCase{"50%%", &english, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto zoom = ZoomLevel::parsing(QString::fromUtf8(c.text), *c.locale);
        EXPECT_EQ(zoom.has_value(), c.permille.has_value());
        if (zoom && c.permille) {
            EXPECT_EQ(zoom->permille, *c.permille);
        }
    }
}

TEST(ZoomLevelTest, FormatsPercentages)
{
    EXPECT_EQ(ZoomLevel{125}.formattedPercent(english), QStringLiteral("12.5 %"));
    EXPECT_EQ(ZoomLevel{1000}.formattedPercent(english), QStringLiteral("100 %"));
    EXPECT_EQ(ZoomLevel{1234}.formattedPercent(english), QStringLiteral("123.4 %"));
    EXPECT_EQ(ZoomLevel{1234}.formattedPercent(brazilian), QStringLiteral("123,4 %"));
    EXPECT_EQ(ZoomLevel{16000}.formattedPercent(english), QStringLiteral("1600 %"));  // no grouping separator
}

TEST(ZoomLevelTest, MapsTheSliderLogarithmically)
{
    EXPECT_EQ(ZoomLevel::fromSliderFraction(0.04).permille, 125);
    EXPECT_EQ(ZoomLevel::fromSliderFraction(0.05).permille, 125);
    EXPECT_EQ(ZoomLevel::fromSliderFraction(0.0).permille, 100);
    EXPECT_EQ(ZoomLevel::fromSliderFraction(1.0).permille, 16000);
    EXPECT_EQ(ZoomLevel::fromSliderFraction(0.5).permille, 1260);
    EXPECT_EQ(ZoomLevel::fromSliderFraction(-3).permille, 100);
    EXPECT_EQ(ZoomLevel::fromSliderFraction(7).permille, 16000);
    const int odd = ZoomLevel::fromSliderFraction(std::nan("")).permille;
    EXPECT_GE(odd, 100);
    EXPECT_LE(odd, 16000);
    EXPECT_NEAR(ZoomLevel{1000}.sliderFraction(), 0.4537, 1e-4);
    EXPECT_EQ(ZoomLevel{16000}.sliderFraction(), 1.0);
    EXPECT_EQ(ZoomLevel{50}.sliderFraction(), 0.0);
    for (const int preset : ZoomLevel::levels)
        EXPECT_EQ(ZoomLevel::fromSliderFraction(ZoomLevel{preset}.sliderFraction()).permille, preset);
}

TEST(ZoomLevelTest, ChoosesGridSteps)
{
    EXPECT_EQ(ZoomLevel{8000}.gridStep(), 1);
    EXPECT_EQ(ZoomLevel{16000}.gridStep(), 1);
    EXPECT_EQ(ZoomLevel{1000}.gridStep(), 10);
    EXPECT_EQ(ZoomLevel{125}.gridStep(), 100);
    EXPECT_EQ(ZoomLevel{12}.gridStep(), 1000);
    EXPECT_EQ(ZoomLevel{1000}.gridStep(GridSpacing::automatic()), 10);
    EXPECT_EQ(ZoomLevel{125}.gridStep(GridSpacing::fixed(50)), 50);
    EXPECT_EQ(ZoomLevel{8000}.gridStep(GridSpacing::fixed(50)), 50);
    EXPECT_FALSE(ZoomLevel{3000}.drawsGrid(1));
    EXPECT_TRUE(ZoomLevel{4000}.drawsGrid(1));
    EXPECT_FALSE(ZoomLevel{7999}.showsPixelGrid());
    EXPECT_TRUE(ZoomLevel{8000}.showsPixelGrid());
    EXPECT_TRUE(ZoomLevel::isMajorGridLine(0));
    EXPECT_TRUE(ZoomLevel::isMajorGridLine(10));
    EXPECT_TRUE(ZoomLevel::isMajorGridLine(-10));
    EXPECT_FALSE(ZoomLevel::isMajorGridLine(5));
}

TEST(GridSpacingTest, ParsesItsRawValues)
{
    const std::array<std::pair<const char*, std::optional<int>>, 12> table{{
        {"px1", 1},
        {"px500", 500},
        {"px+5", 5},
        {"px007", 7},
        {"px", std::nullopt},
        {"px0", std::nullopt},
        {"px501", std::nullopt},
        {"px 5", std::nullopt},
        {"PX5", std::nullopt},
        {"5px", std::nullopt},
        {"px-5", std::nullopt},
        {"px99999999999999999999", std::nullopt},
    }};
    for (const auto& [raw, pixels] : table) {
        SCOPED_TRACE(raw);
        const auto s = GridSpacing::fromRawValue(QString::fromLatin1(raw));
        EXPECT_EQ(s.has_value(), pixels.has_value());
        if (s && pixels) {
            EXPECT_EQ(s->fixedStep(), pixels);
        }
    }
    EXPECT_EQ(GridSpacing::fromRawValue(u"automatic"), GridSpacing::automatic());
    EXPECT_EQ(GridSpacing::automatic().rawValue(), QStringLiteral("automatic"));
    EXPECT_EQ(GridSpacing::fixed(10).rawValue(), QStringLiteral("px10"));
    EXPECT_EQ(GridSpacing::step(0), GridSpacing::fixed(1));
    EXPECT_EQ(GridSpacing::step(900), GridSpacing::fixed(500));
    EXPECT_EQ(GridSpacing::presets().size(), 6u);
    EXPECT_EQ(GridSpacing::presets()[0], GridSpacing::automatic());
    EXPECT_EQ(GridSpacing::presets()[5], GridSpacing::fixed(100));
}

TEST(GridSpacingTest, DecodesUnknownStringsAsAutomatic)
{
    EXPECT_EQ(qv::json::decode<GridSpacing>(QJsonValue(QStringLiteral("large"))), GridSpacing::automatic());
    EXPECT_EQ(qv::json::decode<GridSpacing>(QJsonValue(QStringLiteral("px50"))), GridSpacing::fixed(50));
    EXPECT_FALSE(qv::json::decode<GridSpacing>(QJsonValue(50)).has_value());
    EXPECT_EQ(qv::json::encode(GridSpacing::automatic()), QJsonValue(QStringLiteral("automatic")));
    EXPECT_EQ(qv::json::decodeBytes<GridSpacing>(qv::json::encodeBytes(GridSpacing::fixed(5))), GridSpacing::fixed(5));
}

TEST(ZoomStepAccumulatorTest, CarriesTheRemainder)
{
    ZoomStepAccumulator wheel(ZoomStepAccumulator::scrollUnit);
    EXPECT_EQ(wheel.add(5), 0);
    EXPECT_EQ(wheel.add(5), 0);
    EXPECT_EQ(wheel.add(5), 1);
    EXPECT_DOUBLE_EQ(wheel.accumulated, 3);
    EXPECT_EQ(wheel.add(-30), -2);
    EXPECT_DOUBLE_EQ(wheel.accumulated, -3);
    wheel.reset();
    EXPECT_EQ(wheel, ZoomStepAccumulator(12));
    EXPECT_EQ(wheel.add(std::nan("")), 0);
    EXPECT_EQ(wheel.add(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(wheel.accumulated, 0);

    ZoomStepAccumulator pinch(ZoomStepAccumulator::magnifyUnit);
    EXPECT_EQ(pinch.add(0.6), 2);
    EXPECT_NEAR(pinch.accumulated, 0.1, 1e-12);
    EXPECT_EQ(ZoomStepAccumulator::notchSteps(0.2), 1);
    EXPECT_EQ(ZoomStepAccumulator::notchSteps(-7), -1);
    EXPECT_EQ(ZoomStepAccumulator::notchSteps(0), 0);
}

}  // namespace
