#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "NumberedCanvas.h"
#include "PaintCore/Transforms.h"

using namespace qv::paint;

namespace {

Canvas numberedSource(qint64 w, qint64 h)
{
    return test::numberedCanvas(w, h, 9);
}

RGBA sourcePixel(qint64 x, qint64 y)
{
    return test::numberedPixel(x, y, 9);
}

Canvas row(std::vector<RGBA> pixels)
{
    Canvas c(qint64(pixels.size()), 1, RGBA::clear);
    c.paste(pixels, {0, 0, qint64(pixels.size()), 1});
    return c;
}

TEST(TransformsTest, AcceptsSizesWithinTheLimits)
{
    EXPECT_TRUE(Transforms::isAcceptableSize({10000, 10000}));
    EXPECT_TRUE(Transforms::isAcceptableSize({1, 20000}));
    for (const PixelSize s : {PixelSize{0, 10}, PixelSize{20001, 1}, PixelSize{10001, 10000}, PixelSize{5, -1}})
        EXPECT_FALSE(Transforms::isAcceptableSize(s)) << s.width << "x" << s.height;
}

TEST(TransformsTest, RotatesByQuarterTurns)
{
    const Canvas source = numberedSource(3, 2);
    const Canvas cw = Transforms::rotate(source, 90);
    EXPECT_EQ(cw.width(), 2);
    EXPECT_EQ(cw.height(), 3);
    EXPECT_EQ(cw.pixel(1, 0), sourcePixel(0, 0));  // top-left ends top-right
    EXPECT_EQ(cw.pixel(0, 2), sourcePixel(2, 1));
    const Canvas ccw = Transforms::rotate(source, 270);
    EXPECT_EQ(ccw.pixel(0, 2), sourcePixel(0, 0));  // top-left ends bottom-left
    EXPECT_EQ(ccw.pixel(1, 0), sourcePixel(2, 1));
    EXPECT_TRUE(Transforms::rotate(source, -90).snapshotEquals(ccw));
    EXPECT_TRUE(Transforms::rotate(source, 450).snapshotEquals(cw));
    const Canvas half = Transforms::rotate(source, 180);
    EXPECT_EQ(half.pixel(0, 0), sourcePixel(2, 1));
    EXPECT_EQ(half.pixel(2, 1), sourcePixel(0, 0));
    for (const int degrees : {0, 360, 45, -720}) {
        const Canvas same = Transforms::rotate(source, degrees);
        EXPECT_TRUE(same.snapshotEquals(source)) << degrees;
    }
    // Four quarter turns come back to the start.
    Canvas turned = source.clone();
    for (int i = 0; i < 4; ++i)
        turned = Transforms::rotate(turned, 90);
    EXPECT_TRUE(turned.snapshotEquals(source));
}

TEST(TransformsTest, Mirrors)
{
    const Canvas source = numberedSource(3, 2);
    const Canvas h = Transforms::flip(source, true);
    EXPECT_EQ(h.pixel(0, 0), sourcePixel(2, 0));
    EXPECT_EQ(h.pixel(2, 1), sourcePixel(0, 1));
    const Canvas v = Transforms::flip(source, false);
    EXPECT_EQ(v.pixel(0, 0), sourcePixel(0, 1));
    EXPECT_EQ(v.pixel(2, 1), sourcePixel(2, 0));
}

TEST(TransformsTest, ResizesTheCanvasAroundTheAnchor)
{
    const Canvas source = numberedSource(5, 5);
    const Canvas centred = Transforms::resizeCanvas(source, {2, 2}, Anchor::center, RGBA::white);
    EXPECT_EQ(centred.copy(centred.bounds()),
              (std::vector<RGBA>{sourcePixel(1, 1), sourcePixel(2, 1), sourcePixel(1, 2), sourcePixel(2, 2)}));
    const Canvas grown = Transforms::resizeCanvas(source, {7, 6}, Anchor::topLeft, RGBA::white);
    EXPECT_EQ(grown.pixel(4, 4), sourcePixel(4, 4));
    EXPECT_EQ(grown.pixel(5, 0), RGBA::white);
    EXPECT_EQ(grown.pixel(0, 5), RGBA::white);
    const Canvas shifted = Transforms::resizeCanvas(source, {8, 8}, Anchor::center, RGBA::black);
    EXPECT_EQ(shifted.pixel(1, 1), sourcePixel(0, 0));
    EXPECT_EQ(shifted.pixel(0, 0), RGBA::black);
    for (const PixelSize bad : {PixelSize{0, 10}, PixelSize{20001, 1}, PixelSize{10001, 10000}}) {
        const Canvas unchanged = Transforms::resizeCanvas(source, bad, Anchor::topLeft, RGBA::white);
        EXPECT_TRUE(unchanged.snapshotEquals(source));
    }
    EXPECT_EQ(qv::rawString(Anchor::center), QStringLiteral("center"));
    EXPECT_FALSE(qv::enumFromString<Anchor>(u"middle").has_value());
}

TEST(TransformsTest, ScalesByNearestNeighbour)
{
    const Canvas scaled = Transforms::scale(row({RGBA::black, RGBA::white}), {4, 1}, false);
    EXPECT_EQ(scaled.copy(scaled.bounds()), (std::vector<RGBA>{RGBA::black, RGBA::black, RGBA::white, RGBA::white}));
    const Canvas down = Transforms::scale(numberedSource(4, 4), {2, 2}, false);
    EXPECT_EQ(down.copy(down.bounds()),
              (std::vector<RGBA>{sourcePixel(0, 0), sourcePixel(2, 0), sourcePixel(0, 2), sourcePixel(2, 2)}));
    EXPECT_TRUE(Transforms::scale(numberedSource(4, 4), {0, 2}, false).snapshotEquals(numberedSource(4, 4)));
}

TEST(TransformsTest, ScalesSmoothlyOnPremultipliedColour)
{
    const Canvas grey = Transforms::scale(row({RGBA::black, RGBA::white}), {4, 1}, true);
    EXPECT_EQ(grey.copy(grey.bounds()),
              (std::vector<RGBA>{{0, 0, 0, 255}, {64, 64, 64, 255}, {191, 191, 191, 255}, {255, 255, 255, 255}}));
    const RGBA red{255, 0, 0, 255};
    const Canvas fading = Transforms::scale(row({red, RGBA::clear}), {4, 1}, true);
    EXPECT_EQ(fading.copy(fading.bounds()),
              (std::vector<RGBA>{{255, 0, 0, 255}, {255, 0, 0, 191}, {255, 0, 0, 64}, {0, 0, 0, 0}}));
    const Canvas one = row({{10, 20, 30, 40}});
    const Canvas repeated = Transforms::scale(one, {3, 3}, true);
    EXPECT_EQ(repeated.copy(repeated.bounds()), std::vector<RGBA>(9, RGBA{10, 20, 30, 40}));
    // Halving averages blocks of four.
    Canvas checker(4, 2, RGBA::black);
    checker.setPixel(1, 0, RGBA::white);
    checker.setPixel(0, 1, RGBA::white);
    const Canvas half = Transforms::scale(checker, {2, 1}, true);
    EXPECT_EQ(half.pixel(0, 0), (RGBA{128, 128, 128, 255}));
    EXPECT_EQ(half.pixel(1, 0), RGBA::black);
}

/// The bilinear rule in its plain form: one division per channel and the library's rounding.
RGBA smoothReference(const Canvas& source, qint64 j, qint64 i, qint64 targetWidth, qint64 targetHeight)
{
    const qint64 w = source.width(), h = source.height();
    const double sx = std::clamp(double(w) / double(targetWidth) * (double(j) + 0.5) - 0.5, 0.0, double(w - 1));
    const double sy = std::clamp(double(h) / double(targetHeight) * (double(i) + 0.5) - 0.5, 0.0, double(h - 1));
    const qint64 x0 = qint64(sx), y0 = qint64(sy), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = sx - double(x0), fy = sy - double(y0);
    const std::array<RGBA, 4> p{source.pixel(x0, y0), source.pixel(x1, y0), source.pixel(x0, y1), source.pixel(x1, y1)};
    const std::array<double, 4> weight{(1 - fy) * (1 - fx), (1 - fy) * fx, fy * (1 - fx), fy * fx};
    double a = 0;
    for (size_t k = 0; k < 4; ++k)
        a += weight[k] * p[k].a;
    if (std::round(a) < 1)
        return RGBA::clear;
    const auto channel = [&](auto member) {
        double sum = 0;
        for (size_t k = 0; k < 4; ++k)
            sum += weight[k] * (p[k].*member * (p[k].a / 255.0));
        return std::uint8_t(std::clamp(std::round(sum * 255 / a), 0.0, 255.0));
    };
    return {channel(&RGBA::r), channel(&RGBA::g), channel(&RGBA::b), std::uint8_t(std::min(std::round(a), 255.0))};
}

TEST(TransformsTest, ScalesSmoothlyExactlyAsThePlainRuleOnRandomTranslucentPixels)
{
    struct Case {
        qint64 width, height, targetWidth, targetHeight;
    };
    const std::array<Case, 4> cases{{{37, 23, 18, 11}, {16, 16, 41, 29}, {64, 3, 7, 9}, {5, 40, 13, 20}}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.targetWidth << "x"
                                        << c.targetHeight);
        Canvas source(c.width, c.height, RGBA::clear);
        for (qint64 y = 0; y < c.height; ++y)
            for (qint64 x = 0; x < c.width; ++x) {
                const auto value = random();
                source.setPixel(x, y,
                                {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                 std::uint8_t(value % 3 == 0 ? 255 : value >> 24)});
            }
        const Canvas scaled = Transforms::scale(source, {c.targetWidth, c.targetHeight}, true);
        for (qint64 i = 0; i < c.targetHeight; ++i)
            for (qint64 j = 0; j < c.targetWidth; ++j)
                ASSERT_EQ(scaled.pixel(j, i), smoothReference(source, j, i, c.targetWidth, c.targetHeight))
                    << "at " << j << ", " << i;
    }
}

// The vector forms meet a zero alpha (a division by zero they must mask), faint sums either side of a half,
// exact halves of opaque colour, results next to 255 and single pixels, rows and columns.
TEST(TransformsTest, ScalesSmoothlyAsThePlainRuleAtTheEdges)
{
    using Pixel = RGBA (*)(std::mt19937&);
    struct Case {
        const char* name;
        qint64 width, height, targetWidth, targetHeight;
        Pixel pixel;
    };
    const std::array<Case, 9> cases{{
        {"all clear", 9, 7, 4, 3,
         [](std::mt19937& random) {
             return RGBA{std::uint8_t(random()), 200, 7, 0};
         }},
        {"opaque halves", 32, 18, 16, 9,
         [](std::mt19937& random) {
             return RGBA{std::uint8_t(random()), std::uint8_t(random()), 3, 255};
         }},
        {"faint", 21, 13, 10, 6,
         [](std::mt19937& random) {
             return RGBA{std::uint8_t(random()), 255, 1, std::uint8_t(random() % 4)};
         }},
        {"bright translucent", 15, 11, 32, 9,
         [](std::mt19937& random) {
             return RGBA{255, 254, 255, std::uint8_t(random())};
         }},
        {"clear beside opaque", 10, 10, 5, 7,
         [](std::mt19937& random) {
             return random() % 2 ? RGBA{90, 180, 250, 255} : RGBA{255, 255, 255, 0};
         }},
        {"one pixel enlarged", 1, 1, 3, 2,
         [](std::mt19937&) {
             return RGBA{10, 20, 30, 40};
         }},
        {"one pixel kept", 1, 1, 1, 1,
         [](std::mt19937&) {
             return RGBA{250, 5, 128, 129};
         }},
        {"one column", 1, 9, 1, 4,
         [](std::mt19937& random) {
             return RGBA{std::uint8_t(random()), 1, 2, std::uint8_t(random())};
         }},
        {"one row to odd", 9, 1, 20, 3,
         [](std::mt19937& random) {
             return RGBA{std::uint8_t(random()), 1, 2, std::uint8_t(random())};
         }},
    }};
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas source(c.width, c.height, RGBA::clear);
        for (qint64 y = 0; y < c.height; ++y)
            for (qint64 x = 0; x < c.width; ++x)
                source.setPixel(x, y, c.pixel(random));
        const Canvas scaled = Transforms::scale(source, {c.targetWidth, c.targetHeight}, true);
        for (qint64 i = 0; i < c.targetHeight; ++i)
            for (qint64 j = 0; j < c.targetWidth; ++j)
                ASSERT_EQ(scaled.pixel(j, i), smoothReference(source, j, i, c.targetWidth, c.targetHeight))
                    << "at " << j << ", " << i;
    }
}

TEST(TransformsTest, Crops)
{
    const Canvas source = numberedSource(6, 6);
    const Canvas part = Transforms::crop(source, {4, 4, 5, 5});
    EXPECT_EQ(part.width(), 2);
    EXPECT_EQ(part.copy(part.bounds()),
              (std::vector<RGBA>{sourcePixel(4, 4), sourcePixel(5, 4), sourcePixel(4, 5), sourcePixel(5, 5)}));
    EXPECT_TRUE(Transforms::crop(source, {10, 10, 3, 3}).snapshotEquals(source));
    EXPECT_TRUE(Transforms::crop(source, {1, 1, 0, 3}).snapshotEquals(source));
}

}  // namespace
