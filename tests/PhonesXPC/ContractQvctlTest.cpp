#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

using qv::test::qvctl;

// The record through qvctl and back, and its refusals: a wrong line exits 2, a record that does not decode 1.
TEST(PhonesContractQvctlTest, recordAndErrorCodeVerbs)
{
    const struct {
        QStringList args;
        int exitCode;
        const char* out;  // nullptr when only the exit code matters
    } cases[] = {
        {{"phones", "dto", "encode", R"({"id":"o1","parentID":"o0","name":"x"})"},
         0,
         "a5626964626f3168706172656e744944626f30646e616d656178686973466f6c646572f46c6361706162696c697469657300"},
        {{"phones", "dto", "decode",
          "a5626964626f3168706172656e744944626f30646e616d656178686973466f6c646572f46c6361706162696c697469657300"},
         0,
         R"({"id":"o1","parentID":"o0","name":"x","isFolder":false,"capabilities":0})"},
        // "name" missing
        {{"phones", "dto", "decode", "a2626964626f3168706172656e744944626f30"}, 1, "no record"},
        // truncated
        {{"phones", "dto", "decode", "a5626964626f3168706172"}, 1, "no record"},
        {{"phones", "dto", "decode", "a5 62"}, 2, nullptr},
        {{"phones", "dto", "decode", "abc"}, 2, nullptr},
        {{"phones", "dto", "encode", R"({"id":"o1","parentID":"o0"})"}, 2, nullptr},
        {{"phones", "dto", "encode", R"({"id":"o1","parentID":"o0","name":"x","size":1.5})"}, 2, nullptr},
        {{"phones", "dto", "encode", R"({"id":"o1","parentID":"o0","name":"x","modified":1e300})"}, 2, nullptr},
        {{"phones", "dto", "encode", "[1]"}, 2, nullptr},
        {{"phones", "error-code", "9"}, 0, "fileTooLarge"},
        {{"phones", "error-code", "0"}, 0, "disconnected"},
        {{"phones", "error-code", "10"}, 1, "none"},
        {{"phones", "error-code", "-1"}, 1, "none"},
        {{"phones", "error-code", "1e400"}, 2, nullptr},
        {{"phones", "error-code"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(u' ').toStdString() << ": " << result.err.toStdString();
        if (c.out) {
            EXPECT_EQ(result.out, QString::fromUtf8(c.out)) << c.args.join(u' ').toStdString();
        }
    }
    // A size at the signed 64-bit top goes through whole, as decimal text.
    const auto big =
        qvctl({"phones", "dto", "encode", R"({"id":"o","parentID":"p","name":"n","size":"9223372036854775807"})"});
    ASSERT_EQ(big.exitCode, 0);
    const auto back = qvctl({"phones", "dto", "decode", big.out});
    EXPECT_TRUE(back.out.contains(QStringLiteral("\"size\":\"9223372036854775807\""))) << back.out.toStdString();
}

}  // namespace
