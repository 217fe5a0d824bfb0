#include <cmath>

#include <QImageWriter>

#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "PaintImageFormats/ImageFormatSupport.h"
#include "PaintImageIO/PaintImageIO.h"

namespace qv::paint {
namespace {

TEST(ImageFormatTest, RawValuesExtensionsAndTypes)
{
    struct Case {
        ImageFormat format;
        const char* raw;
        const char* extension;
        const char* mime;
    };
    const Case cases[] = {
        {ImageFormat::png, "png", "png", "image/png"}, {ImageFormat::jpeg, "jpeg", "jpg", "image/jpeg"},
        {ImageFormat::bmp, "bmp", "bmp", "image/bmp"}, {ImageFormat::tiff, "tiff", "tif", "image/tiff"},
        {ImageFormat::gif, "gif", "gif", "image/gif"}, {ImageFormat::heic, "heic", "heic", "image/heic"},
    };
    ASSERT_EQ(allCases<ImageFormat>().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(allCases<ImageFormat>()[i], c.format);
        EXPECT_EQ(rawString(c.format), QLatin1StringView(c.raw));
        EXPECT_EQ(enumFromString<ImageFormat>(QString::fromLatin1(c.raw)), c.format);
        EXPECT_EQ(ImageFormatSupport::fileExtension(c.format), QLatin1StringView(c.extension));
        EXPECT_EQ(ImageFormatSupport::contentType(c.format), QLatin1StringView(c.mime));
        EXPECT_EQ(ImageFormatSupport::fromContentType(QLatin1StringView(c.mime)), c.format);
    }
    EXPECT_EQ(enumFromString<ImageFormat>(u"jpg"), std::nullopt);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("image/heif")), ImageFormat::heic);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("image/avif")), std::nullopt);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("text/plain")), std::nullopt);
    EXPECT_EQ(ImageFormatSupport::fromContentType(QStringLiteral("no/such-type")), std::nullopt);
}

TEST(ImageFormatTest, ExtensionsAndPaths)
{
    struct Case {
        const char* text;
        std::optional<ImageFormat> format;
    };
    const Case extensions[] = {
        {"png", ImageFormat::png},   {"PNG", ImageFormat::png},   {"jpg", ImageFormat::jpeg},
        {"JPE", ImageFormat::jpeg},  {"Jpeg", ImageFormat::jpeg}, {"dib", ImageFormat::bmp},
        {"tif", ImageFormat::tiff},  {"TIFF", ImageFormat::tiff}, {"gif", ImageFormat::gif},
        {"heif", ImageFormat::heic}, {"HEIC", ImageFormat::heic}, {"webp", std::nullopt},
        {"", std::nullopt},          {"jp", std::nullopt},
    };
    for (const auto& c : extensions) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(imageFormatForExtension(QString::fromLatin1(c.text)), c.format);
    }
    const Case paths[] = {
        {"/a/b/photo.JPE", ImageFormat::jpeg}, {"/a/b.png/photo", std::nullopt},  {"/a/.png", std::nullopt},
        {"scan.tiff", ImageFormat::tiff},      {"archive.png.zip", std::nullopt},
    };
    for (const auto& c : paths) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImageFormatSupport::fromPath(QString::fromLatin1(c.text)), c.format);
    }
}

TEST(ImageFormatTest, FileNameFitsTheFormat)
{
    struct Case {
        ImageFormat format;
        const char* name;
        const char* fitted;
    };
    const Case cases[] = {
        {ImageFormat::jpeg, "photo.jpeg", "photo.jpeg"}, {ImageFormat::jpeg, "photo.png", "photo.jpg"},
        {ImageFormat::jpeg, "scan.TIFF", "scan.jpg"},    {ImageFormat::tiff, "scan.tif", "scan.tif"},
        {ImageFormat::png, "Untitled", "Untitled.png"},  {ImageFormat::png, "notes.txt", "notes.txt.png"},
        {ImageFormat::heic, "a.b.gif", "a.b.heic"},      {ImageFormat::png, "", ""},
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
    for (ImageFormat format : allCases<ImageFormat>()) {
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
}  // namespace qv::paint
