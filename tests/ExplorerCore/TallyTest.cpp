#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <thread>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/FolderSize.h"
#include "ExplorerCore/TransferDestinations.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"
#include "RawTree.h"

namespace qv::explorer {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::steady_clock::time_point;

TEST(TransferDestinationsTest, candidatesForASelection)
{
    struct Case {
        const char* name;
        QStringList favorites;
        QStringList recents;
        QString current;
        QStringList sources;
        QStringList expected;
    };
    QStringList fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen << QStringLiteral("/f%1").arg(i);
    const std::vector<Case> cases{
        {"the shown folder is never offered", {u"/a"_qs, u"/shown"_qs}, {}, u"/shown"_qs, {u"/s/f"_qs}, {u"/a"_qs}},
        {"a favourite keeps its place over the same recent",
         {u"/a"_qs, u"/b"_qs},
         {u"/c"_qs, u"/a"_qs},
         u"/shown"_qs,
         {u"/s/f"_qs},
         {u"/a"_qs, u"/b"_qs, u"/c"_qs}},
        {"one folder with and without a slash", {u"/a"_qs, u"/a/"_qs}, {}, u"/shown"_qs, {}, {u"/a"_qs}},
        {"the first spelling wins", {u"/a/"_qs, u"/a"_qs}, {}, u"/shown"_qs, {}, {u"/a/"_qs}},
        {"the sources' one parent is left out, not its parent",
         {u"/x/y"_qs, u"/x"_qs},
         {},
         u"/shown"_qs,
         {u"/x/y/f1"_qs, u"/x/y/f2"_qs},
         {u"/x"_qs}},
        {"sources in two folders leave out no parent",
         {u"/x/y"_qs, u"/z"_qs},
         {},
         u"/shown"_qs,
         {u"/x/y/f"_qs, u"/z/g"_qs},
         {u"/x/y"_qs, u"/z"_qs}},
        {"a source folder and what is inside it",
         {u"/p/q"_qs, u"/p/q/r"_qs, u"/p/qr"_qs},
         {},
         u"/shown"_qs,
         {u"/p/q"_qs},
         {u"/p/qr"_qs}},
        {"the root as a source leaves nothing", {u"/a"_qs}, {u"/b"_qs}, u"/shown"_qs, {u"/"_qs}, {}},
        {"the default limit", fifteen, {}, u"/shown"_qs, {}, fifteen.mid(0, 10)},
        {"nothing to choose from", {}, {}, u"/shown"_qs, {u"/s/f"_qs}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TransferDestinations::candidates(c.favorites, c.recents, c.current, c.sources), c.expected);
    }
    EXPECT_EQ(TransferDestinations::candidates(fifteen, {}, u"/shown"_qs, {}, 0), fifteen.mid(0, 1));
}

/// A clock that moves only when told.
struct ManualClock {
    Time now{};
    FolderSize::Clock clock() const
    {
        return [this] { return now; };
    }
};

class FolderSizeTest : public ::testing::Test {
protected:
    std::optional<FolderTally> tally(const QString& root, std::stop_token stop = {})
    {
        return FolderSize::tally(
            root, *fs, 100ms, clock.clock(),
            [this](const FolderTally& t) {
                reports.append(t);
                if (onReport)
                    onReport();
            },
            std::move(stop));
    }

    std::unique_ptr<FakeFileSystem> fs = std::make_unique<FakeFileSystem>();
    ManualClock clock;
    QList<FolderTally> reports;
    std::function<void()> onReport;
};

TEST_F(FolderSizeTest, totalsAndReportsUnderAFrozenClock)
{
    struct Case {
        const char* name;
        std::function<void(FakeFileSystem&)> tree;
        QString root;
        std::optional<FolderTally> result;
        QList<FolderTally> reports;
    };
    const std::vector<Case> cases{
        {"an empty folder",
         [](FakeFileSystem& f) { f.add(u"/r"_qs, true); },
         u"/r"_qs,
         FolderTally{0, 0, 0},
         {{0, 0, 0}}},
        {"two files and a subfolder",
         [](FakeFileSystem& f) {
             f.add(u"/r/a"_qs, false, 10);
             f.add(u"/r/b"_qs, false, 20);
             f.add(u"/r/sub/c"_qs, false, 5);
         },
         u"/r"_qs,
         FolderTally{35, 3, 1},
         {{30, 2, 1}, {35, 3, 1}}},
        {"a file as the root",
         [](FakeFileSystem& f) { f.add(u"/r"_qs, false, 12); },
         u"/r"_qs,
         FolderTally{12, 0, 0},
         {}},
        {"a missing root", [](FakeFileSystem&) {}, u"/r"_qs, std::nullopt, {}},
        {"an unreadable root",
         [](FakeFileSystem& f) {
             f.add(u"/r/a"_qs, false, 1);
             f.failEnumerate(u"/r"_qs, FileSystemError::permissionDenied);
         },
         u"/r"_qs,
         std::nullopt,
         {}},
        {"an unreadable subfolder",
         [](FakeFileSystem& f) {
             f.add(u"/r/a"_qs, false, 1);
             f.add(u"/r/locked/x"_qs, false, 100);
             f.add(u"/r/open/y"_qs, false, 2);
             f.failEnumerate(u"/r/locked"_qs, FileSystemError::permissionDenied);
         },
         u"/r"_qs,
         FolderTally{3, 2, 2, false},
         {{1, 1, 2}, {3, 2, 2, false}}},
        {"a folder of another volume is counted, not entered",
         [](FakeFileSystem& f) {
             f.add(u"/r/a"_qs, false, 1);
             f.add(u"/r/proc/kcore"_qs, false, qint64(1) << 47);
             f.add(u"/r/same/b"_qs, false, 2);
             f.setVolume(u"root"_qs, u"/"_qs);
             f.setVolume(u"proc"_qs, u"/r/proc"_qs);
         },
         u"/r"_qs,
         FolderTally{3, 2, 2},
         {{1, 1, 2}, {3, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs = std::make_unique<FakeFileSystem>();
        reports.clear();
        c.tree(*fs);
        EXPECT_EQ(tally(c.root), c.result);
        EXPECT_EQ(reports, c.reports);
    }
}

TEST_F(FolderSizeTest, anAdvancingClockReportsEachFolderOnce)
{
    fs->add(u"/r/a"_qs, false, 1);
    fs->add(u"/r/s1/b"_qs, false, 2);
    fs->add(u"/r/s2/c"_qs, false, 3);
    onReport = [&] { clock.now += 100ms; };
    EXPECT_EQ(tally(u"/r"_qs), (FolderTally{6, 3, 2}));
    // One report per folder visited; the last already equals the result, so no extra one.
    EXPECT_EQ(reports, (QList<FolderTally>{{1, 1, 2}, {3, 2, 2}, {6, 3, 2}}));
}

TEST_F(FolderSizeTest, aStopEndsTheWalkWithoutAResult)
{
    for (int i = 0; i < 70; ++i)
        fs->add(QStringLiteral("/r/sub/f%1").arg(i), false, 1);
    fs->add(u"/r/a"_qs, false, 1);
    std::stop_source stop;
    onReport = [&] { stop.request_stop(); };
    EXPECT_EQ(tally(u"/r"_qs, stop.get_token()), std::nullopt);
    EXPECT_EQ(reports.size(), 1);
    std::stop_source before;
    before.request_stop();
    EXPECT_EQ(tally(u"/r"_qs, before.get_token()), std::nullopt);
    EXPECT_EQ(reports.size(), 1);
}

/// The walk on the disk: a link to a folder counts as a file, and a file system mounted inside the tree (a tmpfs
/// in this test's own mount namespace) is counted as a folder and not entered.
TEST(FolderSizeDiskTest, linksAreFilesAndOtherFileSystemsAreNotEntered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount (CI runs as root)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + u"/tree"_qs;
    ASSERT_TRUE(QDir().mkpath(root + u"/sub"_qs));
    ASSERT_TRUE(QDir().mkpath(root + u"/mnt"_qs));
    const auto write = [](const QString& path, qint64 size) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'x')) == size;
    };
    ASSERT_TRUE(write(root + u"/a"_qs, 10));
    ASSERT_TRUE(write(root + u"/sub/b"_qs, 20));
    ASSERT_EQ(::symlink("sub", qv::FileNameCodec::encode(QString(root + u"/toSub"_qs)).constData()), 0);
    const qint64 linkSize = QByteArray("sub").size();

    std::optional<FolderTally> result;
    std::thread([&] {
        // Only this thread and those it starts see the mount.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", qv::FileNameCodec::encode(QString(root + u"/mnt"_qs)).constData(), "tmpfs", 0,
                       "size=8m")
                   != 0)
            return;
        (void)write(root + u"/mnt/huge"_qs, 4096);
        std::thread([&] {
            const DiskFileSystem disk;
            result = FolderSize::tally(root, disk, FolderSize::defaultProgressInterval, [] { return Time{}; }, {}, {});
        }).join();
        ::umount2(qv::FileNameCodec::encode(QString(root + u"/mnt"_qs)).constData(), MNT_DETACH);
    }).join();
    ASSERT_TRUE(result) << "the tmpfs could not be mounted, or the walk failed";
    EXPECT_EQ(*result, (FolderTally{10 + 20 + linkSize, 3, 2}));
}

/// A tree whose deepest paths pass PATH_MAX: the answer is exact or says that it is not, never a short size
/// passed off as the folder's.
TEST(FolderSizeDiskTest, aTreeDeeperThanAnyPathIsExactOrMarkedIncomplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray top = qv::FileNameCodec::encode(dir.path());
    constexpr int levels = 30;  // 30 names of 200 bytes: about 6,000 bytes of path below the root
    const QByteArray name(200, 'd');
    {
        ASSERT_EQ(::mkdir(QByteArray(top + "/deep").constData(), 0755), 0);
        int at = ::open(QByteArray(top + "/deep").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(at, 0);
        for (int level = 0; level < levels; ++level) {
            ASSERT_EQ(::mkdirat(at, name.constData(), 0755), 0);
            const int next = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            ASSERT_GE(next, 0);
            at = next;
        }
        const int file = ::openat(at, "bottom", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "0123456789", 10), 10);
        ::close(file);
        ::close(at);
    }
    const auto cleanup = qScopeGuard([&] {
        const int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        test::removeRawTreeAt(fd, "deep");
        ::close(fd);
    });

    std::optional<FolderTally> result;
    std::thread([&] {
        const DiskFileSystem disk;
        result = FolderSize::tally(dir.path() + u"/deep"_qs, disk, FolderSize::defaultProgressInterval,
                                   [] { return Time{}; }, {}, {});
    }).join();
    ASSERT_TRUE(result);
    // What the path cannot reach is said to be too long to name, never missing.
    QString deepest = dir.path() + u"/deep"_qs;
    for (int level = 0; level < levels; ++level)
        deepest += u'/' + QString::fromLatin1(name);
    std::thread([&] {
        const DiskFileSystem disk;
        EXPECT_EQ(disk.contents(deepest, {}).error(), ReadFailure(FileSystemError::nameTooLong));
        EXPECT_EQ(disk.copyItem(deepest + u"/bottom"_qs, dir.path() + u"/copied"_qs, {}).error(),
                  ChangeFailure(OperationError::nameTooLong));
    }).join();
    const FolderTally exact{10, 1, levels};
    if (result->complete)
        EXPECT_EQ(*result, exact);
    else
        EXPECT_NE(*result, exact);

    QProcess p;
    p.start(QVCTL_PATH, {u"explorer"_qs, u"tally"_qs, dir.path() + u"/deep"_qs});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    if (result->complete) {
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(lines.last(), QByteArray(R"({"bytes":10,"files":1,"folders":30})"));
    } else {
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(lines.last().contains(R"("incomplete":true)")) << lines.last().toStdString();
    }
}

}  // namespace
}  // namespace qv::explorer
