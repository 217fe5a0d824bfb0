#include <QProcess>

#include "Common/Qvctl.h"
#include <gtest/gtest.h>

namespace {

using qv::test::qvctl;

}  // namespace

TEST(QvctlCoreTest, Binding)
{
    struct Case {
        const char* json;
        int exit;
        const char* out;
    };
    const Case cases[] = {
        {R"({"key":123,"modifiers":3})", 0, "⌃⌥←"},
        {R"({"key":21,"modifiers":12})", 0, "⇧⌘4"},
        {R"({"key":0,"modifiers":0})", 0, "A"},
        {R"({"key":10,"modifiers":1})", 1, "undecodable"},
        {R"({"key":123,"modifiers":256})", 1, "undecodable"},
        {R"(not json)", 1, "undecodable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = qvctl({QStringLiteral("binding"), QString::fromUtf8(c.json)});
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    }
}

TEST(QvctlCoreTest, Propose)
{
    struct Case {
        const char* json;
        int exit;
        const char* out;
    };
    const Case cases[] = {
        {R"({"key":49,"modifiers":0,"owner":"snap","action":"left"})", 0, "rejectedNoModifier"},
        {R"({"key":49,"modifiers":1,"owner":"snap","action":"left"})", 0, "rejectedReservedBySystem"},
        {R"({"key":49,"modifiers":3,"owner":"snap","action":"left"})", 0, "accepted ⌃⌥␣"},
        {R"({"key":9,"modifiers":12,"owner":"snap","action":"left",
             "claims":[{"owner":"clipboard","action":"open","binding":{"key":9,"modifiers":12}}]})",
         0, "conflict clipboard/open"},
        {R"({"key":9,"modifiers":12,"owner":"snap","action":"left","current":{"key":9,"modifiers":12},
             "claims":[{"owner":"clipboard","action":"open","binding":{"key":9,"modifiers":12}}]})",
         0, "accepted ⇧⌘V"},
        {R"({"key":9,"owner":"snap","action":"left"})", 1, "undecodable"},
        {R"([1,2])", 1, "undecodable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = qvctl({QStringLiteral("propose"), QString::fromUtf8(c.json)});
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    }
}
