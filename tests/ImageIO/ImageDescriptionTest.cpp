#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include "ImageIO/ImageDescription.h"
#include "ImageIO/PaintImageIO.h"
#include "QvTestPaths.h"

using qv::image::ImageDescription;

namespace {

QByteArray describedBigEndian(quint32 value)
{
    QByteArray b(4, '\0');
    qToBigEndian(value, b.data());
    return b;
}

// A profile of one 'desc' tag holding `tag`, with the tag count and the tag's offset and size given.
QByteArray describedProfile(const QByteArray& tag, quint32 count = 1, std::optional<quint32> offset = {},
                            std::optional<quint32> size = {})
{
    QByteArray header(128, '\0');
    header.replace(36, 4, "acsp");
    const QByteArray table = describedBigEndian(count) + "desc" + describedBigEndian(offset.value_or(128 + 16))
                             + describedBigEndian(size.value_or(quint32(tag.size())));
    return header + table + tag;
}

QByteArray describedAsciiTag(const QByteArray& text, quint32 length)
{
    return QByteArray("desc") + QByteArray(4, '\0') + describedBigEndian(length) + text + QByteArray(80, '\0');
}

QByteArray describedUnicodeTag(const QString& text)
{
    QByteArray utf16;
    for (QChar c : text)
        utf16 += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
    return QByteArray("mluc") + QByteArray(4, '\0') + describedBigEndian(1) + describedBigEndian(12) + "enUS"
           + describedBigEndian(quint32(utf16.size())) + describedBigEndian(28) + utf16;
}

QByteArray describedFixture(const char* name)
{
    QFile file(qv::test::sourcePath(u"tests/ExplorerApp/data/metadata/") + QLatin1StringView(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(ImageDescriptionTest, ProfileNamesAreReadWithinTheirBounds)
{
    const struct {
        const char* what;
        QByteArray profile;
        std::optional<QString> name;
    } rows[] = {
        {"an ASCII description", describedProfile(describedAsciiTag("sRGB built-in", 14)), u"sRGB built-in"_qs},
        {"a Unicode description", describedProfile(describedUnicodeTag(u"Écran côté"_qs)), u"Écran côté"_qs},
        {"a length past the end", describedProfile(describedAsciiTag("sRGB", 0xfffffff0)), std::nullopt},
        {"an offset past the end", describedProfile(describedAsciiTag("sRGB", 5), 1, 0x7ffffff0), std::nullopt},
        {"a size past the end", describedProfile(describedAsciiTag("sRGB", 5), 1, {}, 0xfffffff0), std::nullopt},
        {"a count past the end", describedProfile(describedAsciiTag("sRGB", 5), 0xffffffff), std::nullopt},
        {"a blank description", describedProfile(describedAsciiTag("   ", 4)), std::nullopt},
        {"no profile", QByteArray(200, 'x'), std::nullopt},
        {"cut header", describedProfile(describedAsciiTag("sRGB", 5)).left(100), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ImageDescription::iccDescription(row.profile), row.name);
    }
}

TEST(ImageDescriptionTest, CameraDateProfileModelAndDepthFromHeaders)
{
    const QByteArray jpeg = describedFixture("turned.jpg");
    ASSERT_FALSE(jpeg.isEmpty());
    const ImageDescription camera = ImageDescription::read(jpeg, qv::paint::ImageFormat::jpeg);
    EXPECT_EQ(camera.make, u"Quorvelle Cam"_qs);
    EXPECT_EQ(camera.model, u"QC-1"_qs);
    EXPECT_EQ(camera.dateTimeOriginal, u"2021:07:04 18:30:00"_qs);
    EXPECT_EQ(camera.bitsPerSample, 8);
    EXPECT_EQ(camera.colourModel, u"RGB"_qs);

    const ImageDescription profiled =
        ImageDescription::read(describedFixture("profiled.png"), qv::paint::ImageFormat::png);
    EXPECT_EQ(profiled.profileName, u"Quorvelle Test RGB"_qs);
    EXPECT_EQ(profiled.bitsPerSample, 8);

    // Cut and damaged bytes give what could be read, never an exception.
    const ImageDescription cut = ImageDescription::read(jpeg.left(40), qv::paint::ImageFormat::jpeg);
    EXPECT_FALSE(cut.make);
    const ImageDescription junk = ImageDescription::read(describedFixture("corrupt.png"), qv::paint::ImageFormat::png);
    EXPECT_FALSE(junk.profileName);
    EXPECT_EQ(ImageDescription::read({}, qv::paint::ImageFormat::png), ImageDescription{});
}
