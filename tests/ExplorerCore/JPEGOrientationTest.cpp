#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "ExplorerCore/JPEGOrientation.h"
#include "OrientationFixtures.h"

namespace qv::explorer {
namespace {

using test::exifPayload;
using test::IfdEntry;
using test::jfifSegment;
using test::jpegFile;
using test::jpegSegment;

QByteArray exifSegment(bool bigEndian, const std::vector<IfdEntry>& entries, std::uint32_t nextLink = 0,
                       const QByteArray& tail = {})
{
    return jpegSegment(0xE1, exifPayload(bigEndian, entries, nextLink, tail));
}

QByteArray minimalExif(int orientation)
{
    return jpegSegment(0xE1, exifPayload(true, {{0x0112, 3, 1, std::uint32_t(orientation)}}));
}

QImageIOHandler::Transformations transformationOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    return reader.transformation();
}

const QByteArray dqt = jpegSegment(0xDB, QByteArray(65, '\x01'));
const QByteArray xmp = jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 34));

// The byte-exact results: each case names the input and the output it must give.
TEST(JPEGOrientationTest, RewritesGiveTheExactBytes)
{
    const QByteArray sosOnly = QByteArray("\xFF\xD8", 2) + jpegSegment(0xDA, QByteArray(6, '\0')) + "\xFF\xD9";
    struct Case {
        const char* name;
        QByteArray input;
        std::uint16_t orientation;
        QByteArray expected;
    };
    const std::vector<Case> cases{
        {"big-endian tag overwritten in place", jpegFile({jfifSegment(), exifSegment(true, {{0x0112, 3, 1, 6}})}), 3,
         jpegFile({jfifSegment(), exifSegment(true, {{0x0112, 3, 1, 3}})})},
        {"little-endian tag written low byte first", jpegFile({exifSegment(false, {{0x0112, 3, 1, 6}})}), 3,
         jpegFile({exifSegment(false, {{0x0112, 3, 1, 3}})})},
        {"JFIF only: the new segment follows APP0", jpegFile({jfifSegment(), dqt}), 6,
         jpegFile({jfifSegment(), minimalExif(6), dqt})},
        {"no APP segment: the new segment goes before the first", jpegFile({dqt}), 8, jpegFile({minimalExif(8), dqt})},
        {"start of scan right after SOI", sosOnly, 3, QByteArray("\xFF\xD8", 2) + minimalExif(3) + sosOnly.mid(2)},
        {"XMP before Exif is passed over", jpegFile({jfifSegment(), xmp, exifSegment(true, {{0x0112, 3, 1, 1}})}), 5,
         jpegFile({jfifSegment(), xmp, exifSegment(true, {{0x0112, 3, 1, 5}})})},
        {"fill bytes and restart markers are skipped",
         QByteArray("\xFF\xD8\xFF\xD0\xFF", 5) + exifSegment(true, {{0x0112, 3, 1, 1}}) + QByteArray("\xFF\xFF", 2)
             + dqt + jpegSegment(0xDA, QByteArray(6, '\0')),
         2,
         QByteArray("\xFF\xD8\xFF\xD0\xFF", 5) + exifSegment(true, {{0x0112, 3, 1, 2}}) + QByteArray("\xFF\xFF", 2)
             + dqt + jpegSegment(0xDA, QByteArray(6, '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = JPEGOrientation::write(c.input, c.orientation);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->toHex(' '), c.expected.toHex(' '));
    }
}

TEST(JPEGOrientationTest, AnOverwriteChangesOnlyTheTwoValueBytes)
{
    const QByteArray input = jpegFile({exifSegment(true, {{0x010F, 2, 4, 0x41424300}, {0x0112, 3, 1, 6}})});
    const auto result = JPEGOrientation::write(input, 3);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->size(), input.size());
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input[i] != (*result)[i])
            changed.append(i);
    }
    // SOI (2) + marker and length (4) + "Exif\0\0" (6) + header (8) + count (2) + one entry (12) + tag, type, count
    EXPECT_EQ(changed, QList<qsizetype>{2 + 4 + 6 + 8 + 2 + 12 + 8 + 1});
}

// IFD0 without the tag: a copy with the tag in tag order is appended and linked, the old directory and the
// thumbnail link stay.
TEST(JPEGOrientationTest, AMissingTagIsAddedInANewDirectory)
{
    for (const bool bigEndian : {true, false}) {
        for (const int tailBytes : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", odd " << tailBytes);
            const std::vector<IfdEntry> entries{{0x010F, 2, 4, 0x41424300}, {0x8769, 4, 1, 0x40}};
            const QByteArray tail(tailBytes, '\x7A');
            const QByteArray segment = exifSegment(bigEndian, entries, 0x1234, tail);
            const QByteArray input = jpegFile({jfifSegment(), segment});
            const auto result = JPEGOrientation::write(input, 6);
            ASSERT_TRUE(result.has_value());

            const auto segments = JPEGOrientation::segments(*result);
            ASSERT_TRUE(segments.has_value());
            ASSERT_EQ(segments->size(), 2);
            const auto exif = segments->at(1);
            const int n = 2;
            const int padding = (segment.size() - 10) % 2;
            EXPECT_EQ(exif.length, segment.size() - 2 + padding + 2 + 12 * (n + 1) + 4);

            const auto tiff = JPEGOrientation::tiff(exif, *result);
            ASSERT_TRUE(tiff.has_value());
            EXPECT_EQ(tiff->ifd0Offset, std::uint32_t(segment.size() - 10 + padding));
            EXPECT_EQ(tiff->ifd0Count(*result), n + 1);
            const qsizetype first = tiff->start + tiff->ifd0Offset + 2;
            QList<int> tags;
            for (int i = 0; i <= n; ++i)
                tags.append(tiff->readShort(first + 12 * i, *result));
            EXPECT_EQ(tags, (QList<int>{0x010F, 0x0112, 0x8769}));
            EXPECT_EQ(tiff->readShort(first + 12 + 8, *result), 6);
            EXPECT_EQ(tiff->readLong(first + 12 * (n + 1), *result), 0x1234u) << "the next-directory link";
            // Everything before the old segment's end is unchanged but the length and the IFD0 offset.
            const qsizetype oldEnd = 2 + jfifSegment().size() + segment.size();
            QByteArray before = result->left(oldEnd);
            before.replace(2 + jfifSegment().size() + 2, 2, input.mid(2 + jfifSegment().size() + 2, 2));
            before.replace(tiff->start + 4, 4, input.mid(tiff->start + 4, 4));
            EXPECT_EQ(before, input.left(oldEnd));
            EXPECT_EQ(result->mid(oldEnd + exif.length - segment.size() + 2), input.mid(oldEnd));
        }
    }
}

TEST(JPEGOrientationTest, RefusesWhatCannotBeRewrittenSafely)
{
    QByteArray pastEnd = jpegFile({exifSegment(true, {{0x0112, 3, 1, 1}})});
    pastEnd.truncate(20);
    QByteArray badLength = jpegFile({dqt});
    badLength[4] = 0;
    badLength[5] = 1;
    QByteArray badOrder = jpegFile({exifSegment(true, {{0x0112, 3, 1, 1}})});
    badOrder[12] = 'I';  // "IM"
    QByteArray badMagic = jpegFile({exifSegment(true, {{0x0112, 3, 1, 1}})});
    badMagic[15] = 43;
    QByteArray shortIfd0Offset = jpegFile({exifSegment(true, {{0x0112, 3, 1, 1}})});
    shortIfd0Offset[19] = 4;
    QByteArray ifd0PastSegment = jpegFile({exifSegment(true, {{0x0112, 3, 1, 1}})});
    ifd0PastSegment[21] = 9;  // nine entries in a segment holding one
    // 65535 - 2 - 6 - 8 - 2 - 12 - 4 bytes of tail leave no room for a directory of two entries
    const QByteArray fullSegment =
        exifSegment(true, {{0x010F, 2, 4, 0}}, 0, QByteArray(65535 - 2 - 6 - 8 - 2 - 12 - 4, 'x'));
    ASSERT_EQ(fullSegment.size(), 65535 + 2);
    struct Case {
        const char* name;
        QByteArray input;
        std::uint16_t orientation;
    };
    const std::vector<Case> cases{
        {"orientation 0", jpegFile({dqt}), 0},
        {"orientation 9", jpegFile({dqt}), 9},
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1A\n", 8), 1},
        {"shorter than four bytes", QByteArray("\xFF\xD8\xFF", 3), 1},
        {"no 0xFF where a marker starts", QByteArray("\xFF\xD8\x00\xDB\x00\x04\x00\x00", 8), 1},
        {"segment length 1", badLength, 1},
        {"segment past the end", pastEnd, 1},
        {"bad byte order", badOrder, 1},
        {"bad magic number", badMagic, 1},
        {"IFD0 offset below 8", shortIfd0Offset, 1},
        {"IFD0 past the segment", ifd0PastSegment, 1},
        {"orientation as LONG", jpegFile({exifSegment(true, {{0x0112, 4, 1, 1}})}), 3},
        {"orientation with count 2", jpegFile({exifSegment(true, {{0x0112, 3, 2, 1}})}), 3},
        {"grown segment beyond 65535 bytes", jpegFile({fullSegment}), 3},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(JPEGOrientation::write(c.input, c.orientation).has_value()) << c.name;
}

TEST(JPEGOrientationTest, AnImageReaderSeesTheNewOrientation)
{
    const QByteArray plain = test::realJpeg();
    ASSERT_FALSE(plain.isEmpty());
    const auto segments = JPEGOrientation::segments(plain);
    ASSERT_TRUE(segments.has_value());
    ASSERT_FALSE(segments->isEmpty());
    ASSERT_EQ(segments->first().marker, 0xE0) << "Qt's writer opens with JFIF";
    QByteArray withExif = plain;
    withExif.insert(segments->first().end(), exifSegment(false, {{0x010F, 2, 4, 0}, {0x0112, 3, 1, 1}}));
    QByteArray withoutTag = plain;
    withoutTag.insert(segments->first().end(), exifSegment(true, {{0x010F, 2, 4, 0}}));

    struct Case {
        const char* name;
        const QByteArray& input;
        std::uint16_t orientation;
        QImageIOHandler::Transformations expected;
    };
    const std::vector<Case> cases{
        {"inserted segment", plain, 6, QImageIOHandler::TransformationRotate90},
        {"overwritten tag", withExif, 3, QImageIOHandler::TransformationRotate180},
        {"added directory", withoutTag, 8, QImageIOHandler::TransformationRotate270},
        {"upright again", withExif, 1, QImageIOHandler::TransformationNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = JPEGOrientation::write(c.input, c.orientation);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(transformationOf(*result), c.expected);
        QBuffer buffer;
        buffer.setData(*result);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << "the compressed data still decodes";
    }
}

}  // namespace
}  // namespace qv::explorer
