#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "PhonesCore/PTPCodec.h"

namespace qv::phonescore {
namespace {

using Codec = PTPCodec;
using Err = PTPCodec::DecodeError;

QByteArray codecWire(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

QString codecHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QByteArray codecLe32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

QByteArray codecLe16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

QByteArray codecLe64(quint64 v)
{
    return codecLe32(quint32(v)) + codecLe32(quint32(v >> 32));
}

QByteArray codecString(const QString& text)
{
    return *Codec::encodeString(text);
}

// The process's zone is the test's: set through TZ, restored afterwards.
class CodecTimeZone {
public:
    explicit CodecTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = QByteArray(old);
        qputenv("TZ", zone);
        tzset();
    }
    ~CodecTimeZone()
    {
        if (m_old)
            qputenv("TZ", *m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<QByteArray> m_old;
};

qint64 codecEpochSeconds(std::optional<WallClock::time_point> t)
{
    return t ? std::chrono::duration_cast<std::chrono::seconds>(t->time_since_epoch()).count() : -1;
}

TEST(PTPCodecTest, CommandContainers)
{
    struct Case {
        quint16 op;
        QList<quint32> params;
        const char* hex;
    };
    const Case cases[] = {
        {Codec::Operation::getDeviceInfo, {}, "0c 00 00 00 01 00 01 10 00 00 00 00"},
        {Codec::Operation::getObjectHandles,
         {1, 0, 2},
         "18 00 00 00 01 00 07 10 00 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00"},
        {Codec::Operation::getPartialObject64,
         {5, 16, 1, 16},
         "1c 00 00 00 01 00 c1 95 00 00 00 00 05 00 00 00 10 00 00 00 01 00 00 00 10 00 00 00"},
        {0xFFFF, {0xFFFFFFFF}, "10 00 00 00 01 00 ff ff 00 00 00 00 ff ff ff ff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codecHex(Codec::command(c.op, c.params)), QString::fromLatin1(c.hex));
}

TEST(PTPCodecTest, ResponsesByLength)
{
    struct Case {
        const char* hex;
        std::optional<Codec::ResponseContainer> expected;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"0c 00 00 00 03 00 01", std::nullopt},
        {"08 00 00 00 03 00 01 20", Codec::ResponseContainer{0x2001, {}}},
        {"0e 00 00 00 03 00 19 20 00 00 00 00 aa bb", Codec::ResponseContainer{0x2019, {}}},
        {"10 00 00 00 03 00 01 20 00 00 00 00 07 00 00 00", Codec::ResponseContainer{0x2001, {7}}},
        {"12 00 00 00 03 00 01 20 00 00 00 00 07 00 00 00 01 02", Codec::ResponseContainer{0x2001, {7}}},
        // Neither the length field, the type nor the transaction is looked at.
        {"ff ff ff ff 02 00 05 20 09 09 09 09 01 00 00 00 02 00 00 00 03 00 00 00",
         Codec::ResponseContainer{0x2005, {1, 2, 3}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Codec::response(codecWire(c.hex)), c.expected) << c.hex;
    EXPECT_TRUE(Codec::response(codecWire("08 00 00 00 03 00 01 20"))->isOK());
    EXPECT_FALSE(Codec::response(codecWire("08 00 00 00 03 00 02 20"))->isOK());
}

TEST(PTPCodecTest, StringsWritten)
{
    struct Case {
        QString text;
        std::optional<QString> hex;  // none: too long
    };
    const Case cases[] = {
        {u""_qs, u"00"_qs},
        {u"abc"_qs, u"04 61 00 62 00 63 00 00 00"_qs},
        {u"é"_qs, u"02 e9 00 00 00"_qs},
        {u"\U0001F4F7"_qs, u"03 3d d8 f7 dc 00 00"_qs},
        {u"a\nb"_qs, u"04 61 00 0a 00 62 00 00 00"_qs},
        {QString(254, u'x'), std::nullopt},
        {QString(255, u'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto encoded = Codec::encodeString(c.text);
        if (c.text.size() == 254) {
            ASSERT_TRUE(encoded);
            EXPECT_EQ(quint8(encoded->at(0)), 255);
            EXPECT_EQ(encoded->size(), 1 + 255 * 2);
            continue;
        }
        if (!c.hex) {
            ASSERT_FALSE(encoded) << c.text.size();
            EXPECT_EQ(encoded.error(), Err::stringTooLong);
            continue;
        }
        ASSERT_TRUE(encoded);
        EXPECT_EQ(codecHex(*encoded), *c.hex);
    }
    // 127 characters outside the basic plane are 254 units: still fits; one more unit does not.
    QString astral;
    for (int i = 0; i < 127; ++i)
        astral += u"\U0001F600"_qs;
    EXPECT_TRUE(Codec::encodeString(astral));
    EXPECT_FALSE(Codec::encodeString(astral + u"a"_qs));
    // A failed append leaves the buffer as it was.
    QByteArray buffer("head");
    EXPECT_FALSE(Codec::appendString(buffer, QString(255, u'y')));
    EXPECT_EQ(buffer, QByteArray("head"));
    ASSERT_TRUE(Codec::appendString(buffer, u"z"_qs));
    EXPECT_EQ(buffer, QByteArray("head") + codecWire("02 7a 00 00 00"));
}

TEST(PTPCodecTest, StringsRead)
{
    struct Case {
        const char* hex;
        std::optional<QString> text;  // none: truncated
    };
    const Case cases[] = {
        {"00", u""_qs},
        {"01 00 00", u""_qs},
        {"04 61 00 62 00 63 00 00 00", u"abc"_qs},
        {"03 61 00 62 00 63 00", u"abc"_qs},                           // no terminator: every unit kept
        {"04 61 00 00 00 62 00 00 00", u"a"_qs + QChar(0) + u"b"_qs},  // zeros inside stay
        {"03 61 00 00 00 00 00", u"a"_qs + QChar(0)},                  // only the last zero goes
        {"03 3d d8 f7 dc 00 00", u"\U0001F4F7"_qs},
        {"02 3d d8 00 00", u"\ufffd"_qs},  // a lone surrogate
        {"03 f7 dc 3d d8 00 00", u"\ufffd\ufffd"_qs},
        {"05 61 00 62 00 63 00", std::nullopt},  // five units announced, three there
        {"05 61 00 62 00 63 00 64 00 65", std::nullopt},
        {"", std::nullopt},
        {"ff", std::nullopt},
        {"02 61", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = Codec::decodeString(codecWire(c.hex));
        if (!c.text) {
            ASSERT_FALSE(read) << c.hex;
            EXPECT_EQ(read.error(), Err::truncated);
        } else {
            ASSERT_TRUE(read) << c.hex;
            EXPECT_EQ(*read, *c.text) << c.hex;
        }
    }
    // A failed read leaves the offset where it was.
    const QByteArray cut = codecWire("05 61 00");
    Codec::Reader r(cut);
    EXPECT_FALSE(r.string());
    EXPECT_EQ(r.offset(), 0);
}

TEST(PTPCodecTest, DatesInTheirZoneOrUtc)
{
    const CodecTimeZone zone("QVT+3");  // three hours behind UTC, no daylight saving
    struct Case {
        const char* text;
        qint64 epoch;  // -1: no date
    };
    const qint64 noon2024 = 1704110400;  // 2024-01-01T12:00:00Z
    const Case cases[] = {
        {"20240101T120000Z", noon2024},
        {"20240101T120000", noon2024 + 3 * 3600},
        {"20240101T120000.5Z", noon2024},
        {"20240101T120000.5", noon2024 + 3 * 3600},
        {"20240101T120000+0500", noon2024 + 3 * 3600},  // numeric offsets have no effect
        {"20241301T120000Z", 1735732800},               // month 13: January 2025
        {"20240132T120000Z", noon2024 + 31 * 86400},    // day 32: February 1st
        {"20240101T250000Z", noon2024 + 13 * 3600},     // hour 25: the next day
        {"20240101T126060Z", noon2024 + 3660},
        {"20240000T000000Z", 1701302400},  // month 0, day 0: 2023-11-30
        {"+2024+1+1T120000Z", -1},         // four digits of year only: "+202" "4+" fail
        {"20240101 120000Z", -1},
        {"20240101t120000Z", -1},
        {"20240101T1200Z", -1},
        {"20240101T12000", -1},
        {"2024010aT120000Z", -1},
        {"2024 101T120000Z", -1},
        {"", -1},
        {"ÉÉÉÉÉÉÉÉT120000Z", -1},
        {"19700101T000000Z", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codecEpochSeconds(Codec::decodeDate(QString::fromUtf8(c.text))), c.epoch) << c.text;
    // The Gregorian leap rules, and only dates a time point holds.
    const Case calendar[] = {
        {"20000229T000000Z", 951782400},   {"21000229T000000Z", 4107542400}, {"22620101T000000Z", 9214646400},
        {"16780101T000000Z", -9214560000}, {"16770101T000000Z", -1},         {"99991231T235959Z", -1},
        {"00000101T000000Z", -1},          {"-9990101T000000Z", -1},
    };
    for (const Case& c : calendar)
        EXPECT_EQ(codecEpochSeconds(Codec::decodeDate(QString::fromUtf8(c.text))), c.epoch) << c.text;
    EXPECT_EQ(codecEpochSeconds(Codec::decodeDate(u"99991231T235959"_qs)), -1) << "in the system's zone too";
}

TEST(PTPCodecTest, DatesFollowTheSystemZone)
{
    const QString text = u"20240615T080000"_qs;
    qint64 east = 0;
    {
        const CodecTimeZone zone("QVE-2");  // two hours ahead of UTC
        east = codecEpochSeconds(Codec::decodeDate(text));
    }
    const CodecTimeZone zone("UTC0");
    const qint64 utc = codecEpochSeconds(Codec::decodeDate(text));
    EXPECT_EQ(utc, codecEpochSeconds(Codec::decodeDate(text + u"Z"_qs)));
    EXPECT_EQ(utc - east, 2 * 3600);
}

QByteArray objectInfoBytes(quint32 storage, quint16 format, quint32 size, quint32 parent, quint16 association,
                           const QByteArray& strings)
{
    QByteArray out = codecLe32(storage) + codecLe16(format) + codecLe16(0) + codecLe32(size);
    out += QByteArray(26, '\x5a');  // thumb and image fields: never looked at
    out += codecLe32(parent) + codecLe16(association) + QByteArray(8, '\x5a');
    return out + strings;
}

TEST(PTPCodecTest, ObjectInfoWrittenAndRead)
{
    const Codec::ObjectInfo file = Codec::ObjectInfo::file(u"Relatório\nfinal.pdf"_qs, 1234, 0x10001, 77);
    const auto bytes = Codec::encodeObjectInfo(file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 52 + codecString(file.filename).size() + 3);
    EXPECT_EQ(bytes->first(52), codecLe32(0x10001) + codecLe16(0x3000) + codecLe16(0) + codecLe32(1234)
                                    + QByteArray(26, '\0') + codecLe32(77) + codecLe16(0) + QByteArray(8, '\0'));
    EXPECT_EQ(bytes->sliced(52), codecString(file.filename) + codecWire("00 00 00"));
    EXPECT_EQ(Codec::decodeObjectInfo(*bytes), file);

    Codec::ObjectInfo dated = Codec::ObjectInfo::folder(u"DCIM"_qs, 1, Codec::rootParent);
    dated.modificationDate = u"20240101T120000Z"_qs;
    EXPECT_EQ(Codec::decodeObjectInfo(*Codec::encodeObjectInfo(dated)), dated);
    EXPECT_EQ(dated.associationType, 1);
    EXPECT_TRUE(dated.isFolder());
    EXPECT_EQ(dated.size(), std::nullopt);
    EXPECT_EQ(codecEpochSeconds(dated.modified()), 1704110400);

    Codec::ObjectInfo longName = file;
    longName.filename = QString(255, u'n');
    EXPECT_EQ(Codec::encodeObjectInfo(longName).error(), Err::stringTooLong);
    Codec::ObjectInfo longDate = file;
    longDate.modificationDate = QString(255, u'1');
    EXPECT_EQ(Codec::encodeObjectInfo(longDate).error(), Err::stringTooLong);
}

TEST(PTPCodecTest, ObjectInfoShortfalls)
{
    const QByteArray name = codecString(u"IMG.JPG"_qs);
    const QByteArray date = codecString(u"20240101T120000Z"_qs);
    const QByteArray full = objectInfoBytes(1, 0x3801, 42, 9, 0, name + codecString(u"c"_qs) + date + codecWire("00"));
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<QString> modificationDate;  // none: truncated
    };
    const Case cases[] = {
        {"everything", full, u"20240101T120000Z"_qs},
        {"no keywords", full.first(full.size() - 1), u"20240101T120000Z"_qs},
        {"ends after the name", objectInfoBytes(1, 0x3801, 42, 9, 0, name), u""_qs},
        {"capture date cut", objectInfoBytes(1, 0x3801, 42, 9, 0, name + codecWire("03 61")), u""_qs},
        {"modification date cut", objectInfoBytes(1, 0x3801, 42, 9, 0, name + codecWire("00 10 32 00")), u""_qs},
        {"name cut", objectInfoBytes(1, 0x3801, 42, 9, 0, name.first(name.size() - 1)), std::nullopt},
        {"no name", objectInfoBytes(1, 0x3801, 42, 9, 0, {}), std::nullopt},
        {"fixed part cut at 44", full.first(44), std::nullopt},
        {"fixed part cut at 40", full.first(40), std::nullopt},
        {"fixed part cut at 11", full.first(11), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = Codec::decodeObjectInfo(c.bytes);
        if (!c.modificationDate) {
            ASSERT_FALSE(info) << c.what;
            EXPECT_EQ(info.error(), Err::truncated) << c.what;
            continue;
        }
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->storageID, 1u);
        EXPECT_EQ(info->format, 0x3801);
        EXPECT_EQ(info->compressedSize, 42u);
        EXPECT_EQ(info->parent, 9u);
        EXPECT_EQ(info->filename, u"IMG.JPG"_qs);
        EXPECT_EQ(info->modificationDate, *c.modificationDate) << c.what;
    }
}

TEST(PTPCodecTest, ObjectSizesAtTheir32BitEdge)
{
    struct Case {
        qint64 size;
        quint32 written;
    };
    const Case cases[] = {
        {0, 0},
        {1234, 1234},
        {0xFFFFFFFE, 0xFFFFFFFE},
        {0xFFFFFFFF, 0xFFFFFFFF},
        {5'000'000'000, 0xFFFFFFFF},
        {std::numeric_limits<qint64>::max(), 0xFFFFFFFF},
        {-1, 0},
        {std::numeric_limits<qint64>::min(), 0},
    };
    for (const Case& c : cases) {
        const auto info = Codec::ObjectInfo::file(u"f"_qs, c.size, 1, 2, Codec::Format::text);
        EXPECT_EQ(info.compressedSize, c.written) << c.size;
        EXPECT_EQ(info.format, Codec::Format::text);
        EXPECT_EQ(info.associationType, 0);
        EXPECT_EQ(info.size(), c.written == 0xFFFFFFFF ? std::nullopt : std::optional<qint64>(c.written)) << c.size;
    }
    Codec::ObjectInfo folder = Codec::ObjectInfo::folder(u"f"_qs, 1, 2);
    folder.compressedSize = 999;
    EXPECT_EQ(folder.size(), std::nullopt);
}

TEST(PTPCodecTest, StorageInfo)
{
    const QByteArray head = codecLe16(3) + codecLe16(2) + codecLe16(0);
    const QByteArray strings = codecString(u"Armazenamento interno"_qs) + codecString(u"Cartão"_qs);
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<Codec::StorageInfo> expected;
    };
    const Case cases[] = {
        {"full", head + codecLe64(64'000'000'000) + codecLe64(1'000) + codecLe32(5) + strings,
         Codec::StorageInfo{64'000'000'000, 1'000, u"Armazenamento interno"_qs, u"Cartão"_qs}},
        {"no label", head + codecLe64(1) + codecLe64(0) + codecLe32(5) + codecString(u"d"_qs),
         Codec::StorageInfo{1, 0, u"d"_qs, u""_qs}},
        {"label cut", head + codecLe64(1) + codecLe64(0) + codecLe32(5) + codecString(u"d"_qs) + codecWire("02 61"),
         Codec::StorageInfo{1, 0, u"d"_qs, u""_qs}},
        {"no description", head + codecLe64(1) + codecLe64(0) + codecLe32(5), std::nullopt},
        {"free objects cut", head + codecLe64(1) + codecLe64(0) + codecLe16(5), std::nullopt},
        {"free space cut", head + codecLe64(1) + codecLe32(0), std::nullopt},
        {"three bytes", codecWire("03 00 02"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = Codec::decodeStorageInfo(c.bytes);
        if (!c.expected) {
            EXPECT_EQ(info, Unexpected(Err::truncated)) << c.what;
            continue;
        }
        EXPECT_EQ(info, *c.expected) << c.what;
    }

    struct Figures {
        quint64 capacity, free;
        std::optional<quint64> knownCapacity, knownFree;
    };
    const quint64 ones = ~quint64(0);
    const Figures figures[] = {
        {0, 500, std::nullopt, std::nullopt},
        {0, ones, std::nullopt, std::nullopt},
        {ones, 500, std::nullopt, 500},
        {1000, ones, 1000, std::nullopt},
        {1000, 0, 1000, 0},
        {ones - 1, ones - 1, ones - 1, ones - 1},
    };
    for (const Figures& f : figures) {
        const Codec::StorageInfo s{f.capacity, f.free, {}, {}};
        EXPECT_EQ(s.knownCapacity(), f.knownCapacity) << f.capacity << " " << f.free;
        EXPECT_EQ(s.knownFree(), f.knownFree) << f.capacity << " " << f.free;
    }
}

QByteArray deviceInfoBytes(quint32 vendor, const QString& description, const QList<quint16>& ops)
{
    QByteArray out = codecLe16(100) + codecLe32(vendor) + codecLe16(100) + codecString(description) + codecLe16(0)
                     + codecLe32(ops.size());
    for (const quint16 op : ops)
        out += codecLe16(op);
    return out;
}

TEST(PTPCodecTest, DeviceInfo)
{
    const QByteArray android =
        deviceInfoBytes(6, u"microsoft.com: 1.0; android.com: 1.0;"_qs, {0x1001, 0x101B, 0x95C1, 0x101B});
    const auto info = Codec::decodeDeviceInfo(QByteArray(android + QByteArray("trailing events and properties")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->vendorExtensionID, 6u);
    EXPECT_EQ(info->operations, (QSet<quint16>{0x1001, 0x101B, 0x95C1}));
    EXPECT_TRUE(info->supports(0x95C1));
    EXPECT_FALSE(info->supports(0x95C4));

    for (qsizetype keep = 0; keep < android.size(); ++keep)
        EXPECT_EQ(Codec::decodeDeviceInfo(android.first(keep)), Unexpected(Err::truncated)) << keep;
    // An operation count larger than the bytes left is refused before anything is read.
    EXPECT_EQ(Codec::decodeDeviceInfo(QByteArray(deviceInfoBytes(0, u""_qs, {}).first(9 + 2) + codecLe32(0xFFFFFFFF))),
              Unexpected(Err::truncated));

    struct Case {
        quint32 vendor;
        QString description;
        bool mtp;
    };
    const Case cases[] = {
        {6, u""_qs, true},
        {6, u"anything"_qs, true},
        {0, u"microsoft.com: 1.0;"_qs, true},
        {0, u"MICROSOFT.COM: 1.0;"_qs, true},
        {0xFFFFFFFF, u"vendor; Microsoft.Com/mtp"_qs, true},
        {0, u"microsoft com"_qs, false},
        {0, u""_qs, false},
        {7, u"android.com: 1.0;"_qs, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Codec::DeviceInfo{c.vendor, c.description, {}}.isMTP()), c.mtp)
            << c.vendor << " " << c.description.toStdString();
    EXPECT_EQ(std::string_view(Codec::mtpDescriptionToken).size(), 13u);
}

TEST(PTPCodecTest, ArraysAndWideValues)
{
    struct Case {
        QByteArray bytes;
        std::optional<QList<quint32>> values;
    };
    const Case cases[] = {
        {codecLe32(0), QList<quint32>{}},
        {codecLe32(2) + codecLe32(7) + codecLe32(0xFFFFFFFF), QList<quint32>{7, 0xFFFFFFFF}},
        {codecLe32(2) + codecLe32(7) + codecLe32(8) + codecLe32(9), QList<quint32>{7, 8}},
        {codecLe32(2) + codecLe32(7) + codecLe16(8), std::nullopt},
        {codecLe32(0xFFFFFFFF) + codecLe32(1), std::nullopt},
        {codecLe32(0x40000000) + codecLe32(1), std::nullopt},  // count × 4 is 2^32: still checked in 64 bits
        {codecLe16(0), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto values = Codec::decodeUInt32Array(c.bytes);
        EXPECT_EQ(values.has_value(), c.values.has_value()) << codecHex(c.bytes).toStdString();
        if (values && c.values) {
            EXPECT_EQ(*values, *c.values);
        }
    }
    const QByteArray shortArray = codecLe32(3) + codecLe16(1) + codecLe16(2);
    Codec::Reader r(shortArray);
    EXPECT_FALSE(r.u16Array());
    EXPECT_EQ(r.offset(), 0) << "a failed array read leaves the offset";
    const QByteArray four = codecLe32(1);
    Codec::Reader seeking(four);
    seeking.seek(100);
    EXPECT_FALSE(seeking.u16());
    seeking.seek(-4);
    EXPECT_FALSE(seeking.bytes(4));
    seeking.seek(0);
    EXPECT_FALSE(seeking.bytes(-1));
    EXPECT_FALSE(seeking.bytes(std::numeric_limits<qint64>::max()));
    EXPECT_TRUE(seeking.bytes(4));

    EXPECT_EQ(Codec::decodeUInt64(QByteArray(codecLe64(0x8000000000000000) + QByteArray("x"))), 0x8000000000000000);
    EXPECT_EQ(Codec::decodeUInt64(QByteArray(7, '\0')), Unexpected(Err::truncated));
}

TEST(PTPCodecTest, PartialParameters)
{
    struct Case {
        quint32 handle;
        quint64 offset;
        quint32 length;
        std::array<quint32, 4> params;
    };
    const Case cases[] = {
        {5, (quint64(4) << 30) + 16, 16, {5, 16, 1, 16}},
        {0, 0, 0, {0, 0, 0, 0}},
        {0xFFFFFFFF, ~quint64(0), 0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {1, 0xFFFFFFFF, 2, {1, 0xFFFFFFFF, 0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Codec::partialParams(c.handle, c.offset, c.length), c.params) << c.offset;
}

}  // namespace
}  // namespace qv::phonescore
