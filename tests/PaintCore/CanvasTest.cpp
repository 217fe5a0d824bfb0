#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "NumberedCanvas.h"
#include "PaintCore/Canvas.h"

using namespace qv::paint;

namespace {

Canvas numbered(qint64 w, qint64 h)
{
    return test::numberedCanvas(w, h, 7);
}

RGBA at(qint64 x, qint64 y)
{
    return test::numberedPixel(x, y, 7);
}

TEST(CanvasTest, KeepsSidesOfAtLeastOne)
{
    const Canvas a(0, 3, RGBA::white);
    EXPECT_EQ(a.width(), 1);
    EXPECT_EQ(a.height(), 3);
    const Canvas b(-5, 3, RGBA::black);
    EXPECT_EQ(b.bounds(), (PixelRect{0, 0, 1, 3}));
    EXPECT_EQ(b.pixelBytes().size(), 12u);
    EXPECT_EQ(b.pixel(0, 2), RGBA::black);
}

TEST(CanvasTest, AdoptsOnlyBuffersOfTheExactLength)
{
    EXPECT_FALSE(Canvas::fromBytes(2, 2, std::vector<std::uint8_t>(15)).has_value());
    EXPECT_FALSE(Canvas::fromBytes(2, 2, std::vector<std::uint8_t>(17)).has_value());
    EXPECT_FALSE(Canvas::fromBytes(0, 2, {}).has_value());
    EXPECT_FALSE(Canvas::fromBytes(qint64(1) << 40, qint64(1) << 40, std::vector<std::uint8_t>(16)).has_value());
    std::vector<std::uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 3);
    const auto canvas = Canvas::fromBytes(2, 2, bytes);
    ASSERT_TRUE(canvas.has_value());
    EXPECT_EQ(canvas->pixelBytes(), bytes);
    EXPECT_EQ(canvas->pixel(1, 1), (RGBA{36, 39, 42, 45}));
}

TEST(CanvasTest, ReadsClearAndIgnoresWritesOutside)
{
    Canvas c(4, 3, RGBA::white);
    const auto before = c.pixelBytes();
    for (const auto& [x, y] : std::array<std::pair<qint64, qint64>, 4>{{{-1, 0}, {4, 0}, {0, 3}, {0, -1}}}) {
        EXPECT_EQ(c.pixel(x, y), RGBA::clear);
        c.setPixel(x, y, RGBA::black);
        c.blend(x, y, RGBA::black, 255);
    }
    EXPECT_EQ(c.pixelBytes(), before);
}

TEST(CanvasTest, BlendsOnlyWithCoverage)
{
    Canvas c(2, 2, RGBA::white);
    c.blend(0, 0, RGBA::black, 0);
    EXPECT_EQ(c.pixel(0, 0), RGBA::white);
    c.blend(0, 0, {255, 0, 0, 255}, 128);
    EXPECT_EQ(c.pixel(0, 0), (RGBA{255, 127, 127, 255}));
}

TEST(CanvasTest, CopiesTheClipRowByRow)
{
    const Canvas c = numbered(10, 10);
    EXPECT_EQ(c.copy({-2, -2, 4, 4}), (std::vector<RGBA>{at(0, 0), at(1, 0), at(0, 1), at(1, 1)}));
    EXPECT_TRUE(c.copy({10, 0, 3, 3}).empty());
    EXPECT_TRUE(c.copy({2, 2, 0, 3}).empty());
    EXPECT_EQ(c.copyBytes({8, 9, 5, 5}), Canvas::bytes(std::vector<RGBA>{at(8, 9), at(9, 9)}));
}

TEST(CanvasTest, CopiesWholeRowsIntoABuffer)
{
    const Canvas c = numbered(10, 10);
    std::array<std::uint8_t, 20> twenty{};
    EXPECT_EQ(c.copyBytes({1, 1, 3, 3}, twenty), 12);
    EXPECT_EQ(std::vector<std::uint8_t>(twenty.begin(), twenty.begin() + 12),
              Canvas::bytes(std::vector<RGBA>{at(1, 1), at(2, 1), at(3, 1)}));
    std::array<std::uint8_t, 11> eleven{};
    EXPECT_EQ(c.copyBytes({1, 1, 3, 3}, eleven), 0);
    std::array<std::uint8_t, 36> exact{};
    EXPECT_EQ(c.copyBytes({1, 1, 3, 3}, exact), 36);
    EXPECT_EQ(c.copyBytes({1, 1, 3, 3}, std::span<std::uint8_t>()), 0);
}

TEST(CanvasTest, PastesBlocksAndStopsAtAShortOne)
{
    Canvas c(5, 5, RGBA::white);
    const std::vector<RGBA> five(5, RGBA::black);
    c.paste(five, {0, 0, 3, 3});
    for (qint64 y = 0; y < 3; ++y)
        for (qint64 x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(c.pixel(x, y), (y == 0 || (y == 1 && x < 2)) ? RGBA::black : RGBA::white);
        }

    // A block sticking out of the top-left corner: only its in-canvas part lands, from the right offset.
    Canvas d(4, 4, RGBA::clear);
    std::vector<RGBA> block;
    for (qint64 y = 0; y < 3; ++y)
        for (qint64 x = 0; x < 3; ++x)
            block.push_back(at(x, y));
    d.paste(block, {-1, -1, 3, 3});
    EXPECT_EQ(d.pixel(0, 0), at(1, 1));
    EXPECT_EQ(d.pixel(1, 1), at(2, 2));
    EXPECT_EQ(d.pixel(2, 2), RGBA::clear);

    // A short block off the canvas: positions outside are skipped, not counted as missing.
    Canvas e(2, 2, RGBA::clear);
    e.paste(std::vector<RGBA>{at(0, 0), at(1, 0), at(2, 0), at(0, 1), at(1, 1)}, {-1, 0, 3, 2});
    EXPECT_EQ(e.pixel(0, 0), at(1, 0));
    EXPECT_EQ(e.pixel(1, 0), at(2, 0));
    EXPECT_EQ(e.pixel(0, 1), at(1, 1));
    EXPECT_EQ(e.pixel(1, 1), RGBA::clear);
}

TEST(CanvasTest, FillsTheClipOnly)
{
    Canvas c(4, 4, RGBA::white);
    c.fill({2, -1, 10, 2}, {1, 2, 3, 4});
    for (qint64 y = 0; y < 4; ++y)
        for (qint64 x = 0; x < 4; ++x)
            EXPECT_EQ(c.pixel(x, y), (x >= 2 && y == 0) ? (RGBA{1, 2, 3, 4}) : RGBA::white);
}

TEST(CanvasTest, ClonesIndependentlyAndHandsOutItsOwnBuffer)
{
    Canvas c = numbered(3, 3);
    Canvas copy = c.clone();
    EXPECT_TRUE(copy.snapshotEquals(c));
    copy.setPixel(1, 1, RGBA::black);
    EXPECT_FALSE(copy.snapshotEquals(c));
    EXPECT_EQ(c.pixel(1, 1), at(1, 1));

    const std::uint8_t* first = c.withUnsafePixelBytes([](std::span<const std::uint8_t> b) { return b.data(); });
    const std::uint8_t* second = c.withUnsafePixelBytes([](std::span<const std::uint8_t> b) { return b.data(); });
    EXPECT_EQ(first, second);

    const auto bytes = c.pixelBytes();
    c.setPixel(0, 0, RGBA::black);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_FALSE(Canvas(3, 3, RGBA::white).snapshotEquals(Canvas(1, 9, RGBA::white)));
}

TEST(CanvasTest, LeavesAMovedFromCanvasHarmless)
{
    Canvas c(3, 3, RGBA::white);
    Canvas moved = std::move(c);
    EXPECT_EQ(moved.pixel(2, 2), RGBA::white);
    // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from canvas is documented as empty
    EXPECT_EQ(c.pixel(0, 0), RGBA::clear);
    c.setPixel(0, 0, RGBA::black);
    c.fill({0, 0, 3, 3}, RGBA::black);
    EXPECT_TRUE(c.copy({0, 0, 3, 3}).empty());
}

}  // namespace
