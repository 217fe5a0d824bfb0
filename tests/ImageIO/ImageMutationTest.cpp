#include <random>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ImageFixtures.h"
#include "ImageFormats/ImageHeader.h"
#include "ImageIO/ImageDescription.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::image {
namespace {

QByteArray mutated(const QByteArray& source, std::mt19937& random)
{
    QByteArray out = source;
    const auto pick = [&](qsizetype n) { return qsizetype(random() % std::uint32_t(std::max<qsizetype>(1, n))); };
    switch (random() % 6) {
    case 0:  // a few bytes changed
        for (int i = 0, n = 1 + int(random() % 4); i < n && !out.isEmpty(); ++i)
            out[pick(out.size())] = char(random());
        break;
    case 1:  // cut short
        out.truncate(pick(out.size()));
        break;
    case 2:  // bytes inserted
        out.insert(pick(out.size()), QByteArray(1 + pick(16), char(random())));
        break;
    case 3: {  // a run set to an extreme, which turns lengths and sizes huge or zero
        const qsizetype at = pick(out.size());
        const qsizetype length = std::min<qsizetype>(1 + pick(8), out.size() - at);
        out.replace(at, length, QByteArray(length, (random() & 1) ? char(0xFF) : char(0)));
        break;
    }
    case 4: {  // a header field (sizes, depths, masks, offsets) set to a random value
        const qsizetype at = pick(std::min<qsizetype>(out.size(), 140));
        const int bytes = (random() & 1) ? 2 : 4;
        const std::uint32_t value = random();
        for (int i = 0; i < bytes && at + i < out.size(); ++i)
            out[at + i] = char(value >> (8 * i));
        break;
    }
    default:  // a stretch repeated
        if (!out.isEmpty()) {
            const qsizetype at = pick(out.size());
            out.insert(at, out.mid(at, 1 + pick(64)));
        }
        break;
    }
    return out;
}

// A bounded walk over damaged files of every format: decoding, metadata reading and frame counting return a
// result or an error, and a result always has the shape it claims.
TEST(ImageMutationTest, DamagedFilesNeverBreakDecoding)
{
    const auto xmp = test::xmpPacket(QStringLiteral("xmp:Rating=\"4\"><dc:creator><rdf:Seq><rdf:li>Ana</rdf:li>"
                                                    "</rdf:Seq></dc:creator"));
    const std::vector<std::pair<const char*, const char*>> exif{
        {"Exif.Image.Orientation", "6"}, {"Exif.Image.Make", "Acme"}, {"Exif.Photo.PixelXDimension", "20"}};
    const PixelImage image = test::patternImage(20, 14, 180);
    std::vector<std::pair<paint::ImageFormat, QByteArray>> sources{
        {paint::ImageFormat::png, test::withMetadata(test::encoded(image, paint::ImageFormat::png), exif, xmp)},
        {paint::ImageFormat::jpeg, test::withMetadata(test::encoded(image, paint::ImageFormat::jpeg), exif, xmp)},
        {paint::ImageFormat::tiff, test::withMetadata(test::encoded(image, paint::ImageFormat::tiff), exif, xmp)},
        {paint::ImageFormat::bmp, test::encoded(image, paint::ImageFormat::bmp)},
        {paint::ImageFormat::gif, test::gifFrames(3)},
        {paint::ImageFormat::png, test::pngHeader(300, 200)},
        {paint::ImageFormat::png,
         test::png16(3, 2, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {0xFFFF, 0, 9}, {7, 7, 7}, {8, 8, 8}},
                     std::array<std::uint16_t, 3>{1, 2, 3})},
        // bit fields in each place a header puts them, and runs
        {paint::ImageFormat::bmp, test::bmpFile({.headerSize = 40,
                                                 .bitsPerPixel = 16,
                                                 .compression = 3,
                                                 .masks = {0xF800, 0x07E0, 0x001F, 0},
                                                 .width = 5,
                                                 .height = 3,
                                                 .pixels = std::vector<std::uint32_t>(15, 0xA5A5)})},
        {paint::ImageFormat::bmp, test::bmpFile({.headerSize = 40,
                                                 .bitsPerPixel = 32,
                                                 .compression = 6,
                                                 .masks = {0x7FF, 0x3FF800, 0xFFC00000, 0},
                                                 .topDown = true,
                                                 .width = 4,
                                                 .height = 3,
                                                 .pixels = std::vector<std::uint32_t>(12, 0x12345678)})},
        {paint::ImageFormat::bmp, test::bmpFile({.headerSize = 56,
                                                 .bitsPerPixel = 16,
                                                 .compression = 3,
                                                 .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
                                                 .width = 3,
                                                 .height = 4,
                                                 .pixels = std::vector<std::uint32_t>(12, 0x8F0F)})},
        {paint::ImageFormat::bmp, test::bmpFile({.headerSize = 124,
                                                 .bitsPerPixel = 32,
                                                 .compression = 3,
                                                 .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                                 .width = 3,
                                                 .height = 2,
                                                 .pixels = std::vector<std::uint32_t>(6, 0x80FF4020)})},
        {paint::ImageFormat::bmp, test::bmpFile({.headerSize = 12,
                                                 .bitsPerPixel = 4,
                                                 .palette = std::vector<std::array<std::uint8_t, 3>>(16, {1, 2, 3}),
                                                 .width = 7,
                                                 .height = 2,
                                                 .pixels = std::vector<std::uint32_t>(14, 9)})},
        {paint::ImageFormat::bmp,
         test::bmpFile({.headerSize = 40,
                        .bitsPerPixel = 8,
                        .compression = 1,
                        .palette = std::vector<std::array<std::uint8_t, 3>>(4, {9, 8, 7}),
                        .width = 4,
                        .height = 2,
                        .runs = QByteArray("\x06\x01\x00\x00\x00\x02\x01\x00\x00\x03\x03\x02\x01\x00\x00\x01", 16)})},
    };
    if (ImageFormatSupport::canWrite(paint::ImageFormat::heic)) {
        const auto metadata = ImageMetadata::fromBlocks(xmp);
        const auto heic = PaintImageIO::encode(image, paint::ImageFormat::heic, 0.9, metadata);
        ASSERT_TRUE(heic.has_value());
        sources.push_back({paint::ImageFormat::heic, *heic});
    }

    std::mt19937 random(20261213);
    constexpr int kMutationsPerSource = 60;
    qv::test::LogCapture capture;  // the codecs' own complaints about damaged data
    for (const auto& [format, source] : sources) {
        SCOPED_TRACE(rawString(format).toStdString());
        for (int i = 0; i < kMutationsPerSource; ++i) {
            const QByteArray bytes = mutated(source, random);
            const auto decoded = PaintImageIO::decodeWithMetadata(bytes);
            if (decoded) {
                const PixelImage& out = decoded->image;
                ASSERT_GE(out.width(), 1);
                ASSERT_GE(out.height(), 1);
                ASSERT_LE(out.width() * out.height(), PaintImageIO::maximumPixelCount);
                ASSERT_EQ(qint64(out.bytes().size()), out.width() * out.height() * 4);
                if (decoded->metadata) {
                    ASSERT_FALSE(decoded->metadata->xmp.isEmpty());
                }
            }
            const auto fitted = PaintImageIO::decodeFitting(bytes, QSize(16, 12));
            if (fitted) {
                ASSERT_GE(fitted->width(), 1);
                ASSERT_GE(fitted->height(), 1);
                ASSERT_LE(fitted->width(), 16);
                ASSERT_LE(fitted->height(), 12);
            }
            const auto metadata = ImageMetadata::read(bytes, format);
            if (metadata) {
                ASSERT_FALSE(metadata->xmp.isEmpty());
            }
            const ImageDescription description = ImageDescription::read(bytes, format);
            if (description.bitsPerSample) {
                ASSERT_GE(*description.bitsPerSample, 1);
            }
            ASSERT_GE(PaintImageIO::frameCount(bytes), 1);
        }
    }
}

// A picture for showing small reads the declared size first: an enormous one is refused without its pixels being
// allocated (under the sanitizers an allocation of that size would abort the run).
TEST(ImageMutationTest, FittingRefusesEnormousDeclaredSizes)
{
    const QByteArray jpeg = test::encoded(test::patternImage(8, 8), paint::ImageFormat::jpeg);
    const std::pair<const char*, QByteArray> cases[] = {
        {"png", test::pngHeader(0x7FFFFFFF, 0x7FFFFFFF)},
        {"png one long row", test::pngHeader(0x7FFFFFFF, 1)},
        {"jpeg", test::withJpegSize(jpeg, 60000, 60000)},
        {"gif", test::gifHeader(65535, 65535)},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        qv::test::LogCapture capture;
        const auto fitted = PaintImageIO::decodeFitting(file, QSize(128, 128));
        ASSERT_FALSE(fitted.has_value());
        EXPECT_TRUE(fitted.error().is<ImageIOError::TooLarge>()) << fitted.error().description().toStdString();
    }
}

// The header readers walk chunks and directories by offsets the file gives: damaged headers give an answer within
// its ranges, never a read outside the data.
TEST(ImageMutationTest, DamagedHeadersNeverBreakTheHeaderReaders)
{
    const std::pair<paint::ImageFormat, QByteArray> sources[] = {
        {paint::ImageFormat::png, test::withPngDensity(test::pngHeader(300, 200), 5669, 2835, 1)},
        {paint::ImageFormat::tiff, test::tiffWithResolution(30, 20, {300, 1}, {11811, 100}, 3)},
        {paint::ImageFormat::tiff, test::tiffWithResolution(30, 20, {72, 1}, {96, 1}, 2, true)},
        {paint::ImageFormat::bmp, test::bmpHeader(30, 20)},
    };
    std::mt19937 random(20261214);
    constexpr int kMutationsPerSource = 400;
    for (const auto& [format, source] : sources) {
        SCOPED_TRACE(rawString(format).toStdString());
        for (int i = 0; i < kMutationsPerSource; ++i) {
            const QByteArray bytes = mutated(source, random);
            const ImageHeader::Resolution resolution = ImageHeader::resolution(format, bytes);
            for (const auto& dpi : {resolution.horizontal, resolution.vertical}) {
                if (dpi) {
                    ASSERT_GE(*dpi, 1);
                }
            }
            (void)ImageHeader::declaredSize(format, bytes);
        }
    }
}

}  // namespace
}  // namespace qv::image
