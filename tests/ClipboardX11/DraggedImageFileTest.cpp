#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../ImageIO/ImageFixtures.h"
#include "ClipboardX11/DraggedImageFile.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::clipboard {
namespace {

using image::PaintImageIO;
using image::PixelImage;
using paint::ImageFormat;

/// Straight RGBA bytes of the decoded data.
std::vector<std::uint8_t> pixelsOf(const QByteArray& data)
{
    const auto decoded = PaintImageIO::decode(data);
    return decoded ? decoded->bytes().toVector() : std::vector<std::uint8_t>{};
}

TEST(DraggedImageFileTest, EncodesIntoTheChosenFormat)
{
    const PixelImage pattern = image::test::patternImage(24, 16);
    const QByteArray png = image::test::encoded(pattern, ImageFormat::png);
    const QByteArray jpeg = image::test::encoded(pattern, ImageFormat::jpeg);
    const QByteArray tiff = image::test::encoded(pattern, ImageFormat::tiff);
    struct Case {
        const char* name;
        QByteArray data;
        DragImageFormat format;
        bool unchanged;
        std::optional<ImageFormat> result;
    };
    const std::vector<Case> cases{
        {"PNG as PNG", png, DragImageFormat::png, true, ImageFormat::png},
        {"JPEG as JPEG", jpeg, DragImageFormat::jpeg, true, ImageFormat::jpeg},
        {"TIFF as PNG", tiff, DragImageFormat::png, false, ImageFormat::png},
        {"PNG as JPEG", png, DragImageFormat::jpeg, false, ImageFormat::jpeg},
        {"undecodable as PNG", QByteArray("not an image at all"), DragImageFormat::png, false, std::nullopt},
        {"undecodable with the PNG signature", QByteArray("\x89PNG\r\n\x1a\nrest", 12), DragImageFormat::png, true,
         std::nullopt},
        {"undecodable with the JPEG signature", QByteArray("\xFF\xD8\xFFrest", 7), DragImageFormat::jpeg, true,
         std::nullopt},
        {"a PNG signature is no JPEG", QByteArray("\x89PNG\r\n\x1a\nrest", 12), DragImageFormat::jpeg, false,
         std::nullopt},
        {"seven bytes of the PNG signature", QByteArray("\x89PNG\r\n\x1a", 7), DragImageFormat::png, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = DraggedImageFile::encode(c.data, c.format);
        if (c.unchanged) {
            ASSERT_TRUE(out);
            EXPECT_EQ(*out, c.data) << "byte for byte";
            continue;
        }
        ASSERT_EQ(out.has_value(), c.result.has_value());
        if (!out)
            continue;
        EXPECT_EQ(PaintImageIO::detectFormat(*out).value_or(ImageFormat::gif), *c.result);
    }
    EXPECT_EQ(pixelsOf(*DraggedImageFile::encode(tiff, DragImageFormat::png)), pattern.bytes())
        << "TIFF re-encoded as PNG keeps its pixels";
}

TEST(DraggedImageFileTest, TransparencyBecomesWhiteInJpeg)
{
    const QByteArray tiff = image::test::encoded(image::test::solidImage(16, 16, 200, 30, 30, 0), ImageFormat::tiff);
    const auto jpeg = DraggedImageFile::encode(tiff, DragImageFormat::jpeg);
    ASSERT_TRUE(jpeg);
    const std::vector<std::uint8_t> pixels = pixelsOf(*jpeg);
    ASSERT_EQ(pixels.size(), size_t(16 * 16 * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_GE(pixels[i], 250);
        EXPECT_GE(pixels[i + 1], 250);
        EXPECT_GE(pixels[i + 2], 250);
        EXPECT_EQ(pixels[i + 3], 255);
    }
}

TEST(DraggedImageFileTest, FreeNamesCountFromTwoAndNeverFollowALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString proposed = dir.filePath(QStringLiteral("Image.png"));
    EXPECT_EQ(DraggedImageFile::freeDestination(proposed), proposed);
    struct Step {
        const char* make;
        const char* expected;
    };
    const std::vector<Step> steps{
        {"Image.png", "Image (2).png"},
        {"Image (2).png", "Image (3).png"},
        {"Image (3).png", "Image (4).png"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.make);
        QFile file(dir.filePath(QString::fromUtf8(s.make)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_EQ(DraggedImageFile::freeDestination(proposed), dir.filePath(QString::fromUtf8(s.expected)));
    }
    // A link at the candidate, dangling or not, takes the name as a file would.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("Image (4).png"))));
    EXPECT_EQ(DraggedImageFile::freeDestination(proposed), dir.filePath(QStringLiteral("Image (5).png")));
    EXPECT_EQ(DraggedImageFile::freeDestination(dir.filePath(QStringLiteral("Other.jpg"))),
              dir.filePath(QStringLiteral("Other.jpg")));
}

}  // namespace
}  // namespace qv::clipboard
