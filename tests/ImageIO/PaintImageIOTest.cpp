#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLocale>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ImageFixtures.h"
#include "ImageIO/JpegDecoder.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PaintOpenFailure.h"
#include "ImageIO/PixelConversion.h"
#include "PaintCore/Canvas.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::image {
namespace {

using test::encoded;
using test::patternImage;
using test::solidImage;

std::vector<std::uint8_t> px(std::initializer_list<std::uint8_t> v)
{
    return v;
}

std::vector<paint::ImageFormat> writableFormats()
{
    std::vector<paint::ImageFormat> out;
    for (paint::ImageFormat f : allCases<paint::ImageFormat>())
        if (ImageFormatSupport::canWrite(f))
            out.push_back(f);
    return out;
}

TEST(PixelConversionTest, PremultiplyFlattenAndBack)
{
    using namespace pixelconversion;
    EXPECT_EQ(premultiplied(px({200, 100, 50, 128})), px({100, 50, 25, 128}));
    EXPECT_EQ(premultiplied(px({10, 20, 30, 0, 1, 2, 3, 255})), px({0, 0, 0, 0, 1, 2, 3, 255}));
    EXPECT_EQ(flattenedOverWhite(px({200, 100, 50, 128})), px({227, 177, 152, 255}));
    EXPECT_EQ(flattenedOverWhite(px({10, 20, 30, 0, 1, 2, 3, 255})), px({255, 255, 255, 255, 1, 2, 3, 255}));
    struct Case {
        std::vector<std::uint8_t> premultiplied, straight;
    };
    const Case cases[] = {
        {px({64, 0, 0, 128}), px({128, 0, 0, 128})},
        {px({255, 0, 0, 1}), px({255, 0, 0, 1})},
        {px({9, 9, 9, 0}), px({0, 0, 0, 0})},
        {px({1, 2, 3, 255}), px({1, 2, 3, 255})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(straightFromPremultiplied(c.premultiplied.data(), 1, 1, 4), c.straight);
    // Rows are read at their stride, and the padding is not copied.
    const auto padded = px({1, 2, 3, 255, 0xEE, 0xEE, 4, 5, 6, 255, 0xEE, 0xEE});
    EXPECT_EQ(straightFromPremultiplied(padded.data(), 1, 2, 6), px({1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(PaintImageIOTest, PixelImageIsChecked)
{
    EXPECT_FALSE(PixelImage::make(0, 1, {}));
    EXPECT_FALSE(PixelImage::make(1, 1, px({1, 2, 3})));
    EXPECT_FALSE(PixelImage::make(std::numeric_limits<qint64>::max(), 2, {}));
    const auto image = PixelImage::make(1, 1, px({1, 2, 3, 4}));
    ASSERT_TRUE(image);
    const paint::Canvas canvas = image->makeCanvas();
    EXPECT_EQ(canvas.pixel(0, 0), (paint::RGBA{1, 2, 3, 4}));
    EXPECT_EQ(PixelImage::snapshot(canvas), *image);
}

// The declared size decides before any pixel is read: these files hold headers only, so a decoder that went on
// would fail as corrupt, never as too large.
TEST(PaintImageIOTest, DeclaredSizeIsCheckedBeforeDecoding)
{
    const QByteArray jpeg = encoded(patternImage(8, 8), paint::ImageFormat::jpeg);
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<ImageIOError> error;
    };
    std::vector<Case> cases{
        {"png over", test::pngHeader(10001, 10000), ImageIOError::tooLarge(10001, 10000)},
        {"png at the limit", test::pngHeader(10000, 10000), ImageIOError::corrupt()},
        {"png one row", test::pngHeader(100000000, 1), ImageIOError::corrupt()},
        {"png long row", test::pngHeader(100000001, 1), ImageIOError::tooLarge(100000001, 1)},
        {"png huge", test::pngHeader(0x7FFFFFFF, 0x7FFFFFFF), ImageIOError::tooLarge(0x7FFFFFFF, 0x7FFFFFFF)},
        {"bmp over", test::bmpHeader(20000, 20000), ImageIOError::tooLarge(20000, 20000)},
        {"bmp top-down over", test::bmpHeader(20000, -20000), ImageIOError::tooLarge(20000, 20000)},
        {"bmp at the limit", test::bmpHeader(10000, 10000), ImageIOError::corrupt()},
        {"jpeg over", test::withJpegSize(jpeg, 10001, 10000), ImageIOError::tooLarge(10001, 10000)},
        {"jpeg huge", test::withJpegSize(jpeg, 60000, 60000), ImageIOError::tooLarge(60000, 60000)},
        {"tiff over", test::tiffHeader(20000, 10000), ImageIOError::tooLarge(20000, 10000)},
        {"tiff long row", test::tiffHeader(100000001, 1), ImageIOError::tooLarge(100000001, 1)},
        {"gif over", test::gifHeader(20000, 10000), ImageIOError::tooLarge(20000, 10000)},
        {"gif huge", test::gifHeader(65535, 65535), ImageIOError::tooLarge(65535, 65535)},
    };
    if (ImageFormatSupport::canWrite(paint::ImageFormat::heic)) {
        const QByteArray heic = encoded(patternImage(8, 8), paint::ImageFormat::heic);
        cases.push_back({"heic over", test::withHeifSize(heic, 20000, 6000), ImageIOError::tooLarge(20000, 6000)});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        const auto decoded = PaintImageIO::decode(c.file);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), *c.error) << decoded.error().description().toStdString();
    }
}

// A 16-bit colour key is compared with whole 16-bit samples: pixels of the key colour become transparent, and
// pixels that differ from it in a low byte only stay opaque. Colours are scaled from 16 to 8 bits, rounded.
TEST(PaintImageIOTest, SixteenBitColourKeyMakesOnlyItsColourTransparent)
{
    using Sample = std::array<std::uint16_t, 3>;
    const Sample key{0x1234, 0x5678, 0x9ABC};
    const std::vector<Sample> pixels{
        key,
        {0x1235, 0x5678, 0x9ABC},
        {0x1234, 0x5679, 0x9ABC},
        {0x1234, 0x5678, 0x9ABD},
        {0xFFFF, 0xFFFF, 0xFFFF},
        {0, 0, 0},
        {0x12FF, 0x56FF, 0x9AFF},
        key,
        {0x3400, 0x1200, 0x7800},
        {0x9ABC, 0x5678, 0x1234},
        {0x8000, 0x8000, 0x8000},
        {0x0101, 0x0202, 0x0303},
        key,
        {0xFFFF, 0, 0},
        {0, 0xFFFF, 0},
        {0x1200, 0x5600, 0x9A00},
    };
    struct Case {
        const char* name;
        std::optional<Sample> key;
    };
    const Case cases[] = {{"with the key", key}, {"without a key", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = PaintImageIO::decode(test::png16(4, 4, pixels, c.key));
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description().toStdString();
        ASSERT_EQ(decoded->width(), 4);
        ASSERT_EQ(decoded->height(), 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            SCOPED_TRACE(i);
            const std::uint8_t* got = decoded->bytes().data() + i * 4;
            if (c.key && pixels[i] == *c.key) {
                EXPECT_EQ(std::vector<int>(got, got + 4), std::vector<int>({0, 0, 0, 0}));
                continue;
            }
            std::vector<int> want;
            for (std::uint16_t v : pixels[i])
                want.push_back(int(std::lround(v * 255.0 / 65535.0)));
            want.push_back(255);
            EXPECT_EQ(std::vector<int>(got, got + 4), want);
        }
    }
}

// A JPEG of 12-bit samples is a kind of JPEG the system's library does not read, not a damaged file.
TEST(PaintImageIOTest, TwelveBitJpegIsUnsupported)
{
    QByteArray jpeg = encoded(patternImage(16, 8), paint::ImageFormat::jpeg);
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    ASSERT_EQ(uchar(jpeg[frame + 4]), 8);
    jpeg[frame + 4] = char(12);
    qv::test::LogCapture capture;  // the JPEG library's complaint
    const auto decoded = PaintImageIO::decode(jpeg);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), ImageIOError::unsupportedFormat()) << decoded.error().description().toStdString();
}

// A HEIF image that states no size (no image-spatial-extents property, or a zero one) is refused before its
// pixels are decoded, since its size could not be checked first.
TEST(PaintImageIOTest, HeifWithoutADeclaredSizeIsRefused)
{
    if (!ImageFormatSupport::canWrite(paint::ImageFormat::heic))
        GTEST_SKIP() << "no HEVC encoder to make the fixture";
    const QByteArray heic = encoded(patternImage(8, 8), paint::ImageFormat::heic);
    ASSERT_TRUE(PaintImageIO::decode(heic).has_value());
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"no size property", test::withoutHeifSize(heic)},
        {"zero size", test::withHeifSize(heic, 0, 0)},
        {"zero width", test::withHeifSize(heic, 0, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = PaintImageIO::decode(c.file);
        ASSERT_FALSE(decoded.has_value()) << decoded->width() << "x" << decoded->height() << " decoded";
        EXPECT_EQ(decoded.error(), ImageIOError::corrupt());
    }
}

// A JPEG that ends before its end marker is corrupt, as a short BMP is: Qt's reader would fill the rest with
// grey, and saving would then overwrite the original with the filler. What follows the end marker does not
// count, and every scan of a progressive file is walked.
TEST(PaintImageIOTest, JpegCutShortIsCorrupt)
{
    const QByteArray jpeg = encoded(patternImage(640, 480), paint::ImageFormat::jpeg);
    const qsizetype firstScan = jpeg.indexOf("\xFF\xDA");
    ASSERT_GT(firstScan, 0);
    ASSERT_LT(firstScan + 64, jpeg.size() / 10) << "a tenth must end inside the scan data";
    QByteArray progressive;
    {
        const PixelImage source = patternImage(64, 48);
        const QImage image(source.bytes().data(), 64, 48, 64 * 4, QImage::Format_RGBA8888);
        QBuffer buffer(&progressive);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(image.convertToFormat(QImage::Format_RGB888)));
    }
    ASSERT_GT(progressive.count("\xFF\xDA"), 1) << "not progressive";
    const QByteArray tagged = test::withMetadata(jpeg, {{"Exif.Image.Artist", "Ana"}});

    struct Case {
        const char* name;
        QByteArray file;
        bool complete;
    };
    const Case cases[] = {
        {"whole", jpeg, true},
        {"bytes after the end marker", jpeg + QByteArray("trailing data"), true},
        {"progressive", progressive, true},
        {"a tenth", jpeg.left(jpeg.size() / 10), false},
        {"without its end marker", jpeg.chopped(2), false},
        {"half its end marker", jpeg.chopped(1), false},
        {"progressive, half", progressive.left(progressive.size() / 2), false},
        {"progressive, without its end marker", progressive.chopped(2), false},
        {"tagged, a tenth", tagged.left(tagged.size() / 10), false},
        // Only libjpeg itself can tell: the markers are all there.
        {"scan data cut, end marker kept", test::jpegWithScanCut(jpeg), false},
        {"progressive, last scan cut, end marker kept", test::jpegWithScanCut(progressive), false},
        {"tagged, scan data cut, end marker kept", test::jpegWithScanCut(tagged), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = PaintImageIO::decode(c.file);
        const auto canvas = PaintImageIO::load(c.file);
        EXPECT_EQ(canvas.has_value(), c.complete);
        if (c.complete) {
            ASSERT_TRUE(decoded.has_value()) << decoded.error().description().toStdString();
            EXPECT_GT(decoded->width(), 1);
        } else {
            ASSERT_FALSE(decoded.has_value()) << "opened as " << decoded->width() << "x" << decoded->height();
            EXPECT_EQ(decoded.error(), ImageIOError::corrupt());
        }
    }
}

// A picture large enough that its uncleared buffer is faulted in by helper threads before libjpeg writes it: the
// pixels are libjpeg's own, every byte of them, as its plain decode gives them, and a file cut short still fails.
TEST(PaintImageIOTest, LargeJpegDecodesToLibjpegsPixels)
{
    constexpr int width = 2400;
    constexpr int height = 2000;
    static_assert(qint64(width) * height * 4 > (qint64(16) << 20), "under the size that gets helpers");
    const QByteArray jpeg = encoded(patternImage(width, height), paint::ImageFormat::jpeg);
    const auto reference = JpegDecoder::decodeImage(jpeg, PaintImageIO::maximumPixelCount);
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(reference->format(), QImage::Format_RGBX8888);

    const auto decoded = PaintImageIO::decode(jpeg);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description().toStdString();
    ASSERT_EQ(decoded->width(), width);
    ASSERT_EQ(decoded->height(), height);
    ASSERT_EQ(qint64(decoded->bytes().size()), qint64(width) * height * 4);
    qint64 differentRows = 0;
    for (int y = 0; y < height; ++y)
        differentRows += std::memcmp(decoded->bytes().data() + qint64(y) * width * 4, reference->constScanLine(y),
                                     std::size_t(width) * 4)
                         != 0;
    EXPECT_EQ(differentRows, 0);

    for (const QByteArray& cut : {jpeg.left(jpeg.size() / 2), test::jpegWithScanCut(jpeg)}) {
        const auto failed = PaintImageIO::decode(cut);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), ImageIOError::corrupt());
    }
}

// Every format, cut short or with its middle scrambled, gives an error or an image of the right shape, and
// never crashes; data of no image type, or of another one, says which.
TEST(PaintImageIOTest, DamagedFilesFailCleanly)
{
    struct Source {
        paint::ImageFormat format;
        QByteArray file;
    };
    std::vector<Source> sources;
    for (paint::ImageFormat f : writableFormats())
        sources.push_back({f, encoded(patternImage(24, 16, 200), f)});
    sources.push_back({paint::ImageFormat::gif, test::gifFrames(1)});

    for (const auto& s : sources) {
        SCOPED_TRACE(rawString(s.format).toStdString());
        qv::test::LogCapture capture;
        ASSERT_TRUE(PaintImageIO::decode(s.file).has_value());
        for (const qsizetype keep :
             {qsizetype(0), qsizetype(1), qsizetype(8), s.file.size() / 3, s.file.size() * 2 / 3}) {
            SCOPED_TRACE(keep);
            const auto cut = PaintImageIO::decode(s.file.left(keep));
            ASSERT_FALSE(cut.has_value());
            EXPECT_TRUE(cut.error().is<ImageIOError::Corrupt>() || cut.error().is<ImageIOError::UnsupportedFormat>())
                << cut.error().description().toStdString();
        }
        QByteArray scrambled = s.file;
        for (qsizetype i = scrambled.size() / 4; i < scrambled.size() * 3 / 4; ++i)
            scrambled[i] = char(i * 37);
        const auto decoded = PaintImageIO::decodeWithMetadata(scrambled);
        if (decoded) {
            EXPECT_EQ(qint64(decoded->image.bytes().size()), decoded->image.width() * decoded->image.height() * 4);
        }
    }
    const auto text = PaintImageIO::decode(QByteArray("just some words, no picture at all"));
    EXPECT_EQ(text.error(), ImageIOError::corrupt());
    EXPECT_EQ(PaintImageIO::decode({}).error(), ImageIOError::corrupt());
    // An image of a type the program does not handle.
    const QByteArray icon("\x00\x00\x01\x00\x01\x00\x01\x01\x00\x00\x01\x00\x20\x00\x30\x00\x00\x00\x16\x00\x00\x00"
                          "\x28\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x01\x00\x20\x00\x00\x00\x00\x00\x08\x00"
                          "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\xff"
                          "\x00\x00\x00\x00",
                          70);
    EXPECT_EQ(PaintImageIO::decode(icon).error(), ImageIOError::unsupportedFormat());
}

// Round trips of every writable format. PNG, TIFF and BMP are written from premultiplied pixels: opaque and fully
// transparent pixels come back exactly (transparent ones as 0, 0, 0, 0), a translucent one within the rounding of
// premultiplying, and a decoded image saved again comes back unchanged. BMP drops alpha: every pixel keeps that
// colour and becomes opaque, so transparent areas turn black. JPEG flattens over white and is lossy.
TEST(PaintImageIOTest, RoundTrips)
{
    const PixelImage opaque = patternImage(33, 17);
    std::vector<std::uint8_t> mixedBytes = opaque.bytes().toVector();
    for (size_t i = 0; i < mixedBytes.size(); i += 4)
        mixedBytes[i + 3] = std::uint8_t((i / 4) % 3 == 0 ? 0 : (i / 4) % 3 == 1 ? 255 : 40 + (i / 4) % 200);
    const PixelImage mixed = *PixelImage::make(33, 17, mixedBytes);

    for (paint::ImageFormat format : writableFormats()) {
        SCOPED_TRACE(rawString(format).toStdString());
        const auto once = PaintImageIO::decode(encoded(opaque, format));
        ASSERT_TRUE(once.has_value());
        ASSERT_EQ(once->width(), 33);
        ASSERT_EQ(once->height(), 17);
        const bool lossy = format == paint::ImageFormat::jpeg || format == paint::ImageFormat::heic;
        if (!lossy) {
            EXPECT_EQ(*once, opaque);
        } else {
            long total = 0;
            for (size_t i = 0; i < opaque.bytes().size(); ++i)
                total += std::abs(int(once->bytes()[i]) - int(opaque.bytes()[i]));
            EXPECT_LT(double(total) / double(opaque.bytes().size()), 6.0);
        }

        const auto back = PaintImageIO::decode(encoded(mixed, format));
        ASSERT_TRUE(back.has_value());
        const auto& in = mixed.bytes();
        const auto& out = back->bytes();
        for (size_t i = 0; i < in.size(); i += 4) {
            const int a = in[i + 3];
            if (format == paint::ImageFormat::png || format == paint::ImageFormat::tiff
                || format == paint::ImageFormat::bmp) {
                ASSERT_EQ(out[i + 3], format == paint::ImageFormat::bmp ? 255 : a);
                for (int c = 0; c < 3; ++c) {
                    const int expected = a == 0 ? 0 : in[i + c];
                    ASSERT_LE(std::abs(out[i + c] - expected), a == 255 || a == 0 ? 0 : 255 / a + 1) << i;
                }
            } else if (format == paint::ImageFormat::jpeg) {
                ASSERT_EQ(out[i + 3], 255);
            }
        }
        if (!lossy) {
            const auto again = PaintImageIO::decode(encoded(*back, format));
            ASSERT_TRUE(again.has_value());
            EXPECT_EQ(*again, *back);
        }
    }
}

TEST(PaintImageIOTest, TransparencyRules)
{
    // TIFF says its alpha is associated (premultiplied): extra sample kind 1.
    const QStringList tiffTags =
        test::exifLines(encoded(solidImage(2, 2, 200, 100, 50, 128), paint::ImageFormat::tiff));
    EXPECT_TRUE(tiffTags.contains(QStringLiteral("Exif.Image.ExtraSamples=1"))) << tiffTags.join(u' ').toStdString();

    const auto png = PaintImageIO::decode(encoded(solidImage(1, 1, 10, 20, 30, 0), paint::ImageFormat::png));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->bytes(), px({0, 0, 0, 0}));
    const auto jpeg = PaintImageIO::decode(encoded(solidImage(16, 16, 10, 20, 30, 0), paint::ImageFormat::jpeg));
    ASSERT_TRUE(jpeg.has_value());
    for (std::uint8_t b : jpeg->bytes())
        ASSERT_EQ(b, 255);
}

TEST(PaintImageIOTest, OrientationIsApplied)
{
    const QByteArray jpeg = encoded(patternImage(40, 30), paint::ImageFormat::jpeg);
    struct Case {
        const char* orientation;
        int width, height;
    };
    const Case cases[] = {{"1", 40, 30}, {"6", 30, 40}, {"8", 30, 40}, {"3", 40, 30}, {"9", 40, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto decoded =
            PaintImageIO::decode(test::withMetadata(jpeg, {{"Exif.Image.Orientation", c.orientation}}));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width(), c.width);
        EXPECT_EQ(decoded->height(), c.height);
    }
    // Rotated a quarter turn clockwise: the stored top-left corner (black) is now top-right.
    const auto turned = PaintImageIO::decode(test::withMetadata(jpeg, {{"Exif.Image.Orientation", "6"}}));
    const auto at = [&](int x, int y) { return turned->bytes()[size_t((y * turned->width() + x) * 4)]; };
    EXPECT_LT(at(29, 0), 20);
    EXPECT_GT(at(29, 39), 230);
    // An oversized file is reported with its stored size, before any rotation.
    const auto big = PaintImageIO::decode(
        test::withJpegSize(test::withMetadata(jpeg, {{"Exif.Image.Orientation", "6"}}), 20000, 6000));
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error(), ImageIOError::tooLarge(20000, 6000));
}

TEST(PaintImageIOTest, FrameCounts)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int frames;
    };
    const Case cases[] = {
        {"three-frame gif", test::gifFrames(3), 3},
        {"one-frame gif", test::gifFrames(1), 1},
        {"png", encoded(patternImage(4, 4), paint::ImageFormat::png), 1},
        {"not an image", QByteArray("hello"), 1},
        {"empty", QByteArray(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        EXPECT_EQ(PaintImageIO::frameCount(c.bytes), c.frames);
    }
    EXPECT_EQ(PaintImageIO::frameCount(QStringLiteral("/nonexistent/quorvelle/none.gif")), 1);
    const auto first = PaintImageIO::decode(test::gifFrames(3));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->bytes(), px({0, 0, 0, 255}));
}

TEST(PaintImageIOTest, OpenFailureMessages)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto en = std::optional<QString>(QStringLiteral("en"));
    const QString tooLarge = L::string(QStringLiteral("paint.alert.openTooLarge"), en);
    const QString failed = L::string(QStringLiteral("paint.alert.openFailed"), en);
    ASSERT_NE(failed, QStringLiteral("paint.alert.openFailed"));
    EXPECT_EQ(PaintOpenFailure::message(PaintFileError(ImageIOError::tooLarge(12000, 9000)), en, german),
              tooLarge.arg(QStringLiteral("12.000"), QStringLiteral("9.000"), QStringLiteral("100")));
    EXPECT_EQ(PaintOpenFailure::message(PaintFileError(ImageIOError::corrupt()), en, german), failed);
    EXPECT_EQ(PaintOpenFailure::message(PaintFileError(SuiteError{QStringLiteral("documents"), 2, {}}), en, german),
              failed);
    EXPECT_EQ(PaintOpenFailure::message(std::nullopt, en, german), failed);
    EXPECT_NE(PaintOpenFailure::message(std::nullopt, QStringLiteral("pt-BR"), german), failed);
}

}  // namespace
}  // namespace qv::image
