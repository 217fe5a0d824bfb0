#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "ExplorerCore/HEIFRotation.h"
#include "ImageIO/HeifCodec.h"
#include "OrientationFixtures.h"

namespace qv::explorer {
namespace {

using test::ExifItem;
using test::HeifSpec;

/// The primary item's rotation as a reader sees it: the first `irot` among its properties.
std::optional<int> primaryAngle(const QByteArray& bytes)
{
    const auto layout = HEIFRotation::parse(bytes);
    if (!layout)
        return std::nullopt;
    for (const auto& [property, essential] : layout->primaryProperties()) {
        if (property.type == u"irot" && property.end > property.payload)
            return std::uint8_t(bytes[property.payload]) & 0x03;
    }
    return std::nullopt;
}

/// The primary item's coded data, read through its location: a rewrite must keep it where its location now
/// points.
QByteArray primaryData(const QByteArray& bytes)
{
    const auto layout = HEIFRotation::parse(bytes);
    if (!layout)
        return {};
    QByteArray item;
    for (const auto& [id, location] : layout->locations) {
        if (id != layout->primaryID)
            continue;
        for (const auto& extent : location.extents)
            item += bytes.mid(qsizetype(location.baseOffset + extent.offset), qsizetype(extent.length));
    }
    return item;
}

std::optional<int> exifOrientation(const QByteArray& bytes, std::uint32_t item)
{
    const auto layout = HEIFRotation::parse(bytes);
    if (!layout)
        return std::nullopt;
    const auto field = HEIFRotation::exifOrientationField(bytes, *layout, item);
    const auto* found = std::get_if<HEIFRotation::ExifFound>(&field);
    if (!found)
        return std::nullopt;
    const int first = std::uint8_t(bytes[found->valueAt]);
    const int second = std::uint8_t(bytes[found->valueAt + 1]);
    return found->bigEndian ? first << 8 | second : second << 8 | first;
}

qsizetype boxSize(const HEIFRotation::Box& box)
{
    return box.end - box.start;
}

TEST(HEIFRotationTest, AnExistingRotationChangesOneByteAndTheExifTag)
{
    for (const bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "big-endian Exif" : "little-endian Exif");
        HeifSpec spec;
        spec.irotAngle = 0;
        spec.exif = {ExifItem{2, 6, bigEndian}};
        const QByteArray input = test::heifFile(spec);
        const auto result = HEIFRotation::write(input, 6);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->size(), input.size());
        int changed = 0;
        for (qsizetype i = 0; i < input.size(); ++i)
            changed += input[i] != (*result)[i];
        EXPECT_EQ(changed, 2) << "the angle byte and the low byte of the Exif value";
        EXPECT_EQ(primaryAngle(*result), 3);
        EXPECT_EQ(exifOrientation(*result, 2), 1);
    }
}

// A new `irot`: the file grows by 9 plus the growth of `ipma`, the enclosing boxes with it, and the item data
// after `meta` moves by the same amount.
TEST(HEIFRotationTest, AMissingRotationIsAddedAndTheItemDataMoves)
{
    struct Case {
        const char* name;
        HeifSpec spec;
        std::uint16_t orientation;
        int angle;
        qsizetype ipmaGrowth;
    };
    const auto spec = [](auto change) {
        HeifSpec s;
        s.exif = {ExifItem{2, 8}};
        change(s);
        return s;
    };
    const std::vector<Case> cases{
        {"primary has an entry, 7-bit indices", spec([](HeifSpec&) {}), 8, 1, 1},
        {"upright still adds an irot", spec([](HeifSpec&) {}), 1, 0, 1},
        {"15-bit indices", spec([](HeifSpec& s) { s.ipmaFlags = 1; }), 6, 3, 2},
        {"no entry yet: one is inserted in ID order", spec([](HeifSpec& s) {
             s.primaryHasEntry = false;
             s.otherEntries = {1000, 2};
             s.primaryID = 5;
             s.exif = {ExifItem{2, 8}};
         }),
         3, 2, 2 + 1 + 1},
        {"version 1 with 32-bit IDs", spec([](HeifSpec& s) { s.ipmaVersion = 1; }), 3, 2, 1},
        {"ipma before ipco", spec([](HeifSpec& s) { s.ipmaBeforeIpco = true; }), 8, 1, 1},
        {"iloc version 0 and 8-byte offsets", spec([](HeifSpec& s) {
             s.ilocVersion = 0;
             s.offsetSize = 8;
         }),
         8, 1, 1},
        {"iloc version 2 and a primary ID above 65535", spec([](HeifSpec& s) {
             s.ilocVersion = 2;
             s.ipmaVersion = 1;
             s.primaryID = 70000;
         }),
         6, 3, 1},
        {"mdat running to the end of the file", spec([](HeifSpec& s) { s.mdatToEnd = true; }), 8, 1, 1},
        {"base offsets stay, extent offsets move", spec([](HeifSpec& s) { s.baseOffsets = true; }), 8, 1, 1},
        {"no Exif item", spec([](HeifSpec& s) { s.exif.clear(); }), 8, 1, 1},
        {"Exif item without the tag", spec([](HeifSpec& s) {
             s.exif = {ExifItem{2, std::nullopt}};
         }),
         8, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray input = test::heifFile(c.spec);
        const auto before = HEIFRotation::parse(input);
        ASSERT_TRUE(before.has_value());
        const auto result = HEIFRotation::write(input, c.orientation);
        ASSERT_TRUE(result.has_value());
        const qsizetype growth = 9 + c.ipmaGrowth;
        EXPECT_EQ(result->size(), input.size() + growth);

        const auto after = HEIFRotation::parse(*result);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(boxSize(after->meta), boxSize(before->meta) + growth);
        EXPECT_EQ(boxSize(after->iprp), boxSize(before->iprp) + growth);
        EXPECT_EQ(boxSize(after->ipco), boxSize(before->ipco) + 9);
        EXPECT_EQ(after->properties.size(), before->properties.size() + 1);
        EXPECT_EQ(after->properties.last().type, u"irot");
        EXPECT_EQ(primaryAngle(*result), c.angle);
        EXPECT_EQ(primaryData(*result), primaryData(input));
        ASSERT_FALSE(primaryData(input).isEmpty());
        // The Exif items moved as well, and say upright when they said anything.
        for (const std::uint32_t item : after->exifItems)
            EXPECT_EQ(exifOrientation(*result, item), exifOrientation(input, item) ? std::optional(1) : std::nullopt);
        // The other items keep their associations.
        for (const auto& entry : before->entries) {
            if (entry.itemID == before->primaryID)
                continue;
            const auto same = std::find_if(after->entries.begin(), after->entries.end(),
                                           [&](const auto& e) { return e.itemID == entry.itemID; });
            ASSERT_NE(same, after->entries.end());
            EXPECT_EQ(*same, entry);
        }
        QList<std::uint32_t> ids;
        for (const auto& entry : after->entries)
            ids.append(entry.itemID);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "entries stay in ID order";
    }
}

TEST(HEIFRotationTest, TheNewRotationSitsAtTheEndOfIpcoBeforeTheFollowingIpma)
{
    HeifSpec spec;
    const QByteArray input = test::heifFile(spec);
    const auto before = HEIFRotation::parse(input);
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->ipco.end, before->ipma.start) << "the fixture places ipma right after ipco";
    const auto result = HEIFRotation::write(input, 8);
    ASSERT_TRUE(result.has_value());
    const auto after = HEIFRotation::parse(*result);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(result->mid(before->ipco.end, 9).toHex(' '), QByteArray("\x00\x00\x00\x09irot\x01", 9).toHex(' '));
    EXPECT_EQ(after->ipco.end, before->ipco.end + 9);
    EXPECT_EQ(after->ipma.start, after->ipco.end);
}

TEST(HEIFRotationTest, OnlyTheExifItemsDescribingThePrimaryAreUpdated)
{
    HeifSpec spec;
    spec.irotAngle = 0;
    spec.withIref = true;
    spec.exif = {ExifItem{2, 6}, ExifItem{3, 6, true, 3, false}};
    const QByteArray input = test::heifFile(spec);
    const auto result = HEIFRotation::write(input, 3);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(exifOrientation(*result, 2), 1);
    EXPECT_EQ(exifOrientation(*result, 3), 6);
}

TEST(HEIFRotationTest, RefusesWhatCannotBeRewrittenSafely)
{
    const auto spec = [](auto change) {
        HeifSpec s;
        change(s);
        return s;
    };
    QByteArray trailing = test::heifFile(HeifSpec{});
    trailing.append("\0\0\0", 3);
    QByteArray noFtyp = test::heifFile(HeifSpec{});
    noFtyp.replace(4, 4, "fytp");
    QByteArray metaVersion1 = test::heifFile(HeifSpec{});
    const qsizetype metaAt = metaVersion1.indexOf("meta") + 4;
    metaVersion1[metaAt] = 1;
    QByteArray truncated = test::heifFile(HeifSpec{});
    truncated.chop(5);

    struct Case {
        const char* name;
        QByteArray input;
        std::uint16_t orientation;
    };
    const std::vector<Case> cases{
        {"mirrored orientation 2", test::heifFile(HeifSpec{}), 2},
        {"mirrored orientation 4", test::heifFile(HeifSpec{}), 4},
        {"mirrored orientation 5", test::heifFile(HeifSpec{}), 5},
        {"mirrored orientation 7", test::heifFile(HeifSpec{}), 7},
        {"orientation 9", test::heifFile(HeifSpec{}), 9},
        {"primary with imir", test::heifFile(spec([](HeifSpec& s) { s.imir = true; })), 6},
        {"empty irot", test::heifFile(spec([](HeifSpec& s) { s.emptyIrot = true; })), 6},
        {"127 properties and 7-bit indices", test::heifFile(spec([](HeifSpec& s) { s.otherProperties = 127; })), 6},
        {"ipma version 0, primary above 65535 without an entry", test::heifFile(spec([](HeifSpec& s) {
             s.primaryID = 70000;
             s.ilocVersion = 2;
             s.primaryHasEntry = false;
             s.otherEntries = {2};
         })),
         6},
        {"2-byte offsets pushed past 65535", test::heifFile(spec([](HeifSpec& s) {
             s.offsetSize = 2;
             s.dataAt = 65530;
         })),
         6},
        {"item data after meta with an offset field of size 0", test::heifFile(spec([](HeifSpec& s) {
             s.offsetSize = 0;
             s.baseOffsets = true;
         })),
         6},
        {"two Exif items and no iref", test::heifFile(spec([](HeifSpec& s) {
             s.exif = {ExifItem{2, 1}, ExifItem{3, 1}};
         })),
         6},
        {"Exif orientation as LONG", test::heifFile(spec([](HeifSpec& s) {
             s.exif = {ExifItem{2, 1, true, 4}};
         })),
         6},
        {"64-bit meta when boxes must grow", test::heifFile(spec([](HeifSpec& s) { s.meta64 = true; })), 6},
        {"trailing bytes after the last box", trailing, 6},
        {"first box not ftyp", noFtyp, 6},
        {"meta of version 1", metaVersion1, 6},
        {"file cut inside mdat", truncated, 6},
        {"not a HEIF at all", QByteArray("\xFF\xD8\xFF\xE0", 4), 6},
        {"empty", QByteArray(), 6},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(HEIFRotation::write(c.input, c.orientation).has_value()) << c.name;
}

TEST(HEIFRotationTest, AnExistingRotationNeedsNoSizeChangeSoA64BitMetaIsFine)
{
    HeifSpec spec;
    spec.meta64 = true;
    spec.irotAngle = 2;
    const auto result = HEIFRotation::write(test::heifFile(spec), 8);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(primaryAngle(*result), 1);
}

TEST(HEIFRotationTest, TwoBytesOffsetsThatStillFitAreMoved)
{
    HeifSpec spec;
    spec.offsetSize = 2;
    const QByteArray input = test::heifFile(spec);
    const auto result = HEIFRotation::write(input, 6);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(primaryData(*result), primaryData(input));
}

TEST(HEIFRotationTest, BoxSplitting)
{
    using test::be32;
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QList<qsizetype>> ends;
    };
    const QByteArray a = test::box("free", QByteArray(4, 'x'));
    const std::vector<Case> cases{
        {"empty range", {}, QList<qsizetype>{}},
        {"two boxes", a + a, QList<qsizetype>{12, 24}},
        {"size 0 runs to the end", a + be32(0) + "mdat" + QByteArray(20, 'y'), QList<qsizetype>{12, 40}},
        {"64-bit size", be32(1) + "free" + be32(0) + be32(20) + "abcd", QList<qsizetype>{20}},
        {"64-bit size below 16", be32(1) + "free" + be32(0) + be32(15) + "abcd", std::nullopt},
        {"64-bit size with the top bit", be32(1) + "free" + be32(0x80000000) + be32(20) + "abcd", std::nullopt},
        {"64-bit size with fewer than 16 bytes", be32(1) + "free" + be32(0), std::nullopt},
        {"size 7", be32(7) + "free", std::nullopt},
        {"larger than what remains", be32(40) + "free" + QByteArray(8, 'z'), std::nullopt},
        {"trailing bytes", a + "xyz", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto boxes = HEIFRotation::boxes(c.bytes, 0, c.bytes.size());
        ASSERT_EQ(boxes.has_value(), c.ends.has_value());
        if (!boxes)
            continue;
        QList<qsizetype> ends;
        for (const auto& box : *boxes)
            ends.append(box.end);
        EXPECT_EQ(ends, *c.ends);
    }
}

// Real files from libheif's encoder: the decoder applies the new rotation and finds the Exif upright.
TEST(HEIFRotationTest, LibheifSeesTheNewRotation)
{
    if (!image::HeifCodec::canEncode())
        GTEST_SKIP() << "the linked libheif has no HEVC encoder";
    QImage picture(64, 32, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, x < 32 ? QColor(Qt::red) : QColor(Qt::blue));
    }
    // A big-endian TIFF block saying 6, as a camera would.
    const QByteArray exif = QByteArray("MM\x00\x2A\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06"
                                       "\x00\x00\x00\x00\x00\x00",
                                       26);
    const auto encoded = image::HeifCodec::encode(picture.constBits(), picture.width(), picture.height(), {}, exif);
    ASSERT_TRUE(encoded.has_value());

    struct Case {
        std::uint16_t orientation;
        QSize size;
        QPoint red;
        QPoint blue;
    };
    const std::vector<Case> cases{
        {1, {64, 32}, {8, 16}, {56, 16}},
        {6, {32, 64}, {16, 8}, {16, 56}},  // a quarter clockwise: the left half on top
        {3, {64, 32}, {56, 16}, {8, 16}},
        {8, {32, 64}, {16, 56}, {16, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const auto rewritten = HEIFRotation::write(*encoded, c.orientation);
        ASSERT_TRUE(rewritten.has_value());
        const auto decoded = image::HeifCodec::decode(*rewritten);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->size(), c.size);
        const QColor red = decoded->pixelColor(c.red);
        const QColor blue = decoded->pixelColor(c.blue);
        EXPECT_GT(red.red(), 200);
        EXPECT_LT(red.blue(), 60);
        EXPECT_GT(blue.blue(), 200);
        EXPECT_LT(blue.red(), 60);
        const QByteArray block = image::HeifCodec::metadataBlocks(*rewritten).exif;
        ASSERT_GE(block.size(), 20);
        EXPECT_EQ(block.mid(18, 2), QByteArray("\x00\x01", 2)) << "the Exif orientation reads upright";
    }
}

}  // namespace
}  // namespace qv::explorer
