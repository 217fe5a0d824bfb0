#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PaintCore/Canvas.h"
#include "PaintCore/PixelBuffer.h"

namespace qv::paint {
namespace {

PixelBuffer uninitializedFilled(std::size_t size, std::uint8_t value)
{
    auto buffer = PixelBuffer::uninitialized(size);
    EXPECT_TRUE(buffer.has_value());
    for (std::uint8_t& byte : *buffer)
        byte = value;
    return std::move(*buffer);
}

// Both kinds of storage behave as one: a vector handed in is kept as it is, a block has the size asked for;
// copies are deep, a moved-from buffer is empty.
TEST(PixelBufferTest, EitherStorageIsOneBuffer)
{
    std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t* storage = bytes.data();
    struct Case {
        const char* name;
        PixelBuffer buffer;
        std::vector<std::uint8_t> expected;
    };
    std::vector<Case> cases;
    cases.push_back({"adopted vector", PixelBuffer(std::move(bytes)), {1, 2, 3, 4, 5, 6, 7, 8}});
    cases.push_back({"uninitialized block", uninitializedFilled(12, 9), std::vector<std::uint8_t>(12, 9)});
    EXPECT_EQ(cases[0].buffer.data(), storage) << "the vector was copied";
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.buffer.size(), c.expected.size());
        EXPECT_TRUE(c.buffer == c.expected);
        EXPECT_EQ(c.buffer.toVector(), c.expected);

        PixelBuffer copy = c.buffer;
        EXPECT_NE(copy.data(), c.buffer.data());
        EXPECT_TRUE(copy == c.buffer);
        copy[0] = 200;
        EXPECT_FALSE(copy == c.buffer);
        EXPECT_EQ(c.buffer[0], c.expected[0]);

        const std::uint8_t* held = c.buffer.data();
        PixelBuffer moved = std::move(c.buffer);
        EXPECT_EQ(moved.data(), held);
        EXPECT_TRUE(c.buffer.empty());  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
        moved.clear();
        EXPECT_TRUE(moved.empty());
    }
    EXPECT_TRUE(PixelBuffer::uninitialized(0).has_value());
    EXPECT_TRUE(PixelBuffer::uninitialized(0)->empty());
}

// A canvas made of a block adopts it without a copy and checks its size as for a vector.
TEST(PixelBufferTest, CanvasAdoptsABlock)
{
    PixelBuffer block = uninitializedFilled(3 * 2 * 4, 0x40);
    const std::uint8_t* storage = block.data();
    auto canvas = Canvas::fromBuffer(3, 2, std::move(block));
    ASSERT_TRUE(canvas.has_value());
    EXPECT_EQ(canvas->pixel(2, 1), (RGBA{0x40, 0x40, 0x40, 0x40}));
    canvas->withUnsafePixelBytes([&](std::span<const std::uint8_t> bytes) { EXPECT_EQ(bytes.data(), storage); });
    EXPECT_FALSE(Canvas::fromBuffer(3, 3, uninitializedFilled(3 * 2 * 4, 0)));
    EXPECT_FALSE(Canvas::fromBuffer(0, 2, uninitializedFilled(0, 0)));
    // A fresh canvas's block is never cleared first, yet every pixel is its fill.
    const Canvas filled(300, 200, RGBA::white);
    EXPECT_TRUE(filled.snapshotEquals(*Canvas::fromBytes(300, 200, std::vector<std::uint8_t>(300 * 200 * 4, 255))));
}

}  // namespace
}  // namespace qv::paint
