// Stored pixels read and written without conversion, a file's orientation, and the metadata a turned picture
// keeps.
#include <functional>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/StoredImageIO.h"
#include "ImageIO/UprightMetadata.h"

using namespace qv::image;
using qv::paint::ImageFormat;

namespace {

QByteArray qtEncoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 30, y * 40, 90));
    return image;
}

const Exiv2::byte* raw(const QByteArray& bytes)
{
    return reinterpret_cast<const Exiv2::byte*>(bytes.constData());
}

// Writes metadata into an encoded file the way a camera or a photo manager would.
QByteArray withMetadata(const QByteArray& encoded, const std::function<void(Exiv2::Image&)>& fill)
{
    ImageMetadata::initialiseExiv2();
    auto image = Exiv2::ImageFactory::open(raw(encoded), long(encoded.size()));
    image->readMetadata();
    fill(*image);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray out(qsizetype(io.size()), Qt::Uninitialized);
    io.read(reinterpret_cast<Exiv2::byte*>(out.data()), long(out.size()));
    io.close();
    return out;
}

struct Read {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    std::string comment;
    bool has(const char* key) const
    {
        const std::string k(key);
        if (k.starts_with("Exif."))
            return exif.findKey(Exiv2::ExifKey(k)) != exif.end();
        if (k.starts_with("Xmp."))
            return xmp.findKey(Exiv2::XmpKey(k)) != xmp.end();
        return iptc.findKey(Exiv2::IptcKey(k)) != iptc.end();
    }
};

Read readBack(const QByteArray& encoded)
{
    auto image = Exiv2::ImageFactory::open(raw(encoded), long(encoded.size()));
    image->readMetadata();
    return {image->exifData(), image->xmpData(), image->iptcData(), image->comment()};
}

TEST(StoredImageIOTest, OrientationOfAFile)
{
    const QByteArray jpeg = qtEncoded(picture(8, 4), "jpeg");
    EXPECT_EQ(ImageMetadata::orientation(jpeg, ImageFormat::jpeg), 1);
    for (const int value : {1, 2, 5, 6, 8, 0, 9, 300}) {
        const QByteArray tagged =
            withMetadata(jpeg, [&](Exiv2::Image& i) { i.exifData()["Exif.Image.Orientation"] = uint16_t(value); });
        EXPECT_EQ(ImageMetadata::orientation(tagged, ImageFormat::jpeg), value >= 1 && value <= 8 ? value : 1) << value;
    }
    EXPECT_EQ(ImageMetadata::orientation(qtEncoded(picture(2, 2), "bmp"), ImageFormat::bmp), 1);
    EXPECT_EQ(ImageMetadata::orientation("not an image", ImageFormat::png), 1);
}

TEST(StoredImageIOTest, StoredPixelsAreReadAsStored)
{
    // A JPEG that says it needs a quarter turn is read as stored, not turned.
    const QByteArray jpeg = withMetadata(qtEncoded(picture(8, 4), "jpeg"),
                                         [](Exiv2::Image& i) { i.exifData()["Exif.Image.Orientation"] = uint16_t(6); });
    const auto stored = StoredImageIO::read(jpeg, ImageFormat::jpeg);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), QSize(8, 4));

    // Sixteen bits a channel and the text chunks stay; the chunks that hold metadata are UprightMetadata's.
    QImage deep(3, 2, QImage::Format_RGBA64);
    deep.fill(QColor::fromRgba64(1234, 40000, 65535, 65535));
    deep.setText(QStringLiteral("Title"), QStringLiteral("graph"));
    const QByteArray png =
        withMetadata(qtEncoded(deep, "png"), [](Exiv2::Image& i) { i.xmpData()["Xmp.dc.title"] = "graph"; });
    const auto storedPng = StoredImageIO::read(png, ImageFormat::png);
    ASSERT_TRUE(storedPng);
    EXPECT_EQ(storedPng->depth(), 64);
    EXPECT_EQ(storedPng->pixelColor(2, 1).rgba64(), QRgba64::fromRgba64(1234, 40000, 65535, 65535));
    EXPECT_EQ(storedPng->text(QStringLiteral("Title")), QStringLiteral("graph"));
    EXPECT_TRUE(storedPng->text(QStringLiteral("XML:com.adobe.xmp")).isEmpty());

    const auto again = StoredImageIO::encode(*storedPng, ImageFormat::png, nullptr);
    ASSERT_TRUE(again);
    const auto reread = StoredImageIO::read(*again, ImageFormat::png);
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, *storedPng);
    EXPECT_EQ(reread->text(QStringLiteral("Title")), QStringLiteral("graph"));

    // Damaged or refused input is an error, never a picture with filler.
    EXPECT_FALSE(StoredImageIO::read(jpeg.left(jpeg.size() / 2), ImageFormat::jpeg));
    EXPECT_FALSE(StoredImageIO::read(test::jpegWithScanCut(qtEncoded(picture(64, 48), "jpeg")), ImageFormat::jpeg));
    EXPECT_FALSE(StoredImageIO::read(test::pngHeader(100000, 100000), ImageFormat::png));
    if (!ImageFormatSupport::canWrite(ImageFormat::gif)) {
        EXPECT_EQ(StoredImageIO::encode(picture(2, 2), ImageFormat::gif, nullptr).error(),
                  ImageIOError::writeUnsupported());
    }
}

TEST(StoredImageIOTest, UprightMetadataDropsExactlyOrientationAndSize)
{
    const auto fill = [](Exiv2::Image& i) {
        i.exifData()["Exif.Image.Orientation"] = uint16_t(6);
        i.exifData()["Exif.Image.Artist"] = "Ann";
        i.exifData()["Exif.Photo.PixelXDimension"] = uint32_t(8);
        i.exifData()["Exif.Photo.PixelYDimension"] = uint32_t(4);
        i.exifData()["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
        i.xmpData()["Xmp.tiff.Orientation"] = "6";
        i.xmpData()["Xmp.tiff.ImageWidth"] = "8";
        i.xmpData()["Xmp.tiff.ImageLength"] = "4";
        i.xmpData()["Xmp.exif.PixelXDimension"] = "8";
        i.xmpData()["Xmp.exif.PixelYDimension"] = "4";
        i.xmpData()["Xmp.dc.subject"] = "beach";
        i.xmpData()["Xmp.xmp.Rating"] = "4";
        if (i.mimeType() == "image/jpeg") {
            i.iptcData()["Iptc.Application2.Keywords"] = "sea";
            i.setComment("a note");
        }
    };
    const char* kept[] = {"Exif.Image.Artist", "Exif.Photo.DateTimeOriginal", "Xmp.dc.subject", "Xmp.xmp.Rating"};
    const char* dropped[] = {"Exif.Image.Orientation",   "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension",
                             "Xmp.tiff.Orientation",     "Xmp.tiff.ImageWidth",        "Xmp.tiff.ImageLength",
                             "Xmp.exif.PixelXDimension", "Xmp.exif.PixelYDimension"};
    for (const auto& [format, name] : {std::pair{ImageFormat::jpeg, "jpeg"}, std::pair{ImageFormat::png, "png"},
                                       std::pair{ImageFormat::tiff, "tiff"}}) {
        SCOPED_TRACE(name);
        const QByteArray source = withMetadata(qtEncoded(picture(8, 4), name), fill);
        const auto metadata = UprightMetadata::read(source, format);
        ASSERT_TRUE(metadata);
        // Written into a picture of another size: the new file describes itself.
        const auto written = metadata->embeddedIn(qtEncoded(picture(4, 8), name), format);
        ASSERT_TRUE(written);
        const Read back = readBack(*written);
        for (const char* key : kept)
            EXPECT_TRUE(back.has(key)) << key;
        for (const char* key : dropped) {
            // A TIFF states its own orientation, upright.
            if (format == ImageFormat::tiff && std::string_view(key) == "Exif.Image.Orientation") {
                const auto found = back.exif.findKey(Exiv2::ExifKey(key));
                EXPECT_TRUE(found == back.exif.end() || found->toLong() == 1);
                continue;
            }
            EXPECT_FALSE(back.has(key)) << key;
        }
        if (format == ImageFormat::jpeg) {
            EXPECT_TRUE(back.has("Iptc.Application2.Keywords"));
            EXPECT_EQ(back.comment, "a note");
        }
        QBuffer buffer;
        buffer.setData(*written);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        const QImage decoded = reader.read();
        EXPECT_EQ(decoded.size(), QSize(4, 8));
        if (format != ImageFormat::jpeg) {
            EXPECT_EQ(decoded.pixel(3, 7), picture(4, 8).pixel(3, 7));
        }
    }
    EXPECT_FALSE(UprightMetadata::read(qtEncoded(picture(2, 2), "png"), ImageFormat::png));
    EXPECT_FALSE(UprightMetadata::read("garbage", ImageFormat::jpeg));
}

}  // namespace
