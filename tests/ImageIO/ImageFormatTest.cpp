#include <cmath>
#include <vector>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::image {
namespace {

TEST(ImageFormatTest, RawValuesExtensionsAndTypes)
{
    struct Case {
        paint::ImageFormat format;
        const char* raw;
        const char* extension;
        const char* mime;
    };
    const Case cases[] = {
        {paint::ImageFormat::png, "png", "png", "image/png"}, {paint::ImageFormat::jpeg, "jpeg", "jpg", "image/jpeg"},
        {paint::ImageFormat::bmp, "bmp", "bmp", "image/bmp"}, {paint::ImageFormat::tiff, "tiff", "tif", "image/tiff"},
        {paint::ImageFormat::gif, "gif", "gif", "image/gif"}, {paint::ImageFormat::heic, "heic", "heic", "image/heic"},
    };
    ASSERT_EQ(allCases<paint::ImageFormat>().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allCases<paint::ImageFormat>()[i], c.format);
        EXPECT_EQ(rawString(c.format), QLatin1StringView(c.raw));
        EXPECT_EQ(enumFromString<paint::ImageFormat>(QString::fromLatin1(c.raw)), c.format);
        EXPECT_EQ(ImageFormatSupport::fileExtension(c.format), QLatin1StringView(c.extension));
        EXPECT_EQ(ImageFormatSupport::contentType(c.format), QLatin1StringView(c.mime));
        EXPECT_EQ(ImageFormatSupport::fromContentType(QLatin1StringView(c.mime)), c.format);
    }
    EXPECT_EQ(enumFromString<paint::ImageFormat>(u"jpg"), std::nullopt);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("image/heif")), paint::ImageFormat::heic);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("image/avif")), std::nullopt);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("text/plain")), std::nullopt);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("no/such-type")), std::nullopt);
}

TEST(ImageFormatTest, ExtensionsAndPaths)
{
    struct Case {
        const char* text;
        std::optional<paint::ImageFormat> format;
    };
    const Case extensions[] = {
        {"png", paint::ImageFormat::png},
        {"PNG", paint::ImageFormat::png},
        {"jpg", paint::ImageFormat::jpeg},
        {"JPE", paint::ImageFormat::jpeg},
        {"Jpeg", paint::ImageFormat::jpeg},
        {"dib", paint::ImageFormat::bmp},
        {"tif", paint::ImageFormat::tiff},
        {"TIFF", paint::ImageFormat::tiff},
        {"gif", paint::ImageFormat::gif},
        {"heif", paint::ImageFormat::heic},
        {"HEIC", paint::ImageFormat::heic},
        {"webp", std::nullopt},
        {"", std::nullopt},
        {"jp", std::nullopt},
    };
    for (const auto& c : extensions) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(paint::imageFormatForExtension(QString::fromLatin1(c.text)), c.format);
    }
    // The extensions a format is listed under name it back, the one new files get first among them.
    for (const paint::ImageFormat format : qv::allCases<paint::ImageFormat>()) {
        const QStringList listed = paint::imageFormatExtensions(format);
        ASSERT_FALSE(listed.isEmpty());
        EXPECT_EQ(listed.first(), ImageFormatSupport::fileExtension(format));
        for (const QString& extension : listed)
            EXPECT_EQ(paint::imageFormatForExtension(extension), format) << extension.toStdString();
    }
    const Case paths[] = {
        {"/a/b/photo.JPE", paint::ImageFormat::jpeg}, {"/a/b.png/photo", std::nullopt},  {"/a/.png", std::nullopt},
        {"scan.tiff", paint::ImageFormat::tiff},      {"archive.png.zip", std::nullopt},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImageFormatSupport::fromPath(QString::fromLatin1(c.text)), c.format);
    }
}

TEST(ImageFormatTest, FileNameFitsTheFormat)
{
    struct Case {
        paint::ImageFormat format;
        const char* name;
        const char* fitted;
    };
    const Case cases[] = {
        {paint::ImageFormat::jpeg, "photo.jpeg", "photo.jpeg"}, {paint::ImageFormat::jpeg, "photo.png", "photo.jpg"},
        {paint::ImageFormat::jpeg, "scan.TIFF", "scan.jpg"},    {paint::ImageFormat::tiff, "scan.tif", "scan.tif"},
        {paint::ImageFormat::png, "Untitled", "Untitled.png"},  {paint::ImageFormat::png, "notes.txt", "notes.txt.png"},
        {paint::ImageFormat::heic, "a.b.gif", "a.b.heic"},      {paint::ImageFormat::png, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageFormatSupport::fileName(c.format, QString::fromLatin1(c.name)), QLatin1StringView(c.fitted));
    }
}

// The probe and the encoder agree: a format is written exactly when it is offered.
TEST(ImageFormatTest, WritableFormatsAreThoseTheEncoderWrites)
{
    EXPECT_EQ(ImageFormatSupport::systemEncodesGIF(), QImageWriter::supportedImageFormats().contains("gif"));
    const PixelImage image = test::patternImage(8, 6);
    for (paint::ImageFormat format : allCases<paint::ImageFormat>()) {
        SCOPED_TRACE(rawString(format).toStdString());
        const auto bytes = PaintImageIO::encode(image, format, 0.9, std::nullopt);
        if (ImageFormatSupport::canWrite(format)) {
            ASSERT_TRUE(bytes.has_value()) << bytes.error().description().toStdString();
            EXPECT_EQ(PaintImageIO::detectFormat(*bytes), format);
        } else {
            ASSERT_FALSE(bytes.has_value());
            EXPECT_EQ(bytes.error(), ImageIOError::writeUnsupported());
        }
    }
}

bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

QByteArray qtFormatName(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

// A JPEG or PNG is named from its signature, as Qt's readers would name it, without loading Qt's image plug-ins,
// which Qt's detection loads one after another until one claims the content.
TEST(ImageFormatTest, JpegAndPngAreKnownByTheirSignatures)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        paint::ImageFormat format;
    };
    const std::vector<Case> cases{
        {"JFIF header", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 13), paint::ImageFormat::jpeg},
        {"bare start of image", QByteArray("\xFF\xD8", 2), paint::ImageFormat::jpeg},
        {"PNG signature and IHDR", QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16),
         paint::ImageFormat::png},
    };
    ASSERT_FALSE(imagePluginLoaded());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaintImageIO::detectFormat(c.bytes), c.format);
    }
    EXPECT_FALSE(imagePluginLoaded());

    // Qt names the same bytes, and whole files, alike; asking it does load the plug-ins.
    const PixelImage image = test::patternImage(8, 6);
    for (const paint::ImageFormat format : {paint::ImageFormat::jpeg, paint::ImageFormat::png}) {
        const auto bytes = PaintImageIO::encode(image, format, 0.9, std::nullopt);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(PaintImageIO::detectFormat(*bytes), format);
        EXPECT_EQ(qtFormatName(*bytes), format == paint::ImageFormat::jpeg ? "jpeg" : "png");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qtFormatName(c.bytes), c.format == paint::ImageFormat::jpeg ? "jpeg" : "png");
    }
    EXPECT_TRUE(imagePluginLoaded());
}

TEST(ImageFormatTest, JpegQualityIsClamped)
{
    struct Case {
        double quality;
        int qt;
    };
    const Case cases[] = {{1.7, 100}, {-0.2, 0},           {0.9, 90},       {0.0, 0},
                          {1.0, 100}, {std::nan(""), 100}, {INFINITY, 100}, {-INFINITY, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(PaintImageIO::qtQuality(c.quality), c.qt);
    }
}

}  // namespace
}  // namespace qv::image
