#include <QSet>

#include <gtest/gtest.h>

#include "QuorvelleCore/System/SystemSetting.h"

using namespace qv;

TEST(PropertyListValueTest, JsonForm)
{
    struct Case {
        PropertyListValue value;
        const char* json;
    };
    const Case cases[] = {
        {{false}, R"({"bool":{"_0":false}})"},
        {{qint64(-9007199254740993)}, R"({"int":{"_0":-9007199254740993}})"},
        {{2.5}, R"({"double":{"_0":2.5}})"},
        {{QStringLiteral("ä")}, R"({"string":{"_0":"ä"}})"},
        {{}, R"({"absent":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json::encodeBytes(c.value), QByteArray(c.json));
        const auto back = json::decodeBytes<PropertyListValue>(c.json);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.value);
    }
    // The case survives a round trip even when the number is integral.
    EXPECT_EQ(json::decodeBytes<PropertyListValue>(R"({"double":{"_0":3}})").value(), PropertyListValue{3.0});
    EXPECT_NE(PropertyListValue{3.0}, PropertyListValue{qint64(3)});
    EXPECT_NE(qHash(PropertyListValue{true}), qHash(PropertyListValue{qint64(1)}));
    // Members with other names are ignored.
    EXPECT_EQ(json::decodeBytes<PropertyListValue>(R"({"bool":{"_0":true},"x":1})").value(), PropertyListValue{true});
}

TEST(PropertyListValueTest, Refusals)
{
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"x":1})", "Invalid number of keys found, expected one."},
        {R"({"bool":{"_0":true},"int":{"_0":1}})", "Invalid number of keys found, expected one."},
        {R"({"int":{"_0":1.5}})", nullptr},
        {R"({"bool":{"_0":1}})", nullptr},
        {R"({"string":{}})", nullptr},
        {R"({"absent":null})", nullptr},
        {R"([])", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto d = json::decodeBytes<PropertyListValue>(c.json);
        ASSERT_FALSE(d);
        if (c.error) {
            EXPECT_EQ(d.error().description, QString::fromUtf8(c.error));
        }
    }
}

TEST(SystemSettingTest, JsonFormAndTolerance)
{
    const SystemSetting s{QStringLiteral("id1"),
                          QStringLiteral("org.example"),
                          {{QStringLiteral("k"), PropertyListValue{qint64(2)}}},
                          QStringLiteral("t"),
                          QStringLiteral("proc")};
    const QByteArray bytes =
        R"({"domain":"org.example","id":"id1","keys":{"k":{"int":{"_0":2}}},"restartProcess":"proc","titleKey":"t"})";
    EXPECT_EQ(json::encodeBytes(s), bytes);
    EXPECT_EQ(json::decodeBytes<SystemSetting>(bytes).value(), s);

    auto withoutRestart = s;
    withoutRestart.restartProcess.reset();
    EXPECT_FALSE(json::encode(withoutRestart).toObject().contains(u"restartProcess"));

    EXPECT_EQ(json::decodeBytes<SystemSetting>("{}").value(), SystemSetting{});
    EXPECT_EQ(json::decodeBytes<SystemSetting>(R"({"id":null,"restartProcess":null})").value(), SystemSetting{});
    for (const char* bad : {R"({"id":1})", R"({"keys":[]})", R"({"keys":{"k":{"int":{"_0":"2"}}}})",
                            R"({"restartProcess":false})", R"({"titleKey":{}})", R"("x")"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(json::decodeBytes<SystemSetting>(bad));
    }
}

TEST(SystemSettingTest, NativeTiling)
{
    const auto& s = SystemSetting::nativeTiling();
    EXPECT_EQ(s.id, QStringLiteral("nativeTiling"));
    EXPECT_EQ(s.titleKey, QStringLiteral("setting.nativeTiling"));
    EXPECT_FALSE(s.restartProcess);
    ASSERT_FALSE(s.keys.isEmpty());
    for (const auto& v : s.keys)
        EXPECT_EQ(v, PropertyListValue{false});
    EXPECT_EQ(json::decode<SystemSetting>(json::encode(s)).value(), s);
    EXPECT_EQ(QSet<SystemSetting>({s, s}).size(), 1);
}
