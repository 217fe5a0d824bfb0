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
        m_fs = std::make_shared<DiskFileSystem>(DiskFileSystem::Environment{PlatformPaths(PlatformPaths::Folders{
            path("home"), path("data"), std::nullopt, std::nullopt, QStringLiteral("ana"), std::nullopt})});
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

}  // namespace
