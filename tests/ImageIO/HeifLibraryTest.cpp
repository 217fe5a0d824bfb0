#include <QtEndian>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "ImageFixtures.h"
#include "ImageIO/HeifCodec.h"
#include "ImageIO/HeifLibrary.h"
#include "ImageIO/PixelConversion.h"

namespace qv::image {
namespace {

using test::patternImage;

// A file-type box naming `brand` as the main brand and `compatible` after it, followed by an empty media box.
QByteArray fileTypeBox(const char* brand, std::initializer_list<const char*> compatible)
{
    QByteArray box(4, '\0');
    box += "ftyp";
    box += brand;
    box += QByteArray(4, '\0');  // minor version
    for (const char* other : compatible)
        box += other;
    qToBigEndian(quint32(box.size()), box.data());
    return box + QByteArray::fromHex("00000008") + "mdat";
}

// A small HEIC from libheif's own encoder; empty when this system has none.
QByteArray smallHeic(const heif::Functions* functions)
{
    if (!heif::canEncode(functions))
        return {};
    const PixelImage image = patternImage(16, 8);
    std::vector<std::uint8_t> pixels(image.bytes().begin(), image.bytes().end());
    pixelconversion::premultiply(pixels);
    const auto heic = heif::encode(functions, pixels.data(), image.width(), image.height(), {}, {});
    return heic ? *heic : QByteArray();
}

TEST(HeifLibraryTest, AMissingLibraryOrFunctionIsNoLibraryAndOneWarningSaysWhy)
{
    struct Case {
        const char* soname;
        QString reason;
    };
    const Case cases[] = {
        {"libquorvelle-no-heif.so.1", QStringLiteral("libquorvelle-no-heif.so.1: cannot open shared object file")},
        // there, but holding none of libheif's functions: each missing one is named
        {"libz.so.1", QStringLiteral("libz.so.1 lacks heif_check_filetype, heif_get_file_mime_type")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        qv::test::LogCapture capture;
        EXPECT_EQ(heif::load(c.soname), nullptr);
        const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.imageio"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.front().startsWith(QStringLiteral("HEIF images cannot be read or written: ") + c.reason))
            << lines.front().toStdString();
    }
    qv::test::LogCapture capture;
    EXPECT_NE(heif::load(heif::systemSoname), nullptr);
    EXPECT_NE(heif::systemFunctions(), nullptr);
    EXPECT_TRUE(capture.messages().isEmpty());
}

TEST(HeifLibraryTest, WithoutLibheifTheFileIsStillNamedButNothingDecodesOrEncodes)
{
    const auto functions = heif::load(heif::systemSoname);
    ASSERT_NE(functions, nullptr);
    const QByteArray heic = smallHeic(functions.get());
    if (heic.isEmpty())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    // The same file through libheif reads whole: what fails below fails for the library's absence alone.
    ASSERT_TRUE(heif::header(functions.get(), heic).has_value());
    ASSERT_TRUE(heif::decode(functions.get(), heic).has_value());

    EXPECT_EQ(heif::mimeType(nullptr, heic), QByteArray("image/heic"));
    const auto header = heif::header(nullptr, heic);
    ASSERT_FALSE(header.has_value());
    EXPECT_EQ(header.error(), ImageIOError::unsupportedFormat());
    const auto decoded = heif::decode(nullptr, heic);
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), ImageIOError::unsupportedFormat());
    EXPECT_EQ(heif::thumbnail(nullptr, heic, 1'000'000), std::nullopt);
    const HeifCodec::MetadataBlocks blocks = heif::metadataBlocks(nullptr, heic);
    EXPECT_TRUE(blocks.xmp.isEmpty() && blocks.exif.isEmpty());
    EXPECT_EQ(heif::imageCount(nullptr, heic), 0);

    EXPECT_FALSE(heif::canEncode(nullptr));
    const std::vector<std::uint8_t> pixels(16 * 8 * 4, 0xff);
    const auto encoded = heif::encode(nullptr, pixels.data(), 16, 8, {}, {});
    ASSERT_FALSE(encoded.has_value());
    EXPECT_EQ(encoded.error(), ImageIOError::unsupportedFormat());
}

// Without libheif the file-type box is read here; its answers are libheif's, and a file that is no HEIF never
// needs the library at all.
TEST(HeifLibraryTest, WithoutLibheifTheFileTypeBoxIsNamedAsLibheifNamesIt)
{
    const auto functions = heif::load(heif::systemSoname);
    ASSERT_NE(functions, nullptr);
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray mime;
    };
    const Case cases[] = {
        {"heic", fileTypeBox("heic", {"mif1", "heic"}), "image/heic"},
        {"heix", fileTypeBox("heix", {"mif1"}), "image/heic"},
        {"heim", fileTypeBox("heim", {}), "image/heic"},
        {"heis", fileTypeBox("heis", {}), "image/heic"},
        {"mif1", fileTypeBox("mif1", {"heic"}), "image/heif"},
        {"hevc", fileTypeBox("hevc", {"msf1"}), "image/heic-sequence"},
        {"hevx", fileTypeBox("hevx", {}), "image/heic-sequence"},
        {"msf1", fileTypeBox("msf1", {}), "image/heif-sequence"},
        {"avif", fileTypeBox("avif", {"mif1"}), "image/avif"},
        {"avis", fileTypeBox("avis", {}), "image/avif-sequence"},
        {"another brand with HEIF compatibility", fileTypeBox("isom", {"mif1"}), ""},
        {"a movie", fileTypeBox("mp42", {"isom"}), ""},
        {"JPEG in a box", fileTypeBox("jpeg", {}), ""},
        {"PNG in a box", fileTypeBox("png ", {}), ""},
        {"the box cut before its brand", fileTypeBox("heic", {}).left(11), ""},
        {"PNG", test::encoded(patternImage(4, 4), paint::ImageFormat::png), ""},
        {"JPEG", test::encoded(patternImage(4, 4), paint::ImageFormat::jpeg), ""},
        {"a box of another type first", QByteArray::fromHex("0000000c") + "free" + "heic" + fileTypeBox("heic", {}),
         ""},
        {"nothing", QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(heif::mimeType(functions.get(), c.bytes), c.mime);
        EXPECT_EQ(heif::mimeType(nullptr, c.bytes), c.mime);
        EXPECT_EQ(HeifCodec::mimeType(c.bytes), c.mime);
    }
}

}  // namespace
}  // namespace qv::image
