#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

using namespace qv;

TEST(JsonTest, IntegersAreRangeChecked)
{
    struct Case {
        const char* json;
        std::optional<int> asU8;
        std::optional<int> asI32;
    };
    const Case cases[] = {
        {"0", 0, 0},
        {"255", 255, 255},
        {"256", std::nullopt, 256},
        {"-1", std::nullopt, -1},
        {"3.0", 3, 3},
        {"3.5", std::nullopt, std::nullopt},
        {"1e300", std::nullopt, std::nullopt},
        {"2147483648", std::nullopt, std::nullopt},
        {"-2147483648", std::nullopt, -2147483647 - 1},
        {"\"3\"", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto u8 = json::decodeBytes<quint8>(QByteArray(c.json));
        ASSERT_EQ(u8.has_value(), c.asU8.has_value());
        if (u8) {
            EXPECT_EQ(int(*u8), *c.asU8);
        }
        const auto i32 = json::decodeBytes<qint32>(QByteArray(c.json));
        ASSERT_EQ(i32.has_value(), c.asI32.has_value());
        if (i32) {
            EXPECT_EQ(*i32, *c.asI32);
        }
    }
}

// Near 2^63 a double is no qint64: the bounds are exclusive powers of two, compared before any cast.
TEST(JsonTest, WideIntegersUseExclusivePowerOfTwoBounds)
{
    constexpr qint64 min64 = std::numeric_limits<qint64>::min();
    constexpr qint64 max64 = std::numeric_limits<qint64>::max();
    struct Case {
        const char* name;
        QJsonValue value;
        std::optional<qint64> asI64;
        std::optional<quint64> asU64;
    };
    const Case cases[] = {
        {"2^63", QJsonValue(0x1p63), std::nullopt, quint64(1) << 63},
        {"2^63 as text", *json::parse("9223372036854775808"), std::nullopt, quint64(1) << 63},
        {"INT64_MAX as text", *json::parse("9223372036854775807"), max64, quint64(max64)},
        {"largest double below 2^64", QJsonValue(0x1p64 - 2048), std::nullopt, quint64(18446744073709549568ull)},
        {"2^64", QJsonValue(0x1p64), std::nullopt, std::nullopt},
        {"UINT64_MAX as text", *json::parse("18446744073709551615"), std::nullopt, std::nullopt},
        {"-2^63", QJsonValue(min64), min64, std::nullopt},
        // The nearest double, and so the number JSON reads, is -2^63 itself.
        {"-2^63 - 1024", QJsonValue(-0x1p63 - 1024), min64, std::nullopt},
        {"-2^63 - 4096", QJsonValue(-0x1p63 - 4096), std::nullopt, std::nullopt},
        {"-1", QJsonValue(-1), -1, std::nullopt},
        {"0.5 is no integer", QJsonValue(0.5), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto i64 = json::decode<qint64>(c.value);
        ASSERT_EQ(i64.has_value(), c.asI64.has_value());
        if (i64) {
            EXPECT_EQ(*i64, *c.asI64);
        }
        const auto u64 = json::decode<quint64>(c.value);
        ASSERT_EQ(u64.has_value(), c.asU64.has_value());
        if (u64) {
            EXPECT_EQ(*u64, *c.asU64);
        }
    }
}

TEST(JsonTest, UnsignedValuesJsonCannotHoldAreEncodingErrors)
{
    struct Case {
        const char* name;
        quint64 value;
        bool encodes;
    };
    const Case cases[] = {
        {"0", 0, true},
        {"INT64_MAX", quint64(std::numeric_limits<qint64>::max()), true},
        {"2^63", quint64(1) << 63, true},
        {"largest double below 2^64", 18446744073709549568ull, true},
        {"2^63 + 1", (quint64(1) << 63) + 1, false},
        {"UINT64_MAX", std::numeric_limits<quint64>::max(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto encoded = json::encode(c.value);
        ASSERT_EQ(encoded.has_value(), c.encodes);
        if (encoded) {
            EXPECT_EQ(json::decodeBytes<quint64>(json::toBytes(*encoded)), c.value);
        }
    }
    EXPECT_EQ(json::toBytes(json::encode(std::numeric_limits<qint64>::min())), QByteArray("-9223372036854775808"));
}

// A stored date may be any number: one that no time point holds is an error, never a wrapped date.
TEST(JsonTest, DatesOutsideATimePointAreRefused)
{
    struct Case {
        const char* name;
        double seconds;
        bool decodes;
    };
    const Case cases[] = {
        {"0 s", 0, true},
        {"year 2260", 8.2e9, true},
        {"year 1678", -1.02e10, true},
        {"year 2263", 8.25e9, false},
        {"year 1676", -1.021e10, false},
        {"1e12 s", 1e12, false},
        {"1e300 s", 1e300, false},
        {"-1e300 s", -1e300, false},
        {"-2^63 - 1024 s", -0x1p63 - 1024, false},
        {"2^63 s", 0x1p63, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = json::decode<WallClock::time_point>(QJsonValue(c.seconds));
        ASSERT_EQ(t.has_value(), c.decodes);
        EXPECT_EQ(fromReferenceSeconds(c.seconds).has_value(), c.decodes);
        if (t) {
            EXPECT_NEAR(toReferenceSeconds(*t), c.seconds, 1e-3);
        }
    }
    for (const double notFinite : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(fromReferenceSeconds(notFinite));
    }
}

TEST(JsonTest, ScalarsContainersAndDates)
{
    EXPECT_EQ(json::toBytes(QJsonValue(QStringLiteral("é\""))), QByteArray("\"é\\\"\""));
    EXPECT_EQ(json::parse("  42 ")->toInt(), 42);
    EXPECT_FALSE(json::parse("{"));
    EXPECT_FALSE(json::parse(""));
    EXPECT_FALSE(json::parse("1 2"));

    const QList<int> list{1, 2, 3};
    EXPECT_EQ(json::encodeBytes(list), QByteArray("[1,2,3]"));
    EXPECT_FALSE(json::decodeBytes<QList<int>>("[1,\"2\",3]"));  // strict: one bad element fails it
    const auto map = json::decodeBytes<QMap<QString, bool>>(R"({"b":true,"a":false})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->value(QStringLiteral("b")), true);
    EXPECT_EQ(*json::decodeBytes<std::optional<int>>("null"), std::optional<int>());

    // Dates are seconds since 2001-01-01.
    const auto t = WallClock::time_point(std::chrono::seconds(978307200 + 60));
    EXPECT_EQ(json::encode(t).toDouble(), 60.0);
    EXPECT_EQ(*json::decode<WallClock::time_point>(QJsonValue(60.0)), t);

    EXPECT_EQ(*json::decodeBytes<QByteArray>("\"AAEC\""), QByteArray("\x00\x01\x02", 3));
    EXPECT_FALSE(json::decodeBytes<QByteArray>("\"A*\""));
}

TEST(JsonTest, OrderedObjectsKeepTheirOrderAtAnyDepth)
{
    const QJsonObject zone = json::orderedObject({{QStringLiteral("x"), 0},
                                                  {QStringLiteral("y"), 0.5},
                                                  {QStringLiteral("width"), 1},
                                                  {QStringLiteral("height"), 2}});
    struct Case {
        const char* name;
        QJsonValue value;
        const char* bytes;
    };
    QJsonObject later = zone;
    later.insert(QStringLiteral("b"), true);
    later.insert(QStringLiteral("a"), false);
    QJsonObject removed = zone;
    removed.remove(QStringLiteral("y"));
    const Case cases[] = {
        {"ordered object", zone, R"({"x":0,"y":0.5,"width":1,"height":2})"},
        {"inside an array", QJsonArray{zone, 3}, R"([{"x":0,"y":0.5,"width":1,"height":2},3])"},
        {"inside a sorted object", QJsonObject{{"z", 1}, {"a", zone}},
         R"({"a":{"x":0,"y":0.5,"width":1,"height":2},"z":1})"},
        {"sorted object inside an ordered one",
         json::orderedObject({{QStringLiteral("k"), QJsonObject{{"b", 1}, {"a", "é\""}}}, {QStringLiteral("c"), 1}}),
         R"({"k":{"a":"é\"","b":1},"c":1})"},
        {"members inserted later come last, sorted", later,
         R"({"x":0,"y":0.5,"width":1,"height":2,"a":false,"b":true})"},
        {"removed member", removed, R"({"x":0,"width":1,"height":2})"},
        {"repeated key keeps its first place, last value",
         json::orderedObject({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}),
         R"({"b":3,"a":2})"},
        {"empty", json::orderedObject({}), "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = json::toBytes(c.value);
        EXPECT_EQ(bytes, QByteArray(c.bytes));
        // The bytes read back as the same members: nothing hidden leaks, nothing is lost.
        const auto parsed = json::parse(bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(json::toBytes(*parsed).size(), bytes.size());
    }
}

// Inside an ordered object every key and value is written exactly as Qt writes it: only the order of members differs.
TEST(JsonTest, OrderedObjectsWriteValuesAsQtDoes)
{
    std::mt19937 rng(5);
    const QJsonValue kValues[] = {
        0.1,
        -0.0,
        1e300,
        -1e-300,
        0x1p63,
        qint64(-9007199254740993),
        2.0 / 3.0,
        QStringLiteral("\n\"\x01é/\\"),
        QJsonValue::Null,
        true,
        QJsonArray{1, QStringLiteral("a"), QJsonArray{}},
        QJsonObject{{"b", 1}, {"a", 2}},
    };
    for (int i = 0; i < 500; ++i) {
        const QString key = QString::number(rng() % 100) + QChar(char16_t(0xe0 + rng() % 40)) + QChar(u'"');
        const QJsonValue value = kValues[rng() % std::size(kValues)];
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(json::toBytes(json::orderedObject({{key, value}})),
                  QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact));
    }
}

// Random bytes and random JSON shapes through every decoder: a defined result each time, never a crash.
// Runs under the sanitizer build too.
TEST(JsonTest, RandomInputNeverCrashes)
{
    std::mt19937 rng(20261213);
    static const double kEdges[] = {0x1p63, -0x1p63, 0x1p64,  -0x1p63 - 1024, 0x1p63 - 1024, 0x1p64 - 2048, 1e12,
                                    1e300,  -1e300,  8.245e9, -1.0201e10,     255,           256,           -0.0};
    auto randomValue = [&](auto&& self, int depth) -> QJsonValue {
        switch (rng() % (depth > 3 ? 7 : 9)) {
        case 0:
            return QJsonValue(QJsonValue::Null);
        case 1:
            return bool(rng() % 2);
        case 2:
            return double(int(rng() % 600) - 300) / ((rng() % 3) ? 1.0 : 7.0);
        case 3:
            return QString::number(rng() % 1000);
        case 4:
            return double(rng()) * 1e10;
        case 5:
            return kEdges[rng() % std::size(kEdges)];
        case 6:
            return (rng() % 2 ? 1.0 : -1.0) * std::ldexp(1.0 + double(rng() % 4096) / 4096.0, int(rng() % 1024));
        case 7: {
            QJsonArray a;
            for (int i = int(rng() % 4); i > 0; --i)
                a.append(self(self, depth + 1));
            return a;
        }
        default: {
            QJsonObject o;
            static const char* keys[] = {"key", "modifiers", "primary", "twins", "x"};
            for (int i = int(rng() % 4); i > 0; --i)
                o.insert(QLatin1String(keys[rng() % 5]), self(self, depth + 1));
            return o;
        }
        }
    };
    // What decodes is the number that was stored: an integer equal to it, a date within rounding of it.
    const auto sameNumber = [](auto decodedValue, const QJsonValue& source) {
        return double(decodedValue) == source.toDouble();
    };
    const auto sameDate = [](WallClock::time_point t, const QJsonValue& source) {
        return std::abs(toReferenceSeconds(t) - source.toDouble()) <= 1e-6 * std::max(1.0, std::abs(source.toDouble()));
    };
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        const QJsonValue v = randomValue(randomValue, 0);
        SCOPED_TRACE(json::toBytes(v).toStdString());
        decoded += json::decode<HotkeyBinding>(v).has_value();
        decoded += json::decode<ShortcutPolicy>(v).has_value();
        if (const auto u8 = json::decode<quint8>(v); u8 && ++decoded) {
            EXPECT_TRUE(sameNumber(*u8, v));
        }
        if (const auto i64 = json::decode<qint64>(v); i64 && ++decoded) {
            EXPECT_TRUE(sameNumber(*i64, v));
        }
        if (const auto u64 = json::decode<quint64>(v); u64 && ++decoded) {
            EXPECT_TRUE(sameNumber(*u64, v));
        }
        decoded += json::decode<QList<HotkeyBinding>>(v).has_value();
        if (const auto map = json::decode<QMap<QString, qint64>>(v); map && ++decoded) {
            for (auto it = map->begin(); it != map->end(); ++it) {
                EXPECT_TRUE(sameNumber(it.value(), v.toObject().value(it.key())));
            }
        }
        if (const auto t = json::decode<WallClock::time_point>(v); t && ++decoded) {
            EXPECT_TRUE(sameDate(*t, v));
        }
        QByteArray bytes = json::toBytes(v);
        if (!bytes.isEmpty() && rng() % 2)
            bytes[int(rng() % bytes.size())] = char(rng());
        decoded += json::decodeBytes<HotkeyBinding>(bytes).has_value();
        decoded += json::decodeBytes<ShortcutPolicy>(bytes.left(int(rng() % (bytes.size() + 1)))).has_value();
        if (const auto t = json::decodeBytes<WallClock::time_point>(bytes); t && ++decoded) {
            EXPECT_TRUE(sameDate(*t, *json::parse(bytes)));
        }
    }
    EXPECT_GT(decoded, 0);
}
