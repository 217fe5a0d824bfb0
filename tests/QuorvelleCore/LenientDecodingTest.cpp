#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"

using namespace qv;

namespace {

const QString kCategory = QStringLiteral("app.quorvelle.settings");

QJsonObject object(const char* json)
{
    return json::parse(QByteArray(json))->toObject();
}

}  // namespace

TEST(LenientDecodingTest, SingleFields)
{
    struct Case {
        const char* name;
        const char* json;
        std::optional<bool> value;
        QStringList log;
    };
    const Case cases[] = {
        {"missing", R"({})", std::nullopt, {}},
        {"null", R"({"flag":null})", std::nullopt, {}},
        {"good", R"({"flag":true})", true, {}},
        {"wrong type",
         R"({"flag":"yes"})",
         std::nullopt,
         {QStringLiteral("preferência 'flag' ignorada: esperava booleano, encontrou texto")}},
        {"object",
         R"({"flag":{}})",
         std::nullopt,
         {QStringLiteral("preferência 'flag' ignorada: esperava booleano, encontrou objeto")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture capture;
        EXPECT_EQ(lenient<bool>(object(c.json), u"flag"), c.value);
        EXPECT_EQ(capture.messages(kCategory), c.log);
        for (const auto& r : capture.records())
            EXPECT_EQ(r.type, QtCriticalMsg);
    }
}

TEST(LenientDecodingTest, ListsAndDictionaries)
{
    {
        test::LogCapture capture;
        EXPECT_EQ(lenientArray<int>(object(R"({"n":[1,"2",3]})"), u"n"), (QList<int>{1, 3}));
        EXPECT_EQ(capture.messages(kCategory), QStringList{QStringLiteral("preferência 'n': 1 item(ns) ignorado(s)")});
    }
    {
        test::LogCapture capture;  // a null element of a non-optional list is dropped and counted
        EXPECT_EQ(lenientArray<int>(object(R"({"n":[null,4]})"), u"n"), (QList<int>{4}));
        EXPECT_EQ(capture.messages(kCategory), QStringList{QStringLiteral("preferência 'n': 1 item(ns) ignorado(s)")});
    }
    {
        test::LogCapture capture;  // an object where a list belongs: the "ignorada" line, not the count
        EXPECT_EQ(lenientArray<int>(object(R"({"n":{"a":1}})"), u"n"), std::nullopt);
        EXPECT_EQ(capture.messages(kCategory),
                  QStringList{QStringLiteral("preferência 'n' ignorada: esperava lista, encontrou objeto")});
    }
    {
        test::LogCapture capture;
        EXPECT_EQ(lenientArray<int>(object(R"({"m":[]})"), u"n"), std::nullopt);
        EXPECT_EQ(lenientArray<int>(object(R"({"n":[]})"), u"n"), QList<int>{});
        EXPECT_TRUE(capture.messages().isEmpty());
    }
    {
        test::LogCapture capture;  // every entry fails: empty, not absent
        const auto d = lenientDictionary<int>(object(R"({"d":{"a":"x","b":[],"c":1.5}})"), u"d");
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isEmpty());
        EXPECT_EQ(capture.messages(kCategory),
                  QStringList{QStringLiteral("preferência 'd': 3 entrada(s) ignorada(s)")});
    }
    {
        test::LogCapture capture;
        const auto d = lenientDictionary<int>(object(R"({"d":{"a":1,"b":"2"}})"), u"d");
        EXPECT_EQ(d, (QMap<QString, int>{{QStringLiteral("a"), 1}}));
        EXPECT_EQ(capture.messages(kCategory),
                  QStringList{QStringLiteral("preferência 'd': 1 entrada(s) ignorada(s)")});
    }
}

// A record decoded field by field: a clean record logs nothing at all.
TEST(LenientDecodingTest, CleanRecordLogsNothing)
{
    test::LogCapture capture;
    const QJsonObject o = object(R"({"name":"x","count":3,"tags":["a","b"],"limits":{"a":1}})");
    EXPECT_EQ(lenient<QString>(o, u"name"), QStringLiteral("x"));
    EXPECT_EQ(lenient<int>(o, u"count"), 3);
    EXPECT_EQ(lenientArray<QString>(o, u"tags")->size(), 2);
    EXPECT_EQ(lenientDictionary<int>(o, u"limits")->size(), 1);
    EXPECT_TRUE(capture.records().isEmpty());
}
