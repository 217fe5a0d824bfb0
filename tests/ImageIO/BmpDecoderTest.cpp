#include <bit>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::image {
namespace {

using test::BmpSpec;
using Rgba = std::array<int, 4>;

// A channel as the format defines it: the masked bits scaled from 0 ... max to 0 ... 255, rounded.
int scaled(std::uint32_t pixel, std::uint32_t mask, int absent)
{
    if (mask == 0)
        return absent;
    const int shift = std::countr_zero(mask);
    const double max = double(mask >> shift);
    return int(std::lround(double((pixel & mask) >> shift) * 255.0 / max));
}

// What each pixel must decode to, from the file's own definition: the palette entry (opaque black past the
// table's end), or the bit fields with an absent alpha mask meaning opaque.
std::vector<Rgba> expectedPixels(const BmpSpec& spec)
{
    std::vector<Rgba> out;
    for (std::uint32_t v : spec.pixels) {
        if (spec.bitsPerPixel <= 8) {
            const std::uint32_t used = spec.coloursUsed.value_or(std::uint32_t(spec.palette.size()));
            if (v < spec.palette.size() && v < used)
                out.push_back({spec.palette[v][0], spec.palette[v][1], spec.palette[v][2], 255});
            else
                out.push_back({0, 0, 0, 255});
            continue;
        }
        out.push_back({scaled(v, spec.masks[0], 0), scaled(v, spec.masks[1], 0), scaled(v, spec.masks[2], 0),
                       scaled(v, spec.masks[3], 255)});
    }
    return out;
}

// Decoded pixels pass through premultiplied form: opaque ones come back exactly, transparent ones as 0, 0, 0, 0,
// translucent ones within the rounding of premultiplying.
void expectPixels(const PixelImage& image, const std::vector<Rgba>& expected)
{
    ASSERT_EQ(size_t(image.width() * image.height()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i % size_t(image.width()) << "," << i / size_t(image.width()));
        const Rgba want = expected[i];
        const std::uint8_t* got = image.bytes().data() + i * 4;
        ASSERT_EQ(got[3], want[3]);
        const int tolerance = want[3] == 255 || want[3] == 0 ? 0 : 255 / want[3] + 1;
        for (int c = 0; c < 3; ++c) {
            const int channel = want[3] == 0 ? 0 : want[size_t(c)];
            EXPECT_LE(std::abs(int(got[c]) - channel), tolerance) << "channel " << c << " is " << int(got[c]);
        }
    }
}

std::vector<std::array<std::uint8_t, 3>> ramp(int entries)
{
    std::vector<std::array<std::uint8_t, 3>> out;
    for (int i = 0; i < entries; ++i)
        out.push_back({std::uint8_t(i * 13 + 5), std::uint8_t(250 - i * 11), std::uint8_t(i * 29 % 256)});
    return out;
}

// Narrow bit-field channels are scaled, not shifted (white stays white, a 1-bit alpha of 1 is opaque), wide
// ones are not lost, the 56-byte header is read, and every header kind and row order gives the pixels its
// definition says.
TEST(BmpDecoderTest, DecodesWhatTheHeadersDefine)
{
    struct Case {
        const char* name;
        BmpSpec spec;
    };
    const std::vector<Case> cases{
        {"5-6-5",
         {.headerSize = 40,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F, 0},
          .width = 4,
          .height = 2,
          .pixels = {0xFFFF, 0x0000, 0x8410, 0x001F, 0xF800, 0x07E0, 0x0821, 0x1234}}},
        {"5-5-5 with a 1-bit alpha, top-down",
         {.headerSize = 108,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0x7C00, 0x03E0, 0x001F, 0x8000},
          .topDown = true,
          .width = 4,
          .height = 2,
          .pixels = {0xFFFF, 0x7FFF, 0x8000, 0x801F, 0xFC00, 0x83E0, 0x1234, 0xC210}}},
        {"4-4-4-4 in a 56-byte header",
         {.headerSize = 56,
          .bitsPerPixel = 16,
          .compression = 3,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
          .width = 4,
          .height = 2,
          .pixels = {0xFFFF, 0xF000, 0x8F00, 0x0FFF, 0xF123, 0xFABC, 0x7777, 0xF888}}},
        {"2-3-1 with the alpha-bit-fields compression",
         {.headerSize = 40,
          .bitsPerPixel = 16,
          .compression = 6,
          .masks = {0x30, 0x0E, 0x01, 0},
          .width = 4,
          .height = 2,
          .pixels = {0x3F, 0x20, 0x10, 0x0A, 0x01, 0x00, 0x2B, 0x15}}},
        {"11-bit channels in a V5 header",
         {.headerSize = 124,
          .bitsPerPixel = 32,
          .compression = 3,
          .masks = {0x7FF, 0x3FF800, 0xFFC00000, 0},
          .width = 3,
          .height = 2,
          .pixels = {0xFFFFFFFF, 0x400, 0x800, 0x80000000, 0x2AAAAA, 0x12345678}}},
        {"8-8-8-8 in a 56-byte header, top-down",
         {.headerSize = 56,
          .bitsPerPixel = 32,
          .compression = 3,
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
          .topDown = true,
          .width = 2,
          .height = 2,
          .pixels = {0xFF102030, 0x00FFFFFF, 0x80FF0000, 0xFFFFFFFF}}},
        {"8-8-8 bit fields in a 52-byte header",
         {.headerSize = 52,
          .bitsPerPixel = 32,
          .compression = 3,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
          .width = 2,
          .height = 1,
          .pixels = {0xAA112233, 0x00FEDCBA}}},
        {"OS/2 4-bit with a 16-entry table",
         {.headerSize = 12,
          .bitsPerPixel = 4,
          .palette = ramp(16),
          .width = 8,
          .height = 2,
          .pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}},
        {"OS/2 8-bit with a 20-entry table",
         {.headerSize = 12,
          .bitsPerPixel = 8,
          .palette = ramp(20),
          .width = 5,
          .height = 1,
          .pixels = {19, 0, 7, 18, 3}}},
        {"OS/2 2.x 8-bit",
         {.headerSize = 64,
          .bitsPerPixel = 8,
          .palette = ramp(20),
          .width = 3,
          .height = 2,
          .pixels = {19, 0, 7, 18, 3, 1}}},
        {"8-bit, indices past the colours used",
         {.headerSize = 40,
          .bitsPerPixel = 8,
          .palette = ramp(8),
          .coloursUsed = 4,
          .width = 4,
          .height = 1,
          .pixels = {0, 3, 4, 7}}},
        {"1-bit",
         {.headerSize = 40,
          .bitsPerPixel = 1,
          .palette = ramp(2),
          .width = 9,
          .height = 2,
          .pixels = {1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0}}},
        {"2-bit",
         {.headerSize = 40, .bitsPerPixel = 2, .palette = ramp(4), .width = 5, .height = 1, .pixels = {3, 0, 2, 1, 3}}},
        {"24-bit, top-down",
         {.headerSize = 40,
          .bitsPerPixel = 24,
          .masks = {0xFF0000, 0x00FF00, 0x0000FF, 0},
          .topDown = true,
          .width = 3,
          .height = 2,
          .pixels = {0x102030, 0xFFFFFF, 0x000000, 0xA0B0C0, 0x0F0E0D, 0x808080}}},
        {"32-bit without bit fields: the fourth byte is unused",
         {.headerSize = 40,
          .bitsPerPixel = 32,
          .masks = {0xFF0000, 0x00FF00, 0x0000FF, 0},
          .width = 2,
          .height = 1,
          .pixels = {0x00102030, 0x80A0B0C0}}},
        {"16-bit without bit fields: 5-5-5",
         {.headerSize = 40,
          .bitsPerPixel = 16,
          .masks = {0x7C00, 0x03E0, 0x001F, 0},
          .width = 2,
          .height = 1,
          .pixels = {0x7FFF, 0x8421}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec = c.spec;
        // Uncompressed 16- and 32-bit files state no masks; the test's expectation still uses the defaults.
        if (spec.compression == 0)
            spec.masks = {};
        const auto decoded = PaintImageIO::decode(test::bmpFile(spec));
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description().toStdString();
        ASSERT_EQ(decoded->width(), c.spec.width);
        ASSERT_EQ(decoded->height(), c.spec.height);
        expectPixels(*decoded, expectedPixels(c.spec));
    }
}

// Runs that pass a row's end are clipped to the row (not carried into the next one), pixels no run reaches are
// transparent, and runs cut short before the last row are corrupt, as short rows are.
TEST(BmpDecoderTest, RunsAreClippedToTheirRow)
{
    const auto palette = ramp(16);
    const auto colour = [&](int i) -> Rgba {
        return {palette[size_t(i)][0], palette[size_t(i)][1], palette[size_t(i)][2], 255};
    };
    const Rgba none{0, 0, 0, 0};
    struct Case {
        const char* name;
        int bits;
        QByteArray runs;
        std::vector<Rgba> expected;  // rows top to bottom, 4 × 3
        bool corrupt = false;
    };
    const std::vector<Case> cases{
        {"8-bit",
         8,
         // bottom row: a run of 6 into a row of 4; then a row of two, an absolute run of 3 past a delta
         QByteArray("\x06\x01\x00\x00\x02\x02\x00\x00\x00\x02\x01\x00\x00\x03\x03\x04\x05\x00\x00\x01", 20),
         {none, colour(3), colour(4), colour(5), colour(2), colour(2), none, none, colour(1), colour(1), colour(1),
          colour(1)}},
        {"4-bit",
         4,
         QByteArray("\x07\x12\x00\x00\x03\x34\x00\x00\x00\x01", 10),
         {none, none, none, none, colour(3), colour(4), colour(3), none, colour(1), colour(2), colour(1), colour(2)}},
        {"cut before the last row", 8, QByteArray("\x04\x01\x00\x00", 4), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BmpSpec spec{.headerSize = 40,
                           .bitsPerPixel = c.bits,
                           .compression = c.bits == 8 ? 1 : 2,
                           .palette = palette,
                           .width = 4,
                           .height = 3,
                           .runs = c.runs};
        const auto decoded = PaintImageIO::decode(test::bmpFile(spec));
        if (c.corrupt) {
            ASSERT_FALSE(decoded.has_value());
            EXPECT_EQ(decoded.error(), ImageIOError::corrupt());
            continue;
        }
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description().toStdString();
        expectPixels(*decoded, c.expected);
    }
}

// Headers that do not hold together are corrupt; compressions read nowhere here are another kind of image.
TEST(BmpDecoderTest, RefusesWhatItCannotRead)
{
    const BmpSpec plain{.headerSize = 40, .bitsPerPixel = 24, .width = 2, .height = 2, .pixels = {1, 2, 3, 4}};
    const auto withField = [&](qsizetype at, std::uint32_t value, int bytes) {
        QByteArray file = test::bmpFile(plain);
        for (int i = 0; i < bytes; ++i)
            file[at + i] = char((value >> (8 * i)) & 0xFF);
        return file;
    };
    struct Case {
        const char* name;
        QByteArray file;
        ImageIOError error;
    };
    const Case cases[] = {
        {"embedded JPEG", withField(30, 4, 4), ImageIOError::unsupportedFormat()},
        {"embedded PNG", withField(30, 5, 4), ImageIOError::unsupportedFormat()},
        {"unknown compression", withField(30, 9, 4), ImageIOError::corrupt()},
        {"unknown header size", withField(14, 72, 4), ImageIOError::corrupt()},
        {"depth 7", withField(28, 7, 2), ImageIOError::corrupt()},
        {"bit fields at 8 bits",
         test::bmpFile({.headerSize = 40,
                        .bitsPerPixel = 8,
                        .compression = 3,
                        .masks = {0xE0, 0x1C, 0x03, 0},
                        .width = 2,
                        .height = 1,
                        .pixels = {1, 2}}),
         ImageIOError::corrupt()},
        {"rows cut short", test::bmpFile(plain).chopped(3), ImageIOError::corrupt()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = PaintImageIO::decode(c.file);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), c.error) << decoded.error().description().toStdString();
    }
}

}  // namespace
}  // namespace qv::image
