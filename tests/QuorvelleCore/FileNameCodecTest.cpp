#include <random>

#include <QFile>

#include <gtest/gtest.h>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace codec = qv::FileNameCodec;

namespace {

TEST(FileNameCodecTest, ValidNamesMatchQtAndInvalidBytesEscape)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
        QString shown;
    };
    const std::vector<Case> cases{
        {"ascii", "report.pdf", u"report.pdf"_qs, u"report.pdf"_qs},
        {"accents", "caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9")},
        {"astral", "\xF0\x9F\x98\x80.png", QString::fromUtf8("\xF0\x9F\x98\x80.png"),
         QString::fromUtf8("\xF0\x9F\x98\x80.png")},
        {"latin-1 byte", "caf\xE9", u"caf"_qs + QChar(0xDCE9), u"caf\uFFFD"_qs},
        {"cut sequence", "a\xE2\x82", u"a"_qs + QChar(0xDCE2) + QChar(0xDC82), u"a\uFFFD\uFFFD"_qs},
        {"overlong slash", "\xC0\xAF", QString(QChar(0xDCC0)) + QChar(0xDCAF), u"\uFFFD\uFFFD"_qs},
        {"encoded surrogate", "\xED\xA0\x80", QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80),
         u"\uFFFD\uFFFD\uFFFD"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codec::decode(c.bytes), c.text) << c.what;
        EXPECT_EQ(codec::encode(c.text), c.bytes) << c.what;
        EXPECT_EQ(codec::displayed(c.text), c.shown) << c.what;
        if (QString::fromUtf8(c.bytes).toUtf8() == c.bytes) {
            EXPECT_EQ(codec::decode(c.bytes), QFile::decodeName(c.bytes)) << c.what;
            EXPECT_EQ(codec::encode(c.text), qv::FileNameCodec::encode(c.text)) << c.what;
        }
    }
}

TEST(FileNameCodecTest, AnyBytesSurviveTheRoundTrip)
{
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        for (int i = length(random); i > 0; --i)
            bytes.append(char(byte(random)));
        const QString text = codec::decode(bytes);
        ASSERT_EQ(codec::encode(text), bytes) << bytes.toHex().toStdString();
        EXPECT_EQ(codec::decode(codec::encode(text)), text);
    }
}

}  // namespace
