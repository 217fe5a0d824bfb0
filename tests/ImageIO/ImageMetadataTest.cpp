#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ImageFixtures.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::image {
namespace {

using test::xmpKeys;
using test::xmpPacket;

TEST(ImageMetadataTest, CleaningAPacket)
{
    struct Case {
        const char* name;
        const char* body;
        QStringList kept;
    };
    const Case cases[] = {
        {"only layout tags",
         "tiff:Orientation=\"6\" tiff:ImageWidth=\"10\" tiff:ImageLength=\"20\""
         " exif:PixelXDimension=\"10\" exif:PixelYDimension=\"20\" exif:ColorSpace=\"1\"",
         {}},
        {"author kept, orientation dropped",
         "tiff:Orientation=\"6\"><dc:creator><rdf:Seq><rdf:li>Ana</rdf:li></rdf:Seq></dc:creator",
         {"dc:creator"}},
        {"keywords kept",
         "tiff:Orientation=\"6\"><dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>boat</rdf:li></rdf:Bag></dc:subject",
         {"dc:subject"}},
        {"camera make stays and counts", "tiff:Make=\"Acme\" tiff:BitsPerSample=\"8\"", {"tiff:Make"}},
        {"every camera-raw setting goes",
         "crs:Exposure=\"1\" crs:WhatEver=\"x\" exif:FNumber=\"4/1\"",
         {"exif:FNumber"}},
        {"photoshop profile and mode go",
         "photoshop:ICCProfile=\"sRGB\" photoshop:ColorMode=\"3\""
         " photoshop:City=\"Recife\"",
         {"photoshop:City"}},
        {"iio tags alone are not worth keeping", "iio:Something=\"1\" tiff:Orientation=\"1\"", {}},
        {"iio tags stay beside a kept tag", "iio:Something=\"1\" xmp:Rating=\"3\"", {"iio:Something", "xmp:Rating"}},
        {"digests go", "tiff:NativeDigest=\"a\" exif:NativeDigest=\"b\" xmp:CreatorTool=\"Pen\"", {"xmp:CreatorTool"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto metadata = ImageMetadata::fromBlocks(xmpPacket(QString::fromUtf8(c.body)));
        if (c.kept.isEmpty()) {
            EXPECT_FALSE(metadata.has_value());
            continue;
        }
        ASSERT_TRUE(metadata.has_value());
        QStringList tops;
        for (const QString& key : xmpKeys(metadata->xmp))
            if (!tops.contains(key.section(u'[', 0, 0).section(u'/', 0, 0)))
                tops << key.section(u'[', 0, 0).section(u'/', 0, 0);
        EXPECT_EQ(tops, c.kept);
    }
    EXPECT_FALSE(ImageMetadata::fromBlocks({}));
    EXPECT_FALSE(ImageMetadata::fromBlocks("<not xmp"));
    EXPECT_FALSE(ImageMetadata::fromBlocks(xmpPacket({})));
}

TEST(ImageMetadataTest, Overrides)
{
    EXPECT_EQ(ImageMetadata::overrides(640, 480), (ImageMetadata::Overrides{1, 640, 480, false}));
}

// What a camera file's EXIF says about its old pixels goes; what it says about the picture stays.
TEST(ImageMetadataTest, ReadingFiles)
{
    const QByteArray jpeg = test::encoded(test::patternImage(40, 30), paint::ImageFormat::jpeg);
    const QByteArray layoutOnly = test::withMetadata(jpeg, {{"Exif.Image.Orientation", "6"},
                                                            {"Exif.Image.ImageWidth", "40"},
                                                            {"Exif.Image.ImageLength", "30"},
                                                            {"Exif.Photo.PixelXDimension", "40"},
                                                            {"Exif.Photo.PixelYDimension", "30"},
                                                            {"Exif.Photo.ColorSpace", "1"}});
    const auto none = PaintImageIO::decodeWithMetadata(layoutOnly);
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->metadata.has_value());
    EXPECT_FALSE(PaintImageIO::decodeWithMetadata(jpeg)->metadata.has_value());

    const QByteArray camera = test::withMetadata(
        jpeg, {{"Exif.Image.Orientation", "6"}, {"Exif.Image.Make", "Acme"}, {"Exif.Image.Artist", "Ana"}},
        xmpPacket(QStringLiteral("xmp:Rating=\"4\"")));
    const auto kept = PaintImageIO::decodeWithMetadata(camera);
    ASSERT_TRUE(kept.has_value());
    ASSERT_TRUE(kept->metadata.has_value());
    const QStringList keys = xmpKeys(kept->metadata->xmp);
    EXPECT_TRUE(keys.contains(QStringLiteral("tiff:Make"))) << keys.join(u' ').toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("xmp:Rating")));
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const QString& k) { return k.startsWith(u"dc:creator"); }));
    EXPECT_FALSE(keys.contains(QStringLiteral("tiff:Orientation")));
    // Decoding without metadata does not read it.
    EXPECT_TRUE(PaintImageIO::decode(camera).has_value());
}

// A save carries the kept tags, says it is upright, states its own size and embeds no thumbnail; formats that
// carry no metadata here are written without it.
TEST(ImageMetadataTest, WrittenBackOnSave)
{
    const auto metadata = ImageMetadata::fromBlocks(
        xmpPacket(QStringLiteral("><dc:creator><rdf:Seq><rdf:li>Ana</rdf:li></rdf:Seq></dc:creator")));
    ASSERT_TRUE(metadata.has_value());
    const PixelImage image = test::patternImage(12, 9);
    for (paint::ImageFormat format : allCases<paint::ImageFormat>()) {
        if (!ImageFormatSupport::canWrite(format))
            continue;
        SCOPED_TRACE(rawString(format).toStdString());
        const auto bytes = PaintImageIO::encode(image, format, 0.9, metadata);
        ASSERT_TRUE(bytes.has_value());
        const auto back = PaintImageIO::decodeWithMetadata(*bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->image.width(), 12);
        if (format == paint::ImageFormat::bmp) {
            EXPECT_FALSE(back->metadata.has_value());
            continue;
        }
        ASSERT_TRUE(back->metadata.has_value());
        EXPECT_TRUE(xmpKeys(back->metadata->xmp).join(u' ').contains(u"dc:creator"));
        if (format != paint::ImageFormat::heic) {
            const QStringList exif = test::exifLines(*bytes);
            EXPECT_TRUE(exif.contains(QStringLiteral("Exif.Image.Orientation=1"))) << exif.join(u' ').toStdString();
            EXPECT_TRUE(exif.contains(QStringLiteral("Exif.Photo.PixelXDimension=12")));
            EXPECT_TRUE(exif.contains(QStringLiteral("Exif.Photo.PixelYDimension=9")));
            EXPECT_FALSE(exif.join(u' ').contains(u"Thumbnail"));
        }
    }
    // A packet that cannot be read back is dropped with the overrides; the image is still written.
    const auto plain = PaintImageIO::encode(image, paint::ImageFormat::jpeg, 0.9, ImageMetadata{"<garbage"});
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, test::encoded(image, paint::ImageFormat::jpeg));
}

}  // namespace
}  // namespace qv::image
