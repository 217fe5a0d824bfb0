#include <gtest/gtest.h>

#include "PhonesCore/NameRules.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::phonescore {
namespace {

std::optional<PhoneError> ruleVerdict(const QString& name, const QStringList& siblings = {})
{
    const auto checked = NameRules::validate(name, siblings);
    if (checked)
        return std::nullopt;
    return checked.error();
}

QString printableName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        out += c.unicode() < 0x20 || c.unicode() > 0x7E ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'))
                                                        : QString(c);
    return out;
}

TEST(NameRulesTest, RulesInTheirOrder)
{
    struct Case {
        QString name;
        bool acceptable;
    };
    const Case cases[] = {
        {u""_qs, false},
        {u"."_qs, false},
        {u".."_qs, false},
        {u"..."_qs, false},
        {u"foto."_qs, false},
        {u"foto "_qs, false},
        {u" "_qs, false},
        {u"foto\u00a0"_qs, true},  // only U+0020 counts as the space
        {u" foto"_qs, true},
        {u".oculto"_qs, true},
        {u"..a"_qs, true},
        {u"a.b"_qs, true},
        {u"com\ttab"_qs, false},
        {u"linha\nnova"_qs, false},
        {u"fim\r\n"_qs, false},
        {u"del\u007f"_qs, false},
        {QString(QChar(0)) + u"nul"_qs, false},
        {u"\u001f"_qs, false},
        {u"c1\u0080"_qs, true},
        {u"\u00e9t\u00e9"_qs, true},
        {u"\u5199\u771f"_qs, true},
        {u"\U0001F4F7 fotos"_qs, true},
        {u"\u0645\u0644\u0641"_qs, true},
        // The last user-perceived character decides: a mark joined to the full stop or space ends it otherwise.
        {u"a.\u0301"_qs, true},
        {u"a \u0301"_qs, true},
        {u"e\u0301."_qs, false},
        {QString(300, u'x'), true},
        {QString(5000, u'\u00e9'), true},
        {u"\ufffd"_qs, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameRules::isAcceptable(c.name), c.acceptable) << printableName(c.name).toStdString();
        EXPECT_EQ(ruleVerdict(c.name), c.acceptable ? std::nullopt : std::optional(PhoneError::invalidName))
            << printableName(c.name).toStdString();
    }
}

TEST(NameRulesTest, EveryForbiddenCharacterAnywhere)
{
    ASSERT_EQ(NameRules::forbidden.size(), 9u);
    const QString expected = u"\\/:*?\"<>|"_qs;
    for (std::size_t i = 0; i < NameRules::forbidden.size(); ++i) {
        const QChar c(NameRules::forbidden[i]);
        EXPECT_EQ(c, expected[qsizetype(i)]);
        const QString names[] = {QString(c), c + u"abc"_qs, u"ab"_qs + c + u"c"_qs, u"abc"_qs + c,
                                 // joined to a combining mark it is still the character on the device
                                 u"a"_qs + c + u"\u0301b"_qs};
        for (const QString& name : names)
            EXPECT_EQ(ruleVerdict(name), PhoneError::invalidName) << printableName(name).toStdString();
    }
    // Look-alikes are other characters.
    for (const QString& name : {u"a\u2215b"_qs, u"a\uff0fb"_qs, u"a\u2236b"_qs, u"a\uff1ab"_qs})
        EXPECT_EQ(ruleVerdict(name), std::nullopt) << printableName(name).toStdString();
}

TEST(NameRulesTest, NamesThatAreNotUnicodeAreRefused)
{
    // A local name with bytes that are not UTF-8 reaches the rules as lone surrogates: no phone can store it.
    const QString local = FileNameCodec::decode(QByteArrayView("foto\xff\xfe.jpg"));
    ASSERT_TRUE(local.contains(QChar(0xDCFF)));
    const QString cases[] = {local, QString(QChar(0xD800)), u"a"_qs + QChar(0xDC00) + u"b"_qs, u"a"_qs + QChar(0xD83D)};
    for (const QString& name : cases)
        EXPECT_EQ(ruleVerdict(name), PhoneError::invalidName) << printableName(name).toStdString();
    EXPECT_EQ(ruleVerdict(FileNameCodec::decode(QByteArrayView("caf\xc3\xa9.jpg"))), std::nullopt);
}

TEST(NameRulesTest, CollisionsIgnoreCaseAndNormalizationButNotAccents)
{
    struct Case {
        QString name;
        QStringList siblings;
        std::optional<PhoneError> verdict;
    };
    const Case cases[] = {
        {u"Foto.JPG"_qs, {}, std::nullopt},
        {u"Foto.JPG"_qs, {u"foto.jpg"_qs}, PhoneError::nameCollision},
        {u"Foto.JPG"_qs, {u"Foto.JPG"_qs}, PhoneError::nameCollision},
        {u"Foto.JPG"_qs, {u"outra"_qs, u"FOTO.jpg"_qs}, PhoneError::nameCollision},
        {u"Foto.JPG"_qs, {u"Foto.JPEG"_qs, u"Foto.JPG "_qs, u"Foto"_qs}, std::nullopt},
        {u"Caf\u00e9"_qs, {u"Cafe\u0301"_qs}, PhoneError::nameCollision},
        {u"CAFE\u0301"_qs, {u"caf\u00e9"_qs}, PhoneError::nameCollision},
        {u"Caf\u00e9"_qs, {u"Cafe"_qs}, std::nullopt},
        {u"r\u00e9sum\u00e9"_qs, {u"resume"_qs}, std::nullopt},
        {u"Stra\u00dfe"_qs, {u"STRASSE"_qs}, PhoneError::nameCollision},
        {u"\u1e9e"_qs, {u"ss"_qs}, PhoneError::nameCollision},
        {u"\u03a3\u039f\u03a6\u0399\u0391"_qs, {u"\u03c3\u03bf\u03c6\u03b9\u03b1"_qs}, PhoneError::nameCollision},
        {u"\u0130stanbul"_qs, {u"istanbul"_qs}, std::nullopt},
        {u"\uff21"_qs, {u"A"_qs}, std::nullopt},
        {u"Nova pasta"_qs, {u"nova pasta"_qs}, PhoneError::nameCollision},
        {u"\u5199\u771f"_qs, {u"\u5199\u771f"_qs}, PhoneError::nameCollision},
        {u"a"_qs, {u""_qs}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruleVerdict(c.name, c.siblings), c.verdict)
            << printableName(c.name).toStdString() << " among " << printableName(c.siblings.join(u'|')).toStdString();
}

TEST(NameRulesTest, RulesComeBeforeSiblings)
{
    struct Case {
        QString name;
        QStringList siblings;
    };
    const Case cases[] = {
        {u"foto."_qs, {u"foto."_qs}}, {u""_qs, {u""_qs}},       {u"a/b"_qs, {u"A/B"_qs}},
        {u".."_qs, {u".."_qs}},       {u"x\n"_qs, {u"x\n"_qs}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruleVerdict(c.name, c.siblings), PhoneError::invalidName) << printableName(c.name).toStdString();
}

}  // namespace
}  // namespace qv::phonescore
