#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

struct PhonesQvctlCase {
    QStringList args;
    int exitCode;
    QString out;
};

void checkPhonesQvctl(const PhonesQvctlCase& c)
{
    const auto r = qv::test::qvctl(QStringList{u"phones"_qs} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString() << "\n" << r.err.toStdString();
    // A verdict goes to the output, whatever the exit code; a refused command line says why on stderr.
    if (c.exitCode == 0 || !c.out.isEmpty())
        EXPECT_EQ(r.out, c.out) << c.args.join(u' ').toStdString();
    else
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(u' ').toStdString();
}

TEST(PhonesQvctlTest, NamesValidate)
{
    const PhonesQvctlCase cases[] = {
        {{u"names"_qs, u"validate"_qs, u"Fotos de São João"_qs}, 0, u"ok"_qs},
        {{u"names"_qs, u"validate"_qs, u"linha\nnova"_qs}, 0, u"invalidName"_qs},
        {{u"names"_qs, u"validate"_qs, u"a/b"_qs}, 0, u"invalidName"_qs},
        {{u"names"_qs, u"validate"_qs, u"foto."_qs, u"--sibling"_qs, u"foto."_qs}, 0, u"invalidName"_qs},
        {{u"names"_qs, u"validate"_qs, u"Caf\u00e9"_qs, u"--sibling"_qs, u"x"_qs, u"--sibling"_qs, u"CAFE\u0301"_qs},
         0,
         u"nameCollision"_qs},
        {{u"names"_qs, u"validate"_qs, u"Caf\u00e9"_qs, u"--sibling"_qs, u"Cafe"_qs}, 0, u"ok"_qs},
        {{u"names"_qs, u"validate"_qs}, 2, {}},
        {{u"names"_qs, u"validate"_qs, u"a"_qs, u"--sibling"_qs}, 2, {}},
        {{u"names"_qs, u"validate"_qs, u"a"_qs, u"--other"_qs, u"b"_qs}, 2, {}},
        {{u"names"_qs, u"check"_qs, u"a"_qs}, 2, {}},
        {{u"nothing"_qs}, 2, {}},
        {{}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
}

TEST(PhonesQvctlTest, ErrorRecordsAndCodes)
{
    const auto byName = qv::test::qvctl({u"phones"_qs, u"error"_qs, u"fileTooLarge"_qs});
    ASSERT_EQ(byName.exitCode, 0) << byName.err.toStdString();
    EXPECT_TRUE(byName.out.startsWith(u"{\"case\":\"fileTooLarge\",\"code\":9,\"domain\":\"app.quorvelle.phones\","
                                      u"\"description\":"_qs))
        << byName.out.toStdString();
    const QJsonObject record = QJsonDocument::fromJson(byName.out.toUtf8()).object();
    EXPECT_FALSE(record.value(u"description"_qs).toString().isEmpty());
    EXPECT_NE(record.value(u"description"_qs).toString(), u"phones.error.fileTooLarge"_qs);
    const auto byCode = qv::test::qvctl({u"phones"_qs, u"error"_qs, u"9"_qs});
    EXPECT_EQ(byCode.out, byName.out);

    const PhonesQvctlCase cases[] = {
        {{u"error"_qs, u"--ptp"_qs, u"0x2019"_qs}, 0, u"busy"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"8201"_qs}, 0, u"notFound"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"0x2001"_qs}, 0, u"unknown"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"0xFFFF"_qs}, 0, u"unknown"_qs},
        {{u"error"_qs, u"--ptp"_qs, u"0x10000"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs, u"-1"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs, u"0x"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs, u"busy"_qs}, 1, {}},
        {{u"error"_qs, u"--ptp"_qs}, 2, {}},
        {{u"error"_qs, u"10"_qs}, 1, {}},
        {{u"error"_qs, u"-1"_qs}, 1, {}},
        {{u"error"_qs, u"99999999999999999999999"_qs}, 1, {}},
        {{u"error"_qs, u"Busy"_qs}, 1, {}},
        {{u"error"_qs}, 2, {}},
        {{u"error"_qs, u"busy"_qs, u"locked"_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
    for (int code = 0; code < 10; ++code) {
        const auto r = qv::test::qvctl({u"phones"_qs, u"error"_qs, QString::number(code)});
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value(u"code"_qs).toInt(-1), code);
    }
}

TEST(PhonesQvctlTest, Capabilities)
{
    const PhonesQvctlCase cases[] = {
        {{u"capabilities"_qs, u"android"_qs}, 0, u"127"_qs},
        {{u"capabilities"_qs, u"iPhone"_qs}, 0, u"3"_qs},
        {{u"capabilities"_qs, u"Android"_qs}, 1, {}},
        {{u"capabilities"_qs, u""_qs}, 1, {}},
        {{u"capabilities"_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
}

TEST(PhonesQvctlTest, CodecVerbs)
{
    const QString twoHundredFiftyFive(255, u'x');
    const PhonesQvctlCase cases[] = {
        {{u"codec"_qs, u"command"_qs, u"0x1001"_qs}, 0, u"0c 00 00 00 01 00 01 10 00 00 00 00"_qs},
        {{u"codec"_qs, u"command"_qs, u"0x1007"_qs, u"1"_qs, u"0"_qs, u"2"_qs},
         0,
         u"18 00 00 00 01 00 07 10 00 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00"_qs},
        {{u"codec"_qs, u"command"_qs, u"0x10000"_qs}, 2, {}},
        {{u"codec"_qs, u"command"_qs, u"1"_qs, u"0x100000000"_qs}, 2, {}},
        {{u"codec"_qs, u"command"_qs, u"1"_qs, u"-1"_qs}, 2, {}},
        {{u"codec"_qs, u"string"_qs, u""_qs}, 0, u"00"_qs},
        {{u"codec"_qs, u"string"_qs, u"abc"_qs}, 0, u"04 61 00 62 00 63 00 00 00"_qs},
        {{u"codec"_qs, u"string"_qs, u"a\nb"_qs}, 0, u"04 61 00 0a 00 62 00 00 00"_qs},
        {{u"codec"_qs, u"string"_qs, twoHundredFiftyFive}, 1, u"stringTooLong"_qs},
        {{u"codec"_qs, u"date"_qs, u"20241301T120000Z"_qs}, 0, u"2025-01-01T12:00:00Z"_qs},
        {{u"codec"_qs, u"date"_qs, u"20240101T1200"_qs}, 0, u"none"_qs},
        {{u"codec"_qs, u"date"_qs, u"20240101 120000Z"_qs}, 0, u"none"_qs},
        {{u"codec"_qs, u"partial-params"_qs, u"5"_qs, u"4294967312"_qs, u"16"_qs}, 0, u"5 16 1 16"_qs},
        {{u"codec"_qs, u"partial-params"_qs, u"5"_qs, u"18446744073709551616"_qs, u"16"_qs}, 2, {}},
        {{u"codec"_qs, u"decode"_qs, u"response"_qs, u"10 00 00 00 03 00 19 20 00 00 00 00 07 00 00 00"_qs},
         0,
         u"{\"code\":8217,\"params\":[7]}"_qs},
        {{u"codec"_qs, u"decode"_qs, u"response"_qs, u"08000000030001"_qs}, 1, u"none"_qs},
        {{u"codec"_qs, u"decode"_qs, u"response"_qs, u"0g"_qs}, 2, {}},
        {{u"codec"_qs, u"decode"_qs, u"storageinfo"_qs,
          u"030002000000ffffffffffffffff0100000000000000050000000249000000"_qs},
         0,
         u"{\"maxCapacity\":\"18446744073709551615\",\"freeSpace\":\"1\",\"storageDescription\":\"I\","
         u"\"volumeLabel\":\"\",\"knownCapacity\":null,\"knownFree\":\"1\"}"_qs},
        {{u"codec"_qs, u"decode"_qs, u"storageinfo"_qs, u"0300020000"_qs}, 1, u"truncated"_qs},
        {{u"codec"_qs, u"decode"_qs, u"deviceinfo"_qs, u"6400060000006400000000020000000110c195"_qs},
         0,
         u"{\"vendorExtensionID\":6,\"vendorExtensionDesc\":\"\",\"operations\":[4097,38337],\"isMTP\":true}"_qs},
        {{u"codec"_qs, u"decode"_qs, u"deviceinfo"_qs, u"640006000000640000000003000000011001"_qs}, 1, u"truncated"_qs},
        {{u"codec"_qs, u"decode"_qs, u"objectinfo"_qs, u"01000000"_qs}, 1, u"truncated"_qs},
        {{u"codec"_qs, u"decode"_qs, u"manifest"_qs, u"00"_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
}

TEST(PhonesQvctlTest, PlanAndPartialReadVerbs)
{
    const QString edits = u"0x95c4,0x95c2,0x95c5"_qs;
    const PhonesQvctlCase cases[] = {
        {{u"plan"_qs, u"4294967283"_qs, u"--supports"_qs, edits}, 0, u"whole"_qs},
        {{u"plan"_qs, u"4294967284"_qs, u"--supports"_qs, edits},
         0,
         u"inPieces first=33554432 pieces=127 from=33554432 last=4261412864+33554420"_qs},
        {{u"plan"_qs, u"5368709120"_qs, u"--supports"_qs, edits},
         0,
         u"inPieces first=33554432 pieces=159 from=33554432 last=5335154688+33554432"_qs},
        {{u"plan"_qs, u"4294967284"_qs, u"--supports"_qs, u"0x95c4,0x95c2"_qs}, 0, u"refused"_qs},
        {{u"plan"_qs, u"4294967284"_qs}, 0, u"refused"_qs},
        {{u"plan"_qs, u"9223372036854775807"_qs, u"--supports"_qs, edits}, 0, u"refused"_qs},
        {{u"plan"_qs, u"10"_qs, u"--whole-max"_qs, u"4"_qs, u"--piece-size"_qs, u"3"_qs, u"--supports"_qs, edits},
         0,
         u"inPieces first=3 pieces=3 from=3 last=9+1"_qs},
        {{u"plan"_qs, u"5"_qs, u"--whole-max"_qs, u"2"_qs, u"--piece-size"_qs, u"8"_qs, u"--supports"_qs, edits},
         0,
         u"inPieces first=5 pieces=0"_qs},
        {{u"plan"_qs, u"10"_qs, u"--piece-size"_qs, u"0"_qs}, 2, {}},
        {{u"plan"_qs, u"ten"_qs}, 2, {}},
        {{u"plan"_qs, u"10"_qs, u"--supports"_qs}, 2, {}},
        {{u"partial-read"_qs, u"4294967279"_qs, u"16"_qs, u"--supports"_qs, u"0x101b,0x95c1"_qs}, 0, u"0x101b"_qs},
        {{u"partial-read"_qs, u"4294967280"_qs, u"16"_qs, u"--supports"_qs, u"0x101b,0x95c1"_qs}, 0, u"0x95c1"_qs},
        {{u"partial-read"_qs, u"4294967280"_qs, u"16"_qs, u"--supports"_qs, u"0x101b"_qs}, 0, u"none"_qs},
        {{u"partial-read"_qs, u"--reaches"_qs, u"4294967295"_qs, u"--supports"_qs, u"0x101b"_qs}, 0, u"true"_qs},
        {{u"partial-read"_qs, u"--reaches"_qs, u"4294967296"_qs, u"--supports"_qs, u"0x101b"_qs}, 0, u"false"_qs},
        {{u"partial-read"_qs, u"1"_qs, u"2"_qs}, 2, {}},
        {{u"partial-read"_qs, u"1"_qs, u"0x100000000"_qs, u"--supports"_qs, u""_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkPhonesQvctl(c);
}

}  // namespace
