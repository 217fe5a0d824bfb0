#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ImageFormats/ImageProperties.h"

namespace qv::image {
namespace {

TEST(ImagePropertiesTest, Units)
{
    EXPECT_EQ(allCases<paint::LengthUnit>(),
              (std::array{paint::LengthUnit::pixels, paint::LengthUnit::inches, paint::LengthUnit::centimeters}));
    EXPECT_EQ(ImageProperties::titleKey(paint::LengthUnit::centimeters),
              QStringLiteral("paint.properties.unit.centimeters"));
    EXPECT_EQ(ImageProperties::fractionDigits(paint::LengthUnit::pixels), 0);
    EXPECT_EQ(ImageProperties::fractionDigits(paint::LengthUnit::inches), 2);
    EXPECT_EQ(ImageProperties::clampedDPI(0), 1);
    EXPECT_EQ(ImageProperties::clampedDPI(20000), 10000);
    EXPECT_EQ(ImageProperties::clampedDPI(300), 300);
}

TEST(ImagePropertiesTest, Conversions)
{
    EXPECT_DOUBLE_EQ(ImageProperties::value(96, paint::LengthUnit::inches, 96), 1.0);
    EXPECT_DOUBLE_EQ(ImageProperties::value(96, paint::LengthUnit::centimeters, 96), 2.54);
    EXPECT_DOUBLE_EQ(ImageProperties::value(100, paint::LengthUnit::inches, 0), 100.0);
    EXPECT_DOUBLE_EQ(ImageProperties::value(20000, paint::LengthUnit::inches, 20000), 2.0);
    EXPECT_DOUBLE_EQ(ImageProperties::value(7, paint::LengthUnit::pixels, 96), 7.0);

    struct Case {
        double value;
        paint::LengthUnit unit;
        int dpi;
        qint64 pixels;
    };
    const Case cases[] = {
        {0.3, paint::LengthUnit::inches, 96, 29},
        {2.5, paint::LengthUnit::pixels, 96, 3},
        {0.001, paint::LengthUnit::pixels, 96, 1},
        {0, paint::LengthUnit::pixels, 96, 0},
        {-5, paint::LengthUnit::inches, 96, 0},
        {std::nan(""), paint::LengthUnit::pixels, 96, 0},
        {1, paint::LengthUnit::centimeters, 300, 118},
        {1, paint::LengthUnit::inches, 20000, 10000},
        {1e300, paint::LengthUnit::pixels, 96, std::numeric_limits<qint64>::max()},
        {INFINITY, paint::LengthUnit::inches, 96, std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ImageProperties::pixels(c.value, c.unit, c.dpi), c.pixels);
    }
}

TEST(ImagePropertiesTest, ParsingTypedLengths)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    struct Case {
        const char* text;
        const QLocale* locale;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"   ", &us, std::nullopt},
        {"", &us, std::nullopt},
        {"1.234,5", &br, std::nullopt},
        {"1,234.5", &us, std::nullopt},
        {"12", &us, 12.0},
        {"\t2.5 ", &us, 2.5},
        {"2,5", &br, 2.5},
        {"2.5", &br, 2.5},
        {"2,5", &us, 2.5},
        {"abc", &us, std::nullopt},
        {"2.5cm", &us, std::nullopt},
        {"-3", &us, -3.0},
        {"1e3", &us, 1000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImageProperties::parseLength(QString::fromUtf8(c.text), *c.locale), c.value);
    }
}

TEST(ImagePropertiesTest, TypedPixelCounts)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* typed;
        const char* shown;
        qint64 stored;
        paint::LengthUnit unit;
        std::optional<qint64> pixels;
    };
    const Case cases[] = {
        // An untouched entry never drifts: 2.54 cm at 96 dpi would be 96.
        {"2.54", "2.54", 97, paint::LengthUnit::centimeters, 97},
        {"2.54", "2.5", 97, paint::LengthUnit::centimeters, 96},
        {"10.5", "10", 10, paint::LengthUnit::pixels, std::nullopt},
        {"10.0", "10", 7, paint::LengthUnit::pixels, 10},
        {"x", "10", 10, paint::LengthUnit::pixels, std::nullopt},
        {"inf", "10", 10, paint::LengthUnit::inches, std::nullopt},
        {"1e300", "10", 10, paint::LengthUnit::pixels, std::nullopt},
        {"1", "2", 10, paint::LengthUnit::inches, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(
            ImageProperties::pixels(QString::fromUtf8(c.typed), QString::fromUtf8(c.shown), c.stored, c.unit, 96, us),
            c.pixels);
    }
}

}  // namespace
}  // namespace qv::image
