#include <atomic>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/DeleteOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/UndoStack.h"
#include "OffGuiThread.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

using qv::explorer::test::native;

// A thread of its own per run: the gateway never works on the GUI thread, and the mount namespace this test
// enters holds only for its thread and the threads it starts afterwards.
OperationReport runOff(FileOperation& operation)
{
    std::optional<OperationReport> report;
    std::thread([&] { report = operation.run({}, {}); }).join();
    return *report;
}

// Copy, move and delete of a small tree on the disk, with a move onto a tmpfs of the test's own.
class CopyMoveDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::chmod(native(m_dir.path()).constData(), 0755), 0);
        for (const char* folder : {"home", "data", "src/tree/sub", "dst", "mnt"})
            ASSERT_TRUE(QDir().mkpath(path(folder)));
        write("src/tree/sub/f", "content");
        write("src/tree/top", "top");
        write("src/single", "one");
        m_fs = std::make_shared<DiskFileSystem>(environment());
    }
    DiskFileSystem::Environment environment() const
    {
        return DiskFileSystem::Environment{PlatformPaths(PlatformPaths::Folders{
            path("home"), path("data"), std::nullopt, std::nullopt, QStringLiteral("ana"), std::nullopt})};
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(native(path("mnt")).constData(), MNT_DETACH);
    }
    bool mountTmpfs()
    {
        if (::geteuid() != 0)
            return false;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        m_mounted = ::mount("tmpfs", native(path("mnt")).constData(), "tmpfs", 0, "size=8m,mode=0755") == 0;
        return m_mounted;
    }

    QString path(const char* relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }
    void write(const char* relative, const QByteArray& bytes) const
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A name given as the file system's bytes, so that it need not be UTF-8.
    void writeNative(const QByteArray& relative, const QByteArray& bytes) const
    {
        const int fd = ::open(native(m_dir.path()).append('/').append(relative).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << relative.toStdString();
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    QByteArray contents(const char* relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const char* relative) const
    {
        struct stat st {};
        return ::lstat(native(path(relative)).constData(), &st) == 0;
    }
    OperationReport copyMove(const QStringList& sources, const char* into, ClipboardMode mode)
    {
        CopyMoveOperation operation(sources, path(into), mode, m_fs, conflict::Rename{}, 10ms);
        return runOff(operation);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<DiskFileSystem> m_fs;
    bool m_mounted = false;
};

TEST_F(CopyMoveDiskTest, CopyMoveAndDeleteATree)
{
    const auto copied = copyMove({path("src/tree"), path("src/single")}, "dst", ClipboardMode::copy);
    ASSERT_TRUE(copied.isCompleteSuccess());
    EXPECT_EQ(contents("dst/tree/sub/f"), "content");
    EXPECT_EQ(contents("dst/single"), "one");
    // Again: the names are taken, so the copies are numbered.
    const auto again = copyMove({path("src/tree")}, "dst", ClipboardMode::copy);
    ASSERT_TRUE(again.isCompleteSuccess());
    EXPECT_EQ(again.outcomes[0].destination, path("dst/tree (2)"));
    EXPECT_EQ(contents("dst/tree (2)/top"), "top");
    // Into itself: refused, nothing made.
    const auto inside = copyMove({path("src/tree")}, "src/tree/sub", ClipboardMode::copy);
    EXPECT_EQ(inside.outcomes[0].error, OperationError::invalidDestination);
    EXPECT_FALSE(exists("src/tree/sub/tree"));

    // Within the volume a move is a rename.
    const auto moved = copyMove({path("src/tree")}, "dst/tree (2)", ClipboardMode::cut);
    ASSERT_TRUE(moved.isCompleteSuccess());
    EXPECT_FALSE(exists("src/tree"));
    EXPECT_EQ(contents("dst/tree (2)/tree/sub/f"), "content");

    DeleteOperation trash({path("dst/tree (2)")}, false, m_fs);
    const auto trashed = runOff(trash);
    ASSERT_TRUE(trashed.isCompleteSuccess());
    EXPECT_EQ(trashed.outcomes[0].destination, path("data/Trash/files/tree (2)"));
    DeleteOperation removal({path("dst/tree"), path("dst/single")}, true, m_fs);
    ASSERT_TRUE(runOff(removal).isCompleteSuccess());
    EXPECT_EQ(QDir(path("dst")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

TEST_F(CopyMoveDiskTest, AMoveOntoAnotherVolumeCopiesVerifiesAndRemoves)
{
    if (!mountTmpfs())
        GTEST_SKIP() << "needs root to mount a tmpfs (CI runs as root)";
    const auto moved = copyMove({path("src/tree"), path("src/single")}, "mnt", ClipboardMode::cut);
    ASSERT_TRUE(moved.isCompleteSuccess());
    EXPECT_FALSE(exists("src/tree"));
    EXPECT_FALSE(exists("src/single"));
    EXPECT_EQ(contents("mnt/tree/sub/f"), "content");
    EXPECT_EQ(contents("mnt/single"), "one");

    // The tmpfs is too small for this one: refused before anything is written.
    QFile big(path("src/big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(16 << 20));
    big.close();
    const auto tooBig = copyMove({path("src/big")}, "mnt", ClipboardMode::copy);
    EXPECT_EQ(tooBig.outcomes[0].error, OperationError::outOfSpace);
    EXPECT_FALSE(exists("mnt/big"));
}

TEST_F(CopyMoveDiskTest, OnlyWhatIsEmptyIsRemovedAsEmpty)
{
    ASSERT_TRUE(QDir().mkpath(path("empty")));
    ASSERT_TRUE(QDir().mkpath(path("full")));
    write("full/x", "x");
    write("zero", "");
    write("some", "bytes");
    ASSERT_EQ(::symlink("zero", native(path("link")).constData()), 0);
    struct Case {
        const char* name;
        std::optional<EmptyRemoval> want;
        bool stays;
    };
    const Case cases[] = {
        {"empty", EmptyRemoval::removed, false}, {"zero", EmptyRemoval::removed, false},
        {"full", EmptyRemoval::notEmpty, true},  {"some", EmptyRemoval::notEmpty, true},
        {"link", EmptyRemoval::notEmpty, true},  {"missing", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<qv::Expected<EmptyRemoval, ChangeFailure>> removed;
        std::thread([&] { removed = m_fs->removeIfEmpty(path(c.name), {}); }).join();
        if (c.want)
            EXPECT_EQ(*removed, *c.want);
        else
            EXPECT_EQ(*removed, qv::Unexpected(ChangeFailure(OperationError::sourceDisappeared)));
        EXPECT_EQ(exists(c.name), c.stays);
    }
    EXPECT_TRUE(exists("zero") == false && exists("link"));

    // The undo of a new folder that got a file just before: the folder and the file go to the trash.
    ASSERT_TRUE(QDir().mkpath(path("New folder")));
    write("New folder/notes.txt", "keep me");
    UndoStack stack(20, m_fs);
    stack.push(UndoEntry{undo::Created{path("New folder")}, false, QStringLiteral("explorer.undo.create")});
    const auto undone = stack.undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return undone.isFinished(); }, 10000));
    ASSERT_TRUE(undone.result());
    ASSERT_TRUE(undone.result()->isCompleteSuccess());
    EXPECT_EQ(contents("data/Trash/files/New folder/notes.txt"), "keep me");
}

// What a copy or move tells while it writes, on a clock that moves a second at every reading (so that every chunk
// and every file may be told) or not at all (so that only the two reports of each item remain).
class CopyProgressDiskTest : public CopyMoveDiskTest {
protected:
    struct Run {
        OperationReport report;
        QList<OperationProgress> told;
    };
    // The count of the folders' contents is made before the first item, unless `countAtChunk` holds it back until
    // the copy has written that many chunks.
    Run copyWatched(const QStringList& sources, const char* into, ClipboardMode mode, bool clockMoves,
                    const std::function<void(std::stop_source&)>& afterChunk = {},
                    std::optional<int> countAtChunk = std::nullopt)
    {
        std::stop_source stop;
        std::function<void()> heldCount;
        int chunks = 0;
        auto environment = this->environment();
        environment.copyChunkBytes = 4096;
        environment.chunkCopied = [&] {
            if (++chunks == countAtChunk && heldCount)
                heldCount();
            if (afterChunk)
                afterChunk(stop);
        };
        const auto fs = std::make_shared<DiskFileSystem>(environment);
        auto seconds = std::make_shared<std::atomic<int>>(0);
        CopyMoveOperation operation(
            sources, path(into), mode, fs, conflict::Rename{}, 10ms, {}, {},
            [=] { return qv::SteadyClock::time_point(std::chrono::seconds(clockMoves ? seconds->fetch_add(1) : 0)); },
            [&](std::function<void()> work) {
                if (countAtChunk)
                    heldCount = std::move(work);
                else
                    work();
            });
        Run run;
        std::thread([&] {
            run.report = operation.run([&](const OperationProgress& p) { run.told.append(p); }, stop.get_token());
        }).join();
        return run;
    }
    // Emptied through the gateway, which removes by bytes: a name that is not UTF-8 defeats QDir.
    void emptied(const char* folder) const
    {
        if (exists(folder))
            ASSERT_TRUE(offGuiThread([&] { return m_fs->removeItem(path(folder), {}); }));
        ASSERT_TRUE(QDir().mkpath(path(folder)));
    }
    QStringList everythingIn(const char* folder) const
    {
        return QDir(path(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }
};

// The reports of a run: the totals never change, nothing goes backwards, and an item is never told done while it is
// still being written (the count says which item is in hand). Returns how many reports fell inside an item.
qsizetype checkedInsideItems(const QList<OperationProgress>& told, qint64 items, qint64 bytes)
{
    qsizetype inside = 0;
    for (qsizetype i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told[i].totalItems, items);
        EXPECT_EQ(told[i].totalBytes, bytes);
        EXPECT_FALSE(told[i].isSendingToDevice);
        if (i == 0)
            continue;
        EXPECT_GE(told[i].completedItems, told[i - 1].completedItems);
        EXPECT_GE(told[i].completedBytes, told[i - 1].completedBytes);
        if (i + 1 < told.size())
            EXPECT_LT(told[i].completedItems, items);
        if (i + 1 < told.size() && (told[i].completedBytes > told[i - 1].completedBytes
                                    || told[i].completedItems > told[i - 1].completedItems))
            ++inside;
    }
    return inside;
}

TEST_F(CopyProgressDiskTest, FilesAndBytesAreToldAsTheyAreWritten)
{
    ASSERT_TRUE(QDir().mkpath(path("src/many")));
    for (int i = 0; i < 120; ++i)
        write(QStringLiteral("src/many/f%1").arg(i).toUtf8().constData(), "ten bytes.");
    write("src/big", QByteArray(96 * 1024, 'b'));
    write("src/large", QByteArray((1 << 20) + 8192, 'l'));  // past the size that copies by the kernel's copy call
    for (const char* folder : {"src/nest/ação/b/c", "src/nest/empty"})
        ASSERT_TRUE(QDir().mkpath(path(folder)));
    write("src/nest/top", "12345");
    write("src/nest/ação/linha\nnova", "123");
    writeNative("src/nest/ação/b/\xff\xfe", "1234567");
    for (int i = 0; i < 3; ++i)
        write(QStringLiteral("src/nest/ação/b/c/g%1").arg(i).toUtf8().constData(), QByteArray(5000, 'g'));
    ASSERT_EQ(::symlink("../top", native(path("src/nest/ação/link")).constData()), 0);

    struct Case {
        const char* name;
        QStringList sources;
        ClipboardMode mode;
        bool clockMoves;
        qint64 items;
        qint64 bytes;
        qsizetype atLeastInside;  // reports within items that moved the count or the bar
        const char* copied = nullptr;
        QByteArray copiedBytes = {};
    };
    const Case cases[] = {
        {"one big file", {path("src/big")}, ClipboardMode::copy, true, 1, 96 * 1024, 20},
        {"one file copied by the kernel", {path("src/large")}, ClipboardMode::copy, true, 1, (1 << 20) + 8192, 200},
        {"many small files in a folder", {path("src/many")}, ClipboardMode::copy, true, 120, 1200, 119},
        // Files, a link and a name that is not UTF-8, three levels down; an empty folder counts nothing.
        {"nested folders", {path("src/nest")}, ClipboardMode::copy, true, 7, 5 + 3 + 7 + 15000 + 6, 6,
         "dst/nest/ação/linha\nnova", "123"},
        {"a folder and a file", {path("src/many"), path("src/big")}, ClipboardMode::copy, true, 121,
         1200 + 96 * 1024, 130},
        {"a clock that stands still tells only the items", {path("src/many")}, ClipboardMode::copy, false, 120, 1200,
         0},
        // Within one volume a move is a rename: the folder is one item, never walked.
        {"a move within the volume", {path("src/many")}, ClipboardMode::cut, true, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptied("dst");
        const Run run = copyWatched(c.sources, "dst", c.mode, c.clockMoves);
        ASSERT_TRUE(run.report.isCompleteSuccess());
        ASSERT_GE(run.told.size(), 2);
        const qsizetype inside = checkedInsideItems(run.told, c.items, c.bytes);
        EXPECT_GE(inside, c.atLeastInside);
        if (c.atLeastInside == 0)
            EXPECT_EQ(run.told.size(), 2 * c.sources.size());
        EXPECT_EQ(run.told.last().completedItems, c.items);
        EXPECT_EQ(run.told.last().completedBytes, c.bytes);
        if (c.copied)
            EXPECT_EQ(contents(c.copied), c.copiedBytes);
        if (c.mode == ClipboardMode::cut)
            ASSERT_TRUE(offGuiThread([&] { return m_fs->moveItem(path("dst/many"), path("src/many"), {}); }));
    }
    emptied("dst");
    emptied("src");
}

// Until the count of a folder's contents is in, the folder is one item of no size; from then on the totals are the
// count's, and nothing already told goes back.
TEST_F(CopyProgressDiskTest, TheCountMayComeInWhileTheFolderIsCopied)
{
    ASSERT_TRUE(QDir().mkpath(path("src/many")));
    for (int i = 0; i < 80; ++i)
        write(QStringLiteral("src/many/f%1").arg(i).toUtf8().constData(), "ten bytes.");
    const Run run = copyWatched({path("src/many")}, "dst", ClipboardMode::copy, true, {}, 30);
    ASSERT_TRUE(run.report.isCompleteSuccess());
    const auto counted = std::find_if(run.told.begin(), run.told.end(),
                                      [](const OperationProgress& p) { return p.totalItems == 80; });
    ASSERT_NE(counted, run.told.end());
    for (auto p = run.told.begin(); p != counted; ++p) {
        EXPECT_EQ(p->totalItems, 1);
        EXPECT_EQ(p->totalBytes, 0);
        EXPECT_EQ(p->completedItems, 0);
    }
    const QList<OperationProgress> after(counted, run.told.end());
    EXPECT_GE(checkedInsideItems(after, 80, 800), 40);
    EXPECT_EQ(run.told.last().completedItems, 80);
    EXPECT_EQ(run.told.last().completedBytes, 800);
}

// Cancelled while the second item is half written: the first stays, the second leaves nothing (no staging item
// either), the third is never begun; the bar had moved within the second before the stop.
TEST_F(CopyProgressDiskTest, ACancelMidFileLeavesNoPartOfIt)
{
    write("src/first", "first");
    write("src/big", QByteArray(64 * 1024, 'b'));
    ASSERT_TRUE(QDir().mkpath(path("src/folder/inner")));
    for (int i = 0; i < 40; ++i)
        write(QStringLiteral("src/folder/inner/f%1").arg(i).toUtf8().constData(), "x");
    struct Case {
        const char* name;
        QStringList sources;
        int stopAtChunk;
        QStringList kept;
    };
    const Case cases[] = {
        {"in a big file", {path("src/first"), path("src/big"), path("src/single")}, 5, {"first"}},
        {"in a folder's files", {path("src/first"), path("src/folder"), path("src/single")}, 12, {"first"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptied("dst");
        int chunks = 0;
        const Run run = copyWatched(c.sources, "dst", ClipboardMode::copy, true, [&](std::stop_source& stop) {
            if (++chunks == c.stopAtChunk)
                stop.request_stop();
        });
        ASSERT_EQ(run.report.outcomes.size(), 3);
        EXPECT_TRUE(run.report.outcomes[0].succeeded());
        EXPECT_EQ(run.report.outcomes[1].error, OperationError::cancelled);
        EXPECT_EQ(run.report.outcomes[2].error, OperationError::cancelled);
        EXPECT_EQ(everythingIn("dst"), c.kept);
        EXPECT_EQ(contents("dst/first"), "first");
        const QString second = c.sources[1].section(u'/', -1);
        const auto midway = std::find_if(run.told.begin(), run.told.end(), [&](const OperationProgress& p) {
            return p.currentName == second && p.completedBytes > 5;
        });
        EXPECT_NE(midway, run.told.end());
        // Nothing is told of the items after the stop.
        EXPECT_EQ(run.told.last().currentName, second);
    }
}

// Onto another volume a move copies: its folder is counted and told file by file, then its source goes.
TEST_F(CopyProgressDiskTest, AMoveOntoAnotherVolumeIsToldAsACopy)
{
    if (!mountTmpfs())
        GTEST_SKIP() << "needs root to mount a tmpfs (CI runs as root)";
    ASSERT_TRUE(QDir().mkpath(path("src/many")));
    for (int i = 0; i < 60; ++i)
        write(QStringLiteral("src/many/f%1").arg(i).toUtf8().constData(), "12");
    const Run run = copyWatched({path("src/many")}, "mnt", ClipboardMode::cut, true);
    ASSERT_TRUE(run.report.isCompleteSuccess());
    EXPECT_GE(checkedInsideItems(run.told, 60, 120), 59);
    EXPECT_EQ(run.told.last().completedItems, 60);
    EXPECT_FALSE(exists("src/many"));
    EXPECT_EQ(contents("mnt/many/f59"), "12");
}

}  // namespace
