#include "Platform/LazyLibrary.h"

#include <gtest/gtest.h>

namespace {

using qv::LazyLibrary;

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

}  // namespace
