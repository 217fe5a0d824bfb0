#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "PaintCore/LengthUnit.h"
#include "PaintCore/PaintRecentFiles.h"
#include "PaintCore/PrintLayout.h"
#include "PaintCore/RulerTicks.h"

using namespace qv::paint;

namespace {

using Mark = RulerTicks::Mark;
constexpr double minor = RulerTicks::minorHeight;
constexpr double mid = RulerTicks::midHeight;
constexpr double major = RulerTicks::majorHeight;

CanvasScale scale(int permille, double backing = 1)
{
    return CanvasScale(ZoomLevel{permille}, backing);
}

TEST(RulerTicksTest, PixelStepsFollowTheScreenScale)
{
    struct Case {
        int permille;
        double backing;
        RulerTicks::Steps expected;
    };
    const std::array<Case, 9> cases{{
        {1000, 2, {10, 100}},
        {1000, 1, {10, 100}},
        {250, 1, {50, 500}},
        {125, 1, {100, 500}},
        {125, 2, {100, 1000}},
        {1999, 1, {10, 100}},
        {2000, 1, {5, 50}},
        {8000, 1, {1, 10}},
        {16000, 2, {1, 10}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.permille << " at " << c.backing);
        EXPECT_EQ(RulerTicks::steps(scale(c.permille, c.backing)), c.expected);
    }
}

TEST(RulerTicksTest, PixelRulerMarksMiddlesAndNegativeLabels)
{
    const auto marks = RulerTicks::marks(-105, 20, scale(1000));
    const QList<Mark> expected{
        {-100, major, QStringLiteral("-100")},
        {-90, minor, {}},
        {-80, minor, {}},
        {-70, minor, {}},
        {-60, minor, {}},
        {-50, mid, {}},
        {-40, minor, {}},
        {-30, minor, {}},
        {-20, minor, {}},
        {-10, minor, {}},
        {0, major, QStringLiteral("0")},
        {10, minor, {}},
        {20, minor, {}},
    };
    EXPECT_EQ(marks, expected);

    // Steps (100, 500) have no middle ticks.
    const auto coarse = RulerTicks::marks(0, 1000, scale(125));
    ASSERT_EQ(coarse.size(), 11);
    for (const Mark& m : coarse)
        EXPECT_EQ(m.height, m.pixel % 500 == 0 ? major : minor) << m.pixel;
    EXPECT_EQ(coarse[5].label, QStringLiteral("500"));

    EXPECT_TRUE(RulerTicks::marks(1, 9, scale(1000)).isEmpty());
    EXPECT_TRUE(RulerTicks::marks(20, 10, scale(1000)).isEmpty());
    EXPECT_TRUE(RulerTicks::spacingIsSane(RulerTicks::marks(-2000, 2000, scale(1000)), scale(1000)));
}

TEST(RulerTicksTest, InchRulerLabelsWholeInches)
{
    const auto marks = RulerTicks::marks(0, 100, scale(1000), LengthUnit::inches, 96, QLocale::c());
    const QList<Mark> expected{
        {0, major, QStringLiteral("0")},
        {10, minor, {}},
        {19, minor, {}},
        {29, minor, {}},
        {38, minor, {}},
        {48, mid, {}},
        {58, minor, {}},
        {67, minor, {}},
        {77, minor, {}},
        {86, minor, {}},
        {96, major, QStringLiteral("1")},
    };
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(RulerTicks::marks(0, 100, scale(1000), LengthUnit::pixels, 96, QLocale::c()),
              RulerTicks::marks(0, 100, scale(1000)));
}

TEST(RulerTicksTest, UnitRulersStaySaneAndUseTheLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    for (LengthUnit unit : {LengthUnit::inches, LengthUnit::centimeters}) {
        for (int permille : {125, 250, 500, 1000, 2000, 4000, 16000}) {
            for (qint64 dpi : {1, 72, 96, 300, 20000}) {
                SCOPED_TRACE(::testing::Message()
                             << qv::rawString(unit).toStdString() << " " << permille << " " << dpi);
                const auto marks = RulerTicks::marks(-300, 3000, scale(permille), unit, dpi, german);
                EXPECT_TRUE(RulerTicks::spacingIsSane(marks, scale(permille)));
                for (const Mark& m : marks) {
                    EXPECT_GE(m.pixel, -300);
                    EXPECT_LE(m.pixel, 3000);
                    EXPECT_EQ(m.label.has_value(), m.height == major);
                }
            }
        }
    }
    // At 800 % an inch at 96 dpi gets labels on fractions, with the locale's decimal comma and no grouping.
    const auto fine = RulerTicks::marks(0, 200, scale(8000), LengthUnit::inches, 96, german);
    QStringList labels;
    for (const Mark& m : fine)
        if (m.label)
            labels.append(*m.label);
    EXPECT_EQ(labels.first(), QStringLiteral("0"));
    EXPECT_TRUE(labels.contains(QStringLiteral("0,1"))) << labels.join(u' ').toStdString();
    const auto far = RulerTicks::marks(96000, 96100, scale(1000), LengthUnit::inches, 96, german);
    EXPECT_EQ(far.first().label, QStringLiteral("1000"));

    // At 1600 % a tenth of a centimetre at 72 dpi spans 2.83 pixels, which rounds to 2 or 3: labels go on
    // every fifth of a centimetre instead, with a middle tick between.
    const auto dense = RulerTicks::marks(0, 30, scale(16000), LengthUnit::centimeters, 72, QLocale::c());
    QList<qint64> labelled, middles;
    for (const Mark& m : dense) {
        if (m.label)
            labelled.append(m.pixel);
        else if (m.height == mid)
            middles.append(m.pixel);
    }
    EXPECT_EQ(labelled, (QList<qint64>{0, 6, 11, 17, 23, 28}));
    EXPECT_EQ(middles, (QList<qint64>{3, 9, 14, 20, 26}));

    const QList<Mark> crowded{{0, major, QStringLiteral("0")}, {4, minor, {}}, {40, major, QStringLiteral("1")}};
    EXPECT_FALSE(RulerTicks::spacingIsSane(crowded, scale(1000)));
    const QList<Mark> labelsTooClose{{0, major, QStringLiteral("0")}, {39, major, QStringLiteral("1")}};
    EXPECT_FALSE(RulerTicks::spacingIsSane(labelsTooClose, scale(1000)));
}

TEST(LengthUnitTest, ConvertsToWholePixels)
{
    struct Case {
        double value;
        LengthUnit unit;
        qint64 dpi, expected;
    };
    const std::array<Case, 8> cases{{
        {0.3, LengthUnit::inches, 96, 29},
        {2.5, LengthUnit::pixels, 96, 3},
        {0.001, LengthUnit::pixels, 96, 1},
        {0, LengthUnit::pixels, 96, 0},
        {-5, LengthUnit::inches, 96, 0},
        {1, LengthUnit::centimeters, 300, 118},
        {1, LengthUnit::inches, 20000, 10000},
        {1e300, LengthUnit::inches, 96, std::numeric_limits<qint64>::max()},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(pixelCount(c.value, c.unit, c.dpi), c.expected);
    }
    EXPECT_EQ(pixelCount(qQNaN(), LengthUnit::pixels, 96), 0);
}

TEST(PrintLayoutTest, FitsWithoutEnlarging)
{
    struct Case {
        const char* name;
        PixelSize image;
        QRectF area, expected;
    };
    const std::array<Case, 5> cases{{
        {"small image centred", {100, 50}, {0, 0, 600, 800}, {250, 375, 100, 50}},
        {"wide image scaled down", {1200, 600}, {0, 0, 600, 800}, {0, 250, 600, 300}},
        {"no width", {0, 10}, {0, 0, 600, 800}, {0, 0, 0, 0}},
        {"empty area keeps its origin", {10, 10}, {36, 36, 0, 500}, {36, 36, 0, 0}},
        {"offset area", {100, 400}, {36, 36, 500, 200}, {261, 36, 50, 200}},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintLayout::frame(c.image, c.area), c.expected);
    }
    EXPECT_EQ(PaintRecentFiles::key, QStringLiteral("paint.recentFiles"));
}

}  // namespace
