// The metadata's exiv2 side as the plugin it lives in: a plugin that is missing, lacks its entry point or is of
// another build is refused with its reason logged, and without one every metadata call takes its failure path while
// the pixels still decode.
#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ImageFixtures.h"
#include "ImageIO/Exiv2PluginLoading.h"
#include "ImageIO/ImageDescription.h"
#include "ImageIO/ImageMetadata.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/UprightMetadata.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::image {
namespace {

using paint::ImageFormat;

// An 8 by 4 JPEG turned a quarter, with a camera and a title.
QByteArray describedJpeg()
{
    return test::withMetadata(test::encoded(test::patternImage(8, 4), ImageFormat::jpeg),
                              {{"Exif.Image.Orientation", "6"}, {"Exif.Image.Make", "Quorvelle Cam"}},
                              test::xmpPacket(QStringLiteral("><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
                                                             "Praia</rdf:li></rdf:Alt></dc:title")));
}

TEST(Exiv2PluginTest, TheBuildsPluginIsFoundAndOfThisBuild)
{
    const Exiv2PluginFunctions* functions = detail::loadExiv2Plugin(exiv2PluginFileName);
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->version, exiv2PluginVersion);

    const QByteArray jpeg = describedJpeg();
    EXPECT_EQ(ImageMetadata::orientation(jpeg, ImageFormat::jpeg), 6);
    EXPECT_EQ(ImageDescription::read(jpeg, ImageFormat::jpeg).make, u"Quorvelle Cam"_qs);
    EXPECT_TRUE(ImageMetadata::read(jpeg, ImageFormat::jpeg));
}

TEST(Exiv2PluginTest, AnUnusablePluginIsRefusedWithItsReasonLogged)
{
    const QByteArray otherBuild = FileNameCodec::encode(QV_OTHER_BUILD_EXIV2_PLUGIN);
    struct Case {
        const char* what;
        QByteArray fileName;
        QString reason;
    };
    const Case cases[] = {
        {"missing", "libquorvelle-no-such-exiv2.so", QStringLiteral("libquorvelle-no-such-exiv2.so")},
        {"without the entry point", "libz.so.1", QStringLiteral("no function qv_exiv2_plugin_functions")},
        {"of another build", otherBuild,
         QStringLiteral("version %1, %2 expected").arg(exiv2PluginVersion + 1).arg(exiv2PluginVersion)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::test::LogCapture capture;
        EXPECT_EQ(detail::loadExiv2Plugin(c.fileName.constData()), nullptr);
        const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.imageio"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.front().contains(c.reason)) << lines.front().toStdString();
    }
}

// Nothing is read, nothing is embedded and nothing is reported as done; the pixels and the header's facts stay.
TEST(Exiv2PluginTest, WithoutThePluginMetadataFailsAndPixelsStillDecode)
{
    const QByteArray jpeg = describedJpeg();
    const QByteArray png = test::encoded(test::patternImage(8, 4), ImageFormat::png);
    const auto kept = ImageMetadata::fromBlocks(test::xmpPacket(QStringLiteral("xmp:Rating=\"4\"")));
    const auto upright = UprightMetadata::read(jpeg, ImageFormat::jpeg);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(upright);

    const detail::ScopedExiv2Plugin none(nullptr);
    EXPECT_FALSE(ImageMetadata::read(jpeg, ImageFormat::jpeg));
    EXPECT_FALSE(ImageMetadata::fromBlocks(kept->xmp));
    EXPECT_EQ(ImageMetadata::orientation(jpeg, ImageFormat::jpeg), 1);
    EXPECT_FALSE(ImageMetadata::isReadablePacket(kept->xmp));
    EXPECT_FALSE(ImageMetadata::embedded(png, ImageFormat::png, *kept, ImageMetadata::overrides(8, 4)));
    EXPECT_TRUE(ImageMetadata::exifBlock(ImageMetadata::overrides(8, 4)).isEmpty());
    EXPECT_FALSE(UprightMetadata::read(jpeg, ImageFormat::jpeg));
    EXPECT_FALSE(upright->embeddedIn(png, ImageFormat::png));

    const ImageDescription description = ImageDescription::read(jpeg, ImageFormat::jpeg);
    EXPECT_FALSE(description.make);
    EXPECT_EQ(description.colourModel, u"RGB"_qs);
    EXPECT_EQ(description.bitsPerSample, 8);

    const auto decoded = PaintImageIO::decodeWithMetadata(jpeg);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->image.width() * decoded->image.height(), 32);
    EXPECT_FALSE(decoded->metadata);
}

}  // namespace
}  // namespace qv::image
