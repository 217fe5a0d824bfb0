#include <QLocale>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/Sha256.h"

using qv::ByteUnits;
using qv::Sha256;

TEST(Sha256Test, KnownDigestsWholeAndInPieces)
{
    struct Case {
        QByteArray input;
        const char* hex;
    };
    const Case cases[] = {
        {QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256::hex(c.input), QString::fromLatin1(c.hex));
        EXPECT_EQ(Sha256::digest(c.input).toHex(), QByteArray(c.hex));
        // Uneven pieces give the same digest, and the hash starts again after finishing.
        Sha256 pieces;
        for (qsizetype at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 + 1)
            pieces.append(QByteArrayView(c.input).sliced(at, std::min(step, c.input.size() - at)));
        EXPECT_EQ(pieces.finishHex(), QString::fromLatin1(c.hex));
        EXPECT_EQ(pieces.finishHex(), QString::fromLatin1(cases[0].hex));
    }
}

TEST(ByteCountTest, UnitsAndRounding)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    const ByteUnits kbmb{ByteUnits::kilobytes, ByteUnits::megabytes};
    struct Case {
        qint64 bytes;
        ByteUnits units;
        QLocale locale;
        const char* text;
    };
    const Case cases[] = {
        {0, kbmb, en, "0 KB"},
        {499, kbmb, en, "0 KB"},
        {500, kbmb, en, "1 KB"},  // halves away from zero
        {1000, kbmb, en, "1 KB"},
        {999'499, kbmb, en, "999 KB"},
        {999'500, kbmb, en, "1.0 MB"},  // 1000 KB reads as the next unit
        {1'250'000, kbmb, en, "1.3 MB"},
        {1'240'000, kbmb, pt, "1,2 MB"},
        {99'950'000, kbmb, en, "100 MB"},
        {171'798'691, kbmb, en, "172 MB"},
        {314'572'800, kbmb, pt, "315 MB"},
        {5'000'000'000, kbmb, en, "5,000 MB"},
        {5'000'000'000, kbmb, pt, "5.000 MB"},
        {1, ByteUnits{}, en, "1 byte"},
        {999, ByteUnits{}, en, "999 bytes"},
        {5'000'000'000, ByteUnits{}, en, "5.0 GB"},
        {-2500, kbmb, en, "-3 KB"},
        {std::numeric_limits<qint64>::max(), ByteUnits{}, en, "9,223,372 TB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::formatByteCount(c.bytes, c.units, c.locale), QString::fromUtf8(c.text)) << c.bytes;
}
