#include "Platform/LazyLibrary.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "Common/LogCapture.h"
#include "LazyLibraryTestPlugin.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace {

using qv::LazyLibrary;
using qv::test::LazyTestTable;

Q_LOGGING_CATEGORY(lcLazyTest, "app.quorvelle.test.lazy")

TEST(LazyLibraryTest, ResolvesTheFunctionsOfASystemLibraryAndNamesTheMissingOnes)
{
    const auto zlib = LazyLibrary::system("libz.so.1");
    ASSERT_TRUE(zlib.has_value()) << qPrintable(zlib.error());

    const char* (*version)() = nullptr;
    QString missing;
    ASSERT_TRUE(zlib->resolve("zlibVersion", version, missing));
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(version()[0], '1');

    int (*absent)(int) = reinterpret_cast<int (*)(int)>(1);
    EXPECT_FALSE(zlib->resolve("qv_no_such_function", absent, missing));
    EXPECT_FALSE(zlib->resolve("qv_nor_this_one", absent, missing));
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(missing, QStringLiteral("qv_no_such_function, qv_nor_this_one"));
}

TEST(LazyLibraryTest, AMissingLibraryOrPluginGivesTheLoadersReason)
{
    for (const char* name : {"libqv-no-such-library.so.7", "/nonexistent/libz.so.1"}) {
        const auto lib = LazyLibrary::system(name);
        ASSERT_FALSE(lib.has_value()) << name;
        EXPECT_TRUE(lib.error().contains(QString::fromLatin1(name).section(u'/', -1))) << qPrintable(lib.error());
    }
    const auto plugin = LazyLibrary::plugin("libquorvelle-no-such-plugin.so");
    ASSERT_FALSE(plugin.has_value());
    EXPECT_TRUE(plugin.error().contains(QStringLiteral("libquorvelle-no-such-plugin.so")))
        << qPrintable(plugin.error());
}

struct ZlibTable {
    const char* (*version)() = nullptr;
    unsigned long (*crc)(unsigned long, const unsigned char*, unsigned) = nullptr;
    int (*absent)() = nullptr;
};

TEST(LazyLibraryTest, ATableOfFunctionsIsAllOrNothingAndItsWarningNamesOnlyTheMissingOnes)
{
    qv::test::LogCapture capture;
    const auto complete = LazyLibrary::functions(
        "libz.so.1", lcLazyTest(), "Tests cannot run:",
        std::tuple{std::pair{"zlibVersion", &ZlibTable::version}, std::pair{"crc32", &ZlibTable::crc}});
    ASSERT_TRUE(complete.has_value());
    EXPECT_EQ(complete->version()[0], '1');
    EXPECT_EQ(complete->crc(0, reinterpret_cast<const unsigned char*>("a"), 1), 0xe8b7be43u);
    EXPECT_TRUE(capture.messages().isEmpty());

    // Found functions around a missing one give no table either.
    const auto partial = LazyLibrary::functions("libz.so.1", lcLazyTest(), "Tests cannot run:",
                                                std::tuple{std::pair{"zlibVersion", &ZlibTable::version},
                                                           std::pair{"qv_no_such_function", &ZlibTable::absent},
                                                           std::pair{"crc32", &ZlibTable::crc}});
    EXPECT_FALSE(partial.has_value());
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.test.lazy")),
              QStringList{QStringLiteral("Tests cannot run: libz.so.1 lacks qv_no_such_function")});
}

bool answers(const LazyTestTable& table)
{
    return table.answer;
}

int g_inspected = 0;

bool answersBoth(const LazyTestTable& table)
{
    ++g_inspected;
    return table.answer && table.missing;
}

TEST(LazyLibraryTest, APluginsTableIsTakenOnlyOfItsVersionAndComplete)
{
    const QByteArray plugin = qv::FileNameCodec::encode(QV_LAZY_TEST_PLUGIN);
    struct Case {
        const char* what;
        const char* entryPoint;
        int version;
        bool (*complete)(const LazyTestTable&);
        QString reason;
        int inspected;
    };
    const Case cases[] = {
        {"usable", "qv_test_lazy_table", 3, &answers, {}, 0},
        {"another version, never looked into", "qv_test_lazy_table", 4, &answersBoth,
         QStringLiteral("version 3, 4 expected"), 0},
        {"a function missing", "qv_test_lazy_table", 3, &answersBoth, QStringLiteral("an incomplete function table"),
         1},
        {"no entry point", "qv_no_such_table", 3, &answers, QStringLiteral("no function qv_no_such_table"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::test::LogCapture capture;
        g_inspected = 0;
        const LazyTestTable* table = LazyLibrary::pluginFunctions<LazyTestTable>(
            plugin.constData(), c.entryPoint, c.version, c.complete, lcLazyTest(), "Tests cannot run:");
        EXPECT_EQ(g_inspected, c.inspected);
        const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.test.lazy"));
        if (c.reason.isEmpty()) {
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->answer(), 42);
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(lines,
                  QStringList{QStringLiteral("Tests cannot run: %1 - %2").arg(QString::fromLatin1(plugin), c.reason)});
    }
}

}  // namespace
