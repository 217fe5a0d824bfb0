#include <limits>

#include <QImage>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "PhonesThumbnails/ThumbnailRenderer.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "ThumbnailFiles.h"

namespace qv::phonescore {
namespace {

TEST(ThumbnailRendererTest, ClampsToTheBounds)
{
    const std::pair<qint64, qint64> cases[] = {
        {0, 16},
        {15, 16},
        {16, 16},
        {17, 17},
        {1023, 1023},
        {1024, 1024},
        {1025, 1024},
        {-1, 16},
        {std::numeric_limits<qint64>::min(), 16},
        {std::numeric_limits<qint64>::max(), 1024},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(ThumbnailRenderer::clamp(size), expected) << size;
}

TEST(ThumbnailRendererTest, NamesThatMayHaveAThumbnail)
{
    const std::pair<QString, bool> cases[] = {
        {u"IMG_0001.jpg"_qs, true},
        {u"IMG_0001.HEIC"_qs, true},
        {u"v\u00eddeo de S\u00e3o Jo\u00e3o.mov"_qs, true},
        {u"clip.MP4"_qs, true},
        {u"scan.png"_qs, true},
        {u"README"_qs, false},
        {u"foto."_qs, false},
        {u"arquivo.qvunknownext"_qs, false},
        {u"notes.txt"_qs, false},
        {u"linha\nnova.pdf"_qs, false},
        {u".jpg"_qs, true},
        {u"pasta.jpg/arquivo"_qs, false},
        {QString(), false},
        // A local name's non-UTF-8 byte, as the file-name codec keeps it, before the extension.
        {FileNameCodec::decode("foto\x80.jpg"), true},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ThumbnailRenderer::hasThumbnail(name), expected) << name.toStdString();
}

// What rendering gives: JPEG for pictures without alpha, PNG with, the longer edge within the size, upright.
TEST(ThumbnailRendererTest, RendersToTheRightFormatAndSize)
{
    const QByteArray opaqueJpeg = test::thumbnailEncoded(test::thumbnailPicture(400, 300), "jpeg");
    const QByteArray opaquePng = test::thumbnailEncoded(test::thumbnailPicture(300, 600), "png");
    const QByteArray translucentPng = test::thumbnailEncoded(test::thumbnailPicture(300, 200, true), "png");
    struct Case {
        const char* name;
        QByteArray data;
        qint64 size;
        paint::ImageFormat format;
        QSize expected;
    };
    const Case cases[] = {
        {"opaque jpeg", opaqueJpeg, 64, paint::ImageFormat::jpeg, {64, 48}},
        {"opaque png without alpha", opaquePng, 100, paint::ImageFormat::jpeg, {50, 100}},
        {"translucent png", translucentPng, 30, paint::ImageFormat::png, {30, 20}},
        {"never enlarged", opaqueJpeg, 1024, paint::ImageFormat::jpeg, {400, 300}},
        {"size one", opaqueJpeg, 1, paint::ImageFormat::jpeg, {1, 1}},
        {"unclamped size", opaqueJpeg, std::numeric_limits<qint64>::max(), paint::ImageFormat::jpeg, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rendered = ThumbnailRenderer::renderDetailed(c.data, c.size);
        ASSERT_TRUE(rendered.has_value());
        EXPECT_EQ(rendered->format, c.format);
        EXPECT_EQ(rendered->size, c.expected);
        const QImage back = QImage::fromData(rendered->bytes);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), c.expected);
        EXPECT_EQ(back.hasAlphaChannel(), c.format == paint::ImageFormat::png);
        EXPECT_EQ(ThumbnailRenderer::render(c.data, c.size), rendered->bytes);
        EXPECT_LE(std::max(back.width(), back.height()), c.size);
    }
}

// The EXIF orientation is applied: a quarter turn clockwise puts the stored left (red) half on top.
TEST(ThumbnailRendererTest, AnExifTurnedJpegComesOutUpright)
{
    const QByteArray turned =
        test::thumbnailJpegTurned(test::thumbnailEncoded(test::thumbnailPicture(40, 30), "jpeg"), 6);
    const auto rendered = ThumbnailRenderer::renderDetailed(turned, 100);
    ASSERT_TRUE(rendered.has_value());
    EXPECT_EQ(rendered->size, QSize(30, 40));
    const QImage back = QImage::fromData(rendered->bytes);
    ASSERT_EQ(back.size(), QSize(30, 40));
    EXPECT_GT(back.pixelColor(15, 3).red(), 150);
    EXPECT_LT(back.pixelColor(15, 3).blue(), 100);
    EXPECT_GT(back.pixelColor(15, 36).blue(), 150);
    EXPECT_LT(back.pixelColor(15, 36).red(), 100);
}

// Nothing comes of a size below one, of data that is no image, of cut data, and of a header that declares more
// than the image layer accepts (refused before any pixel is decoded).
TEST(ThumbnailRendererTest, BadInputRendersToNothing)
{
    const QByteArray jpeg = test::thumbnailEncoded(test::thumbnailPicture(400, 300), "jpeg");
    const QByteArray png = test::thumbnailEncoded(test::thumbnailPicture(200, 100, true), "png");
    struct Case {
        const char* name;
        QByteArray data;
        qint64 size;
    };
    const Case cases[] = {
        {"size zero", jpeg, 0},
        {"negative size", jpeg, -5},
        {"smallest size", jpeg, std::numeric_limits<qint64>::min()},
        {"no image", QByteArray("isto n\xc3\xa3o \xc3\xa9 uma imagem\n\xff\xfe"), 64},
        {"empty", QByteArray(), 64},
        {"jpeg cut in half", jpeg.left(jpeg.size() / 2), 64},
        {"png cut in half", png.left(png.size() / 2), 64},
        {"png declaring 2^31-1 squared", test::thumbnailPngHeader(0x7FFFFFFF, 0x7FFFFFFF), 64},
        {"png declaring 200000 x 200000", test::thumbnailPngHeader(200000, 200000) + png.mid(33), 64},
        {"jpeg declaring 65535 squared", test::thumbnailJpegDeclaring(jpeg, 65535, 65535), 64},
        {"jpeg declaring zero width", test::thumbnailJpegDeclaring(jpeg, 0, 300), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture readersComplain;  // Qt's readers warn about cut data
        EXPECT_FALSE(ThumbnailRenderer::renderDetailed(c.data, c.size).has_value());
        EXPECT_FALSE(ThumbnailRenderer::render(c.data, c.size).has_value());
    }
}

}  // namespace
}  // namespace qv::phonescore
