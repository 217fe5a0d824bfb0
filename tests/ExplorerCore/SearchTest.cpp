// Searching: the engine choice and its status keys, the metadata index's stand-in, and the scan over a fixture
// tree of a few thousand files (walk order, options, contents, ZIP members, stops) and over a real link loop.
#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/ScanEngine.h"
#include "ExplorerCore/SearchStatus.h"
#include "ExplorerCore/SpotlightEngine.h"
#include "ExplorerTestSupport.h"
#include "Platform/FileNameCodec.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

/// A ZIP archive made by libarchive in memory: stored members with the given names (a trailing "/" makes a folder).
QByteArray zipOf(const QStringList& names)
{
    QByteArray out(1 << 20, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const QString& name : names) {
        archive_entry* e = archive_entry_new();
        const QByteArray utf8 = name.toUtf8();
        archive_entry_set_pathname_utf8(e, utf8.constData());
        const bool folder = name.endsWith(u'/');
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, folder ? 0 : 5);
        archive_write_header(a, e);
        if (!folder)
            archive_write_data(a, "hello", 5);
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.resize(qsizetype(used));
    return out;
}

struct SearchRun {
    QList<SearchHit> hits;
    std::optional<SearchFailure> failure;
    SearchProgress last;
    int progressReports = 0;

    QStringList paths() const
    {
        QStringList out;
        for (const SearchHit& h : hits)
            out << (h.innerPath ? h.entry.id + u'!' + *h.innerPath : h.entry.id);
        return out;
    }
};

SearchRun scan(std::shared_ptr<const FileSystemService> fs, const SearchQuery& query, int stopReadingAfter = -1,
               std::stop_source* stopAfterFirstFolder = nullptr)
{
    SearchRun ran;
    std::stop_source own;
    std::stop_source& stop = stopAfterFirstFolder ? *stopAfterFirstFolder : own;
    const auto result = ScanEngine(std::move(fs))
                            .run(
                                query,
                                [&](const SearchHit& hit) {
                                    ran.hits.append(hit);
                                    return stopReadingAfter < 0 || ran.hits.size() < stopReadingAfter;
                                },
                                [&](const SearchProgress& p) {
                                    ran.last = p;
                                    ++ran.progressReports;
                                    if (stopAfterFirstFolder)
                                        stop.request_stop();
                                },
                                stop.get_token());
    if (!result)
        ran.failure = result.error();
    return ran;
}

SearchQuery query(const char* text, SearchScope scope = SearchScope::folder(s("/r")), SearchOptions options = {})
{
    return SearchQuery{s(text), scope, options};
}

TEST(SearchQueryTest, EngineKindAndStatusKeyOverEveryCombination)
{
    for (int bits = 0; bits < 32; ++bits) {
        SearchQuery q;
        const bool available = bits & 1;
        q.options = SearchOptions{bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16)};
        const SearchEngineKind kind = q.engineKind(available);
        const bool hidden = bits & 4;
        const bool system = bits & 8;
        const SearchEngineKind expected = !available ? SearchEngineKind::scan(ScanReason::spotlightUnavailable)
                                          : hidden   ? SearchEngineKind::scan(ScanReason::hiddenRequested)
                                          : system   ? SearchEngineKind::scan(ScanReason::systemRequested)
                                                     : SearchEngineKind::spotlight();
        EXPECT_EQ(kind, expected) << bits;
        const QString key = !available ? s("explorer.search.status.scan.spotlightUnavailable")
                            : hidden   ? s("explorer.search.status.scan.hiddenRequested")
                            : system   ? s("explorer.search.status.scan.systemRequested")
                                       : s("explorer.search.status.spotlight");
        EXPECT_EQ(SearchStatus::key(kind), key) << bits;
    }
}

TEST(SearchQueryTest, TheIndexStandInFailsAtOnceAsUnavailable)
{
    auto fs = std::make_shared<FakeFileSystem>();
    int hits = 0;
    const auto onHit = [&](const SearchHit&) { return ++hits > 0; };
    const auto failed = SpotlightEngine(fs).run(query("x"), onHit, {}, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(std::get<SearchEngineError>(failed.error()), SearchEngineError::spotlightUnavailable);

    QString asked;
    const SpotlightEngine started(fs, [&](const SearchQuery& q) {
        asked = q.text;
        return true;
    });
    EXPECT_TRUE(started.run(query("y"), onHit, {}, {}));
    EXPECT_EQ(asked, s("y"));
    EXPECT_EQ(hits, 0);
}

class ScanEngineTest : public ::testing::Test {
protected:
    ScanEngineTest()
    {
        // A few thousand files that match nothing.
        for (int d = 0; d < 20; ++d)
            for (int f = 0; f < 150; ++f)
                m_fs->add(QStringLiteral("/r/bulk/d%1/file%2.dat").arg(d).arg(f), false, 10);
        m_fs->add(s("/r/z-needle"), true);
        m_fs->add(s("/r/a/needle1.txt"), false, 4);
        m_fs->add(s("/r/a/b/Nëedle2.txt"), false, 4);
        m_fs->add(s("/r/b/NEEDLE3"), false, 4);
        m_fs->add(s("/r/.hidden-needle"), false, 4, true);
        m_fs->add(s("/r/.cache"), true, 0, true);
        m_fs->add(s("/r/.cache/needle-inside"), false, 4);
        m_fs->add(s("/r/notes/plain.txt"), false);
        m_fs->setText(s("first line\na line with NeEdLe inside\n"), s("/r/notes/plain.txt"));
        m_fs->add(s("/r/notes/big.txt"), false);
        m_fs->setText(s("needle"), s("/r/notes/big.txt"), ScanEngine::contentFileLimit + 1);
        m_fs->add(s("/r/archive.zip"), false);
        m_fs->setData(zipOf({s("docs/needle-in-zip.txt"), s("other.txt"), s("deep/NEEDLE/")}), s("/r/archive.zip"));
        m_fs->add(s("/r/broken.zip"), false);
        m_fs->setData(QByteArray("PK\x05\x06 not an archive"), s("/r/broken.zip"));
    }

    std::shared_ptr<FakeFileSystem> m_fs = std::make_shared<FakeFileSystem>();
};

TEST_F(ScanEngineTest, HitsComeInWalkOrderWithNamesFoldedAndEachItemOnce)
{
    const SearchRun ran = scan(m_fs, query("  needle "));
    EXPECT_FALSE(ran.failure);
    EXPECT_EQ(ran.paths(),
              (QStringList{s("/r/z-needle"), s("/r/a/needle1.txt"), s("/r/b/NEEDLE3"), s("/r/a/b/Nëedle2.txt")}));
    EXPECT_EQ(ran.last.found, 4);
    EXPECT_GT(ran.last.scanned, 3000);
    EXPECT_EQ(ran.progressReports, 27) << "one report per listed folder";
    EXPECT_TRUE(scan(m_fs, query("   ")).hits.isEmpty());
    EXPECT_EQ(scan(m_fs, query("NÉEDLE2")).paths(), QStringList{s("/r/a/b/Nëedle2.txt")});
}

TEST_F(ScanEngineTest, FoldersThatCannotBeListedAreCountedAndTold)
{
    EXPECT_EQ(scan(m_fs, query("needle")).last.unreadFolders, 0);
    m_fs->failEnumerate(s("/r/a/b"), FileSystemError::permissionDenied);
    m_fs->failEnumerate(s("/r/z-needle"), FileSystemError::notFound);
    const SearchRun ran = scan(m_fs, query("needle"));
    EXPECT_FALSE(ran.failure);
    EXPECT_EQ(ran.paths(), (QStringList{s("/r/z-needle"), s("/r/a/needle1.txt"), s("/r/b/NEEDLE3")}));
    EXPECT_EQ(ran.last.unreadFolders, 2) << "the last report tells every folder left unread";
}

TEST_F(ScanEngineTest, HiddenItemsContentsAndArchivesOnlyWithTheirOptions)
{
    struct Case {
        const char* name;
        SearchOptions options;
        QStringList extra;
    };
    const Case cases[] = {
        {"hidden", {false, true, false, false}, {s("/r/.hidden-needle"), s("/r/.cache/needle-inside")}},
        {"content: a text file up to 20 MiB", {true, false, false, false}, {s("/r/notes/plain.txt")}},
        {"archives: members by their last component; a broken one gives nothing",
         {false, false, false, true},
         {s("/r/archive.zip!docs/needle-in-zip.txt"), s("/r/archive.zip!deep/NEEDLE/")}},
    };
    const QStringList names{s("/r/z-needle"), s("/r/a/needle1.txt"), s("/r/b/NEEDLE3"), s("/r/a/b/Nëedle2.txt")};
    for (const Case& c : cases) {
        const SearchRun ran = scan(m_fs, query("needle", SearchScope::folder(s("/r")), c.options));
        EXPECT_FALSE(ran.failure) << c.name;
        QStringList got = ran.paths();
        for (const QString& name : names)
            EXPECT_EQ(got.removeAll(name), 1) << c.name << " " << qPrintable(name);
        EXPECT_EQ(got, c.extra) << c.name;
    }
}

TEST_F(ScanEngineTest, SystemPathsAndOtherFileSystemsStayOutOfTheWholeComputer)
{
    m_fs->add(s("/usr/share/needle.sys"), false, 1);
    m_fs->add(s("/proc/1/needle"), false, 1);
    m_fs->add(s("/mnt/other/needle.other"), false, 1);
    m_fs->setVolume(s("root"), s("/"));
    m_fs->setVolume(s("other"), s("/mnt/other"));
    const auto whole = [&](bool system) {
        QStringList found = scan(m_fs, query("needle", SearchScope::wholeMac(), {false, false, system, false})).paths();
        return found.filter(QRegularExpression(s("^/(usr|proc|mnt)/")));
    };
    EXPECT_EQ(whole(false), QStringList());
    EXPECT_EQ(whole(true), QStringList{s("/usr/share/needle.sys")});
    EXPECT_EQ(scan(m_fs, query("needle", SearchScope::folder(s("/usr/share")))).paths(),
              QStringList{s("/usr/share/needle.sys")})
        << "a search started inside a system folder looks there";
}

TEST_F(ScanEngineTest, AStopEndsTheRunPromptlyWithCancelled)
{
    std::stop_source stop;
    const SearchRun ran = scan(m_fs, query("needle"), -1, &stop);
    ASSERT_TRUE(ran.failure);
    EXPECT_TRUE(std::holds_alternative<Cancelled>(*ran.failure));
    EXPECT_EQ(ran.progressReports, 1);
    EXPECT_LT(ran.last.scanned, 100);
}

TEST_F(ScanEngineTest, AConsumerThatStopsReadingEndsTheEngine)
{
    const SearchRun ran = scan(m_fs, query("needle"), 2);
    EXPECT_FALSE(ran.failure);
    EXPECT_EQ(ran.paths(), (QStringList{s("/r/z-needle"), s("/r/a/needle1.txt")}));
}

TEST(ScanEngineDiskTest, SymbolicLinksAreNeverFollowed)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.path() + s("/a/b")));
    QFile file(root.path() + s("/a/b/needle.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(root.path(), root.path() + s("/a/b/loop")));
    ASSERT_TRUE(QFile::link(root.path() + s("/a"), root.path() + s("/a/needle-link")));
    // Hidden by the folder's .hidden list, as the desktop hides it.
    QFile listed(root.path() + s("/secret-needle"));
    ASSERT_TRUE(listed.open(QIODevice::WriteOnly));
    QFile hiddenList(root.path() + s("/.hidden"));
    ASSERT_TRUE(hiddenList.open(QIODevice::WriteOnly));
    hiddenList.write("secret-needle\n");
    hiddenList.close();
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    SearchRun ran;
    SearchRun withHidden;
    // The disk is read off the GUI thread only.
    std::thread([&] {
        ran = scan(fs, query("needle", SearchScope::folder(root.path())));
        withHidden = scan(fs, query("needle", SearchScope::folder(root.path()), {false, true, false, false}));
    }).join();
    EXPECT_FALSE(ran.failure);
    EXPECT_EQ(ran.paths(), (QStringList{root.path() + s("/a/needle-link"), root.path() + s("/a/b/needle.txt")}));
    EXPECT_EQ(ran.progressReports, 3);
    ASSERT_FALSE(withHidden.hits.isEmpty());
    EXPECT_EQ(withHidden.paths().first(), root.path() + s("/secret-needle"));
    EXPECT_EQ(withHidden.hits.first().entry.size, 0) << "a hit carries the item's full record";
}

TEST(ScanEngineDiskTest, NamesBeyondAsciiMatchFoldedAndKeepTheirBytes)
{
    QTemporaryDir root;
    const QByteArray base = qv::FileNameCodec::encode(root.path());
    // Plain ASCII in upper case, UTF-8 with an accent, a byte that is not UTF-8, one that misses, and one below.
    const QList<QByteArray> names{"NEEDLE-upper.txt",
                                  "N\xc3\xab"
                                  "edle-accent.txt",
                                  "needle-\xff.bin",
                                  "other.txt",
                                  "sub",
                                  "sub/needle-deep"};
    for (const QByteArray& name : names) {
        const QByteArray path = base + '/' + name;
        if (name == "sub") {
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
            continue;
        }
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path.constData();
        ::close(fd);
    }
    auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    SearchRun ran;
    SearchRun accented;
    std::thread([&] {
        ran = scan(fs, query("needle", SearchScope::folder(root.path())));
        accented = scan(fs, query("NËEDLE-A", SearchScope::folder(root.path())));
    }).join();
    EXPECT_FALSE(ran.failure);
    QList<QByteArray> found;
    for (const SearchHit& hit : std::as_const(ran.hits))
        found << qv::FileNameCodec::encode(hit.entry.id).mid(base.size() + 1);
    EXPECT_EQ(found, (QList<QByteArray>{"NEEDLE-upper.txt",
                                        "N\xc3\xab"
                                        "edle-accent.txt",
                                        "needle-\xff.bin", "sub/needle-deep"}))
        << "in walk order, each name giving back the bytes it has on disk";
    EXPECT_EQ(ran.last.scanned, 6);
    EXPECT_EQ(accented.paths(), QStringList{root.path()
                                            + QString::fromUtf8("/N\xc3\xab"
                                                                "edle-accent.txt")});
    // The temporary folder cannot remove a name that is not UTF-8 by itself.
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        ::remove(QByteArray(base + '/' + *name).constData());
}

}  // namespace
