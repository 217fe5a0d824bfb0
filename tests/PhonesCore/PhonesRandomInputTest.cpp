#include <random>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "PhonesCore/DeviceIdentity.h"
#include "PhonesCore/NameRules.h"
#include "PhonesCore/PhoneCapabilities.h"
#include "PhonesCore/PhonePath.h"

namespace qv::phonescore {
namespace {

// Any JSON value, a few levels deep, with the keys the phone records read among random ones.
QJsonValue randomPhonesJson(std::mt19937& rng, int depth)
{
    const QString keys[] = {u"components"_qs, u"serial"_qs, u"name"_qs, u"kind"_qs, u"x"_qs};
    const QString texts[] = {u"android"_qs, u"iPhone"_qs,  u"Android"_qs,         u""_qs,
                             u"a/b"_qs,     u"e\u0301"_qs, QString(QChar(0xDC80))};
    switch (std::uniform_int_distribution<int>(0, depth > 0 ? 7 : 4)(rng)) {
    case 0:
        return QJsonValue();
    case 1:
        return bool(rng() & 1);
    case 2: {
        const double numbers[] = {0, -1, 127, 1.5, 9.2233720368547758e18, -9.3e18, 1e300};
        return numbers[rng() % std::size(numbers)];
    }
    case 3:
    case 4:
        return texts[rng() % std::size(texts)];
    case 5: {
        // A record that decodes, then perhaps one member replaced by anything.
        QJsonObject o = rng() & 1 ? QJsonObject{{u"serial"_qs, texts[rng() % std::size(texts)]},
                                                {u"name"_qs, texts[rng() % std::size(texts)]},
                                                {u"kind"_qs, rng() & 1 ? u"android"_qs : u"iPhone"_qs}}
                                  : QJsonObject{{u"components"_qs, QJsonArray{texts[rng() % std::size(texts)]}}};
        if (rng() & 1)
            o.insert(keys[rng() % std::size(keys)], randomPhonesJson(rng, depth - 1));
        return o;
    }
    case 6: {
        QJsonObject o;
        const int n = int(rng() % 4);
        for (int i = 0; i < n; ++i)
            o.insert(keys[rng() % std::size(keys)], randomPhonesJson(rng, depth - 1));
        return o;
    }
    default: {
        QJsonArray a;
        const int n = int(rng() % 4);
        for (int i = 0; i < n; ++i)
            a.append(randomPhonesJson(rng, depth - 1));
        return a;
    }
    }
}

// Decoding takes whatever comes: a value either decodes and codes back to itself, or fails with a reason.
TEST(PhonesRandomInputTest, RecordsDecodeAnyJsonOrSayWhy)
{
    std::mt19937 rng(130);
    int decodedPaths = 0;
    int decodedIdentities = 0;
    for (int i = 0; i < 20000; ++i) {
        const QJsonValue v = randomPhonesJson(rng, 3);
        if (const auto path = PhonePath::fromJson(v)) {
            ++decodedPaths;
            EXPECT_EQ(PhonePath::fromJson(path->toJson())->components(), path->components());
        } else {
            EXPECT_FALSE(path.error().description.isEmpty());
        }
        if (const auto identity = DeviceIdentity::fromJson(v)) {
            ++decodedIdentities;
            EXPECT_EQ(DeviceIdentity::fromJson(identity->toJson()), *identity);
        } else {
            EXPECT_FALSE(identity.error().description.isEmpty());
        }
        if (const auto set = json::decode<PhoneCapabilities>(v)) {
            EXPECT_EQ(json::decode<PhoneCapabilities>(set->toJson()), *set);
        }
    }
    EXPECT_GT(decodedPaths, 0);
    EXPECT_GT(decodedIdentities, 0);
}

// Coded bytes with bytes changed: never a crash, and whatever still decodes codes again.
TEST(PhonesRandomInputTest, MutatedCodedBytes)
{
    std::mt19937 rng(1130);
    const QByteArray seeds[] = {
        json::encodeBytes(PhonePath({u"DCIM"_qs, u"Caf\u00e9"_qs, u""_qs})),
        json::encodeBytes(DeviceIdentity{u"SN-1"_qs, u"Telefone do Jo\u00e3o"_qs, PhoneKind::iPhone}),
    };
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes = seeds[rng() % std::size(seeds)];
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = qsizetype(rng() % quint64(bytes.size()));
            switch (rng() % 3) {
            case 0:
                bytes[at] = char(rng());
                break;
            case 1:
                bytes.remove(at, 1);
                break;
            default:
                bytes.insert(at, char(rng()));
            }
        }
        if (const auto path = json::decodeBytes<PhonePath>(bytes)) {
            EXPECT_TRUE(json::decodeBytes<PhonePath>(json::encodeBytes(*path)));
        }
        if (const auto identity = json::decodeBytes<DeviceIdentity>(bytes)) {
            EXPECT_EQ(json::decodeBytes<DeviceIdentity>(json::encodeBytes(*identity)), *identity);
        }
    }
}

// Names of any UTF-16 units: what the rules accept holds no forbidden or control unit and no lone surrogate, and
// always collides with itself in another letter case and normalization form.
TEST(PhonesRandomInputTest, NameRulesOverAnyUnits)
{
    std::mt19937 rng(2130);
    const char16_t pool[] = {u'a', u'B', u'.',  u' ',  u'/',   u'\\',  u':',   u'\n',  0x7F,   0x80, 0x301,
                             0xE9, 0xDF, 0x130, 0x3A3, 0xD83D, 0xDCF7, 0xDC80, 0xFFFD, 0x5199, u'|', u'"'};
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        QString name;
        const int length = int(rng() % 8);
        for (int k = 0; k < length; ++k)
            name.append(QChar(pool[rng() % std::size(pool)]));
        const auto verdict = NameRules::validate(name, {});
        EXPECT_EQ(verdict.has_value(), NameRules::isAcceptable(name));
        if (!verdict) {
            EXPECT_EQ(verdict.error(), PhoneError::invalidName);
            continue;
        }
        ++accepted;
        EXPECT_FALSE(name.isEmpty());
        for (qsizetype k = 0; k < name.size(); ++k) {
            const char16_t u = name[k].unicode();
            EXPECT_FALSE(u < 0x20 || u == 0x7F) << k;
            EXPECT_FALSE(std::find(NameRules::forbidden.begin(), NameRules::forbidden.end(), u)
                         != NameRules::forbidden.end());
            if (name[k].isHighSurrogate()) {
                ASSERT_TRUE(k + 1 < name.size() && name[k + 1].isLowSurrogate());
                ++k;
            } else {
                EXPECT_FALSE(name[k].isSurrogate());
            }
        }
        const QString other = name.toUpper().normalized(QString::NormalizationForm_D);
        const auto collision = NameRules::validate(name, {other});
        ASSERT_FALSE(collision) << name.toStdString();
        EXPECT_EQ(collision.error(), PhoneError::nameCollision);
    }
    EXPECT_GT(accepted, 100);
}

}  // namespace
}  // namespace qv::phonescore
