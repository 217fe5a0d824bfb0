#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "ImageFormats/ImageHeader.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::image {
namespace {

using Resolution = ImageHeader::Resolution;

struct ResolutionCase {
    const char* name;
    paint::ImageFormat format;
    QByteArray bytes;
    Resolution expected;
};

QByteArray segment(uchar marker, const QByteArray& payload)
{
    QByteArray s("\xff");
    s.append(char(marker));
    const int length = int(payload.size()) + 2;
    s.append(char(length >> 8)).append(char(length & 0xff));
    return s + payload;
}

QByteArray jfif(uchar unit, quint16 x, quint16 y)
{
    QByteArray p("JFIF\0\x01\x02", 7);
    p.append(char(unit)).append(char(x >> 8)).append(char(x & 0xff)).append(char(y >> 8)).append(char(y & 0xff));
    p.append("\0\0", 2);
    return segment(0xE0, p);
}

QByteArray exif(const QByteArray& tiff)
{
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

QByteArray jpeg(std::initializer_list<QByteArray> segments)
{
    QByteArray b("\xff\xd8");
    for (const QByteArray& s : segments)
        b += s;
    return b + QByteArray("\xff\xda\x00\x02", 4);
}

QByteArray bmp(qint32 x, qint32 y)
{
    QByteArray b = test::bmpHeader(20, 10);
    for (int i = 0; i < 4; ++i) {
        b[38 + i] = char((quint32(x) >> (8 * i)) & 0xff);
        b[42 + i] = char((quint32(y) >> (8 * i)) & 0xff);
    }
    return b;
}

TEST(ImageHeaderTest, ResolutionInDotsPerInch)
{
    const QByteArray png = test::pngHeader(200, 100);
    const auto tiff = [](std::array<std::uint32_t, 2> x, std::array<std::uint32_t, 2> y, std::uint16_t unit,
                         bool bigEndian = false) { return test::tiffWithResolution(20, 10, x, y, unit, bigEndian); };
    const ResolutionCase cases[] = {
        // 72 and 144 dpi as whole dots per metre, as writers store them
        {"png both directions", paint::ImageFormat::png, test::withPngDensity(png, 2835, 5669, 1), {72, 144}},
        {"png 300 dpi", paint::ImageFormat::png, test::withPngDensity(png, 11811, 11811, 1), {300, 300}},
        {"png zero in one direction", paint::ImageFormat::png, test::withPngDensity(png, 5669, 0, 1), {144, {}}},
        {"png aspect ratio only", paint::ImageFormat::png, test::withPngDensity(png, 2835, 2835, 0), {}},
        {"png without pHYs", paint::ImageFormat::png, png, {}},
        {"png below one dot per inch", paint::ImageFormat::png, test::withPngDensity(png, 19, 2835, 1), {{}, 72}},
        {"tiff inches", paint::ImageFormat::tiff, tiff({300, 1}, {150, 1}, 2), {300, 150}},
        {"tiff fractions", paint::ImageFormat::tiff, tiff({1441, 10}, {143, 1}, 2), {144, 143}},
        {"tiff without a unit means inches", paint::ImageFormat::tiff, tiff({96, 1}, {96, 1}, 0), {96, 96}},
        {"tiff centimetres", paint::ImageFormat::tiff, tiff({11811, 100}, {3937, 100}, 3), {300, 100}},
        {"tiff big-endian", paint::ImageFormat::tiff, tiff({200, 1}, {100, 1}, 2, true), {200, 100}},
        {"tiff no length unit", paint::ImageFormat::tiff, tiff({300, 1}, {300, 1}, 1), {}},
        {"tiff zero in one direction", paint::ImageFormat::tiff, tiff({0, 1}, {72, 1}, 2), {{}, 72}},
        {"tiff zero denominator", paint::ImageFormat::tiff, tiff({300, 0}, {72, 1}, 2), {{}, 72}},
        {"tiff without resolution", paint::ImageFormat::tiff, test::tiffHeader(20, 10), {}},
        {"a png read as tiff", paint::ImageFormat::tiff, test::withPngDensity(png, 2835, 2835, 1), {}},
        {"bmp without pixels per metre", paint::ImageFormat::bmp, bmp(0, 0), {}},
        {"bmp pixels per metre", paint::ImageFormat::bmp, bmp(11811, 2835), {300, 72}},
        {"bmp negative density", paint::ImageFormat::bmp, bmp(-11811, 0), {}},
        {"jfif dots per inch", paint::ImageFormat::jpeg, jpeg({jfif(1, 300, 150)}), {300, 150}},
        {"jfif dots per centimetre", paint::ImageFormat::jpeg, jpeg({jfif(2, 118, 39)}), {300, 99}},
        {"jfif aspect ratio, exif inches",
         paint::ImageFormat::jpeg,
         jpeg({jfif(0, 1, 1), exif(tiff({240, 1}, {240, 1}, 2))}),
         {240, 240}},
        {"exif alone", paint::ImageFormat::jpeg, jpeg({exif(tiff({720, 10}, {72, 1}, 2))}), {72, 72}},
        {"jfif aspect ratio only", paint::ImageFormat::jpeg, jpeg({jfif(0, 1, 1)}), {}},
        {"a segment past the end", paint::ImageFormat::jpeg, jpeg({jfif(1, 300, 300)}).left(10), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Resolution got = ImageHeader::resolution(c.format, c.bytes);
        EXPECT_EQ(got.horizontal, c.expected.horizontal);
        EXPECT_EQ(got.vertical, c.expected.vertical);
    }
}

// The density chunk is looked for only before the pixel data, and a length beyond the data ends the walk.
TEST(ImageHeaderTest, DensityAfterPixelDataOrPastTheEndIsNotRead)
{
    const QByteArray png = test::pngHeader(4, 4);
    QByteArray late = png;
    QByteArray phys = test::withPngDensity(png, 2835, 2835, 1).mid(33, 21);
    late.insert(late.size() - 12, phys);  // before IEND, after IDAT
    EXPECT_EQ(ImageHeader::resolution(paint::ImageFormat::png, late), Resolution{});

    QByteArray cut = test::withPngDensity(png, 2835, 2835, 1).left(33 + 12);
    EXPECT_EQ(ImageHeader::resolution(paint::ImageFormat::png, cut), Resolution{});
}

struct SizeCase {
    const char* name;
    paint::ImageFormat format;
    QByteArray bytes;
    std::optional<std::pair<qint64, qint64>> expected;
};

// The size decoding checks, read without decoding: the header readers first (which also report sizes the
// decoders refuse), Qt's reader for the rest.
TEST(ImageHeaderTest, DeclaredSizeIsWhatDecodingChecks)
{
    const QByteArray jpeg = test::encoded(test::patternImage(30, 20), paint::ImageFormat::jpeg);
    const SizeCase cases[] = {
        {"png", paint::ImageFormat::png, test::pngHeader(640, 480), std::pair{640, 480}},
        {"png wider than libpng takes", paint::ImageFormat::png, test::pngHeader(2'000'000, 1),
         std::pair{2'000'000, 1}},
        {"bmp", paint::ImageFormat::bmp, test::bmpHeader(40, -30), std::pair{40, 30}},
        {"jpeg through Qt", paint::ImageFormat::jpeg, jpeg, std::pair{30, 20}},
        {"jpeg with a changed frame", paint::ImageFormat::jpeg, test::withJpegSize(jpeg, 5000, 4000),
         std::pair{5000, 4000}},
        {"tiff through Qt", paint::ImageFormat::tiff, test::tiffHeader(70, 50), std::pair{70, 50}},
        {"gif through Qt", paint::ImageFormat::gif, test::gifHeader(12, 9), std::pair{12, 9}},
        {"nothing readable", paint::ImageFormat::png, QByteArray("not an image"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = PaintImageIO::declaredSize(c.bytes, c.format);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->width, c.expected->first);
            EXPECT_EQ(got->height, c.expected->second);
        }
    }
}

}  // namespace
}  // namespace qv::image
