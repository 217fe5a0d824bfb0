#include <gtest/gtest.h>

#include "QuorvelleCore/Documents/RecentFiles.h"

using namespace qv;

TEST(RecentFilesTest, RecordsNewestFirstWithoutDuplicatesUpToTen)
{
    RecentFiles r;
    for (int i = 0; i < 11; ++i)
        r.record(QStringLiteral("/d/f%1").arg(i));
    ASSERT_EQ(r.paths().size(), 10);
    EXPECT_EQ(r.paths().first(), QStringLiteral("/d/f10"));
    EXPECT_EQ(r.paths().last(), QStringLiteral("/d/f1"));

    r.record(QStringLiteral("/d/f5"));
    EXPECT_EQ(r.paths().size(), 10);
    EXPECT_EQ(r.paths().first(), QStringLiteral("/d/f5"));

    // Standardised before comparing: ".." and doubled separators resolve to the stored path.
    r.record(QStringLiteral("/d/x/..//f7"));
    EXPECT_EQ(r.paths().first(), QStringLiteral("/d/f7"));
    EXPECT_EQ(r.paths().count(QStringLiteral("/d/f7")), 1);

    // Canonically equivalent spellings are one document.
    r.record(QStringLiteral("/d/caf\u00e9"));
    r.record(QStringLiteral("/d/cafe\u0301"));
    EXPECT_EQ(r.paths().size(), 10);
    EXPECT_EQ(r.paths().first(), QStringLiteral("/d/cafe\u0301"));

    r.remove(QStringLiteral("/d/nothing"));
    EXPECT_EQ(r.paths().size(), 10);
    r.remove(QStringLiteral("/d/./f5"));
    EXPECT_FALSE(r.paths().contains(QStringLiteral("/d/f5")));
    r.clear();
    EXPECT_TRUE(r.isEmpty());
}

TEST(RecentFilesTest, DecodingRepairsTheList)
{
    QStringList stored{QStringLiteral("/a"), QString(), QStringLiteral("/a")};
    for (int i = 0; i < 12; ++i)
        stored << QStringLiteral("/p%1").arg(i);
    const auto decoded =
        json::decode<RecentFiles>(QJsonObject{{QStringLiteral("paths"), QJsonArray::fromStringList(stored)}});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->paths().size(), 10);
    EXPECT_EQ(decoded->paths().first(), QStringLiteral("/a"));
    EXPECT_EQ(decoded->paths()[1], QStringLiteral("/p0"));

    EXPECT_TRUE(json::decodeBytes<RecentFiles>("{}")->isEmpty());
    EXPECT_TRUE(json::decodeBytes<RecentFiles>(R"({"paths":null})")->isEmpty());
    EXPECT_FALSE(json::decodeBytes<RecentFiles>(R"({"paths":[1]})"));
    EXPECT_FALSE(json::decodeBytes<RecentFiles>(R"({"paths":"/a"})"));
    EXPECT_EQ(json::encodeBytes(RecentFiles({QStringLiteral("/a")})), QByteArray(R"({"paths":["/a"]})"));
}

TEST(RecentFilesTest, TitlesTellSameNamesApart)
{
    const RecentFiles r({QStringLiteral("/x/A/Notes.txt"), QStringLiteral("/x/B/notes.TXT"),
                         QStringLiteral("/x/C/other.png"), QStringLiteral("/Notes.txt")});
    EXPECT_EQ(r.menuTitles(), (QStringList{QStringLiteral("Notes.txt \u2014 A"), QStringLiteral("notes.TXT \u2014 B"),
                                           QStringLiteral("other.png"), QStringLiteral("Notes.txt")}));
    EXPECT_EQ(r.urls().first(), QUrl(QStringLiteral("file:///x/A/Notes.txt")));
}

TEST(RecentFilesTest, AnInstanceMayKeepItsOwnCountAndCompareExactly)
{
    const QString composed = QString::fromUtf8("/caf\u00e9");
    const QString decomposed = QString::fromUtf8("/cafe\u0301");
    RecentFiles canonical({composed, decomposed});
    EXPECT_EQ(canonical.paths(), QStringList{composed}) << "canonically equivalent spellings are one by default";

    RecentFiles exact({composed, decomposed, QStringLiteral("/b"), QStringLiteral("/c")}, 3,
                      RecentFiles::Comparison::exact);
    EXPECT_EQ(exact.paths(), (QStringList{composed, decomposed, QStringLiteral("/b")}));
    exact.record(QStringLiteral("/d/"));
    EXPECT_EQ(exact.paths(), (QStringList{QStringLiteral("/d"), composed, decomposed}));
    exact.setMaximumCount(1);
    EXPECT_EQ(exact.paths(), QStringList{QStringLiteral("/d")});
    exact.setMaximumCount(-2);
    EXPECT_EQ(exact.maximumCount(), 0);
    EXPECT_TRUE(exact.isEmpty());
    exact.record(QStringLiteral("/e"));
    EXPECT_TRUE(exact.isEmpty());
    EXPECT_EQ(RecentFiles({}, -1).maximumCount(), 0);
}
