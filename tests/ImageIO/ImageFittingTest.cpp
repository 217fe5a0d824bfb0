#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ImageFixtures.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/PaintImageIO.h"
#include "Platform/FileNameCodec.h"

namespace qv::image {
namespace {

using test::encoded;
using test::patternImage;

QByteArray pngWithText(const QImage& image, const QString& key, const QString& value)
{
    QImage copy = image;
    copy.setText(key, value);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(copy));
    return out;
}

// A HEIF of `width` x `height` carrying an embedded thumbnail that fits `thumbnailEdge`; empty when this system
// cannot encode HEVC.
QByteArray fittingHeifWithThumbnail(int width, int height, int thumbnailEdge)
{
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* primary = nullptr;
    heif_image_handle* thumbnail = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code
               == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                plane[y * stride + x * 3] = uint8_t(x * 255 / width);
                plane[y * stride + x * 3 + 1] = uint8_t(y * 255 / height);
                plane[y * stride + x * 3 + 2] = 128;
            }
        if (heif_context_encode_image(ctx, image, encoder, nullptr, &primary).code == heif_error_Ok
            && heif_context_encode_thumbnail(ctx, image, primary, encoder, nullptr, thumbnailEdge, &thumbnail).code
                   == heif_error_Ok) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            writer.write = [](heif_context*, const void* data, size_t size, void* target) {
                static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), qsizetype(size));
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
            };
            if (heif_context_write(ctx, &writer, &out).code != heif_error_Ok)
                out.clear();
        }
    }
    if (thumbnail)
        heif_image_handle_release(thumbnail);
    if (primary)
        heif_image_handle_release(primary);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

// An embedded thumbnail is taken whatever its size, unless the full image is asked for.
TEST(ImageFittingTest, TheFullImageInsteadOfAnEmbeddedThumbnail)
{
    if (!ImageFormatSupport::canWrite(paint::ImageFormat::heic))
        GTEST_SKIP() << "no HEVC encoder here";
    const QByteArray heif = fittingHeifWithThumbnail(400, 300, 40);
    ASSERT_FALSE(heif.isEmpty());
    const QByteArray jpeg = encoded(patternImage(400, 300), paint::ImageFormat::jpeg);
    struct Case {
        const char* name;
        QByteArray file;
        PaintImageIO::FittingSource source;
        QSize expected;
    };
    const Case cases[] = {
        {"heif, embedded thumbnail", heif, PaintImageIO::FittingSource::embeddedThumbnail, {40, 30}},
        {"heif, full image", heif, PaintImageIO::FittingSource::fullImage, {64, 48}},
        {"jpeg, full image", jpeg, PaintImageIO::FittingSource::fullImage, {64, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = PaintImageIO::decodeFitting(c.file, {64, 64}, c.source);
        ASSERT_TRUE(image.has_value()) << image.error().description().toStdString();
        EXPECT_EQ(image->size(), c.expected);
    }
}

// The picture fits the box with its aspect kept, turned upright, never enlarged.
TEST(ImageFittingTest, FitsTheBoxUpright)
{
    const QByteArray jpeg = encoded(patternImage(400, 300), paint::ImageFormat::jpeg);
    struct Case {
        const char* name;
        QByteArray file;
        QSize box;
        QSize expected;
    };
    std::vector<Case> cases{
        {"jpeg scaled", jpeg, {64, 64}, {64, 48}},
        {"jpeg turned by its orientation",
         test::withMetadata(jpeg, {{"Exif.Image.Orientation", "6"}}),
         {64, 64},
         {48, 64}},
        {"jpeg in a wide box", jpeg, {200, 30}, {40, 30}},
        {"png smaller than the box", encoded(patternImage(20, 10), paint::ImageFormat::png), {64, 64}, {20, 10}},
        {"png scaled", encoded(patternImage(300, 100), paint::ImageFormat::png), {30, 30}, {30, 10}},
        {"bmp scaled", encoded(patternImage(40, 20), paint::ImageFormat::bmp), {10, 10}, {10, 5}},
        {"tiff scaled", encoded(patternImage(50, 100), paint::ImageFormat::tiff), {20, 20}, {10, 20}},
        {"thin image keeps a pixel", encoded(patternImage(1000, 1), paint::ImageFormat::png), {10, 10}, {10, 1}},
    };
    if (ImageFormatSupport::canWrite(paint::ImageFormat::heic))
        cases.push_back({"heic scaled", encoded(patternImage(400, 300), paint::ImageFormat::heic), {64, 64}, {64, 48}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = PaintImageIO::decodeFitting(c.file, c.box);
        ASSERT_TRUE(image.has_value()) << image.error().description().toStdString();
        EXPECT_EQ(image->size(), c.expected);
    }
}

// The orientation is applied, not only the size swapped: the stored top-left corner (red 0, green 0) ends at the
// top right after a quarter turn clockwise.
TEST(ImageFittingTest, TurnsThePixelsByTheOrientation)
{
    const QByteArray jpeg = encoded(patternImage(40, 30), paint::ImageFormat::jpeg);
    const auto image =
        PaintImageIO::decodeFitting(test::withMetadata(jpeg, {{"Exif.Image.Orientation", "6"}}), {100, 100});
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->size(), QSize(30, 40));
    const QColor topRight = image->pixelColor(29, 0);
    EXPECT_LT(topRight.red(), 30);
    EXPECT_LT(topRight.green(), 30);
    const QColor topLeft = image->pixelColor(0, 0);
    EXPECT_GT(topLeft.green(), 200);  // the stored bottom-left corner
}

// Damaged and oversized files fail before pixels are decoded, as whole decoding does.
TEST(ImageFittingTest, RefusesWhatDecodingRefuses)
{
    const QByteArray jpeg = encoded(patternImage(40, 30), paint::ImageFormat::jpeg);
    struct Case {
        const char* name;
        QByteArray file;
        ImageIOError error;
    };
    const Case cases[] = {
        {"png huge", test::pngHeader(0x7FFFFFFF, 0x7FFFFFFF), ImageIOError::tooLarge(0x7FFFFFFF, 0x7FFFFFFF)},
        {"jpeg over", test::withJpegSize(jpeg, 60000, 60000), ImageIOError::tooLarge(60000, 60000)},
        {"jpeg cut short", jpeg.left(jpeg.size() / 2), ImageIOError::corrupt()},
        {"jpeg scan cut, end marker kept", test::jpegWithScanCut(jpeg), ImageIOError::corrupt()},
        {"bmp short", test::bmpHeader(30, 20), ImageIOError::corrupt()},
        {"nothing", QByteArray("not an image at all"), ImageIOError::corrupt()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        const auto image = PaintImageIO::decodeFitting(c.file, {64, 64});
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error(), c.error) << image.error().description().toStdString();
    }
}

// A PNG's text chunks survive scaling: the shared thumbnail cache is judged by them.
TEST(ImageFittingTest, KeepsTextChunks)
{
    QImage source(200, 100, QImage::Format_ARGB32);
    source.fill(Qt::red);
    const auto image = PaintImageIO::decodeFitting(pngWithText(source, "Thumb::URI", "file:///a%20b"), {50, 50});
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(50, 25));
    EXPECT_EQ(image->text("Thumb::URI"), QStringLiteral("file:///a%20b"));
}

// Only regular files are read: a FIFO is refused at once instead of blocking the reading thread.
TEST(ImageFittingTest, ReadsRegularFilesOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(qv::FileNameCodec::encode(fifo).constData(), 0600), 0);
    const auto fromFifo = PaintFile::readFitting(fifo, {64, 64});
    ASSERT_FALSE(fromFifo.has_value());
    ASSERT_TRUE(std::holds_alternative<SuiteError>(fromFifo.error()));
    EXPECT_EQ(std::get<SuiteError>(fromFifo.error()).code, EINVAL);

    const QString file = dir.filePath("picture");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(encoded(patternImage(80, 40), paint::ImageFormat::png));
    out.close();
    const auto fromFile = PaintFile::readFitting(file, {20, 20});
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->size(), QSize(20, 10));
}

}  // namespace
}  // namespace qv::image
