#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/UndoStack.h"
#include "ManualRevealScheduler.h"
#include "Platform/FileNameCodec.h"

namespace {

using qv::explorer::ClipboardMode;
using qv::explorer::OperationReport;
using qv::explorer::UndoStack;
using qv::explorerapp::DragOperations;
using qv::explorerapp::OperationRunner;
using qv::explorerapp::PendingOperations;

/// Two volumes in a mount namespace of the test's own: its temporary folder, and a tmpfs mounted inside it (plus a
/// read-only one), so parallel tests never see the mounts. Entered before any I/O-pool thread exists, since entering
/// a namespace moves only the calling thread and the threads it starts afterwards; ctest runs one test a process.
class DiskTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount (CI runs as root)";
        ASSERT_TRUE(m_root.isValid());
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        for (const char* folder : {"one/src", "one/dest", "two", "readonly"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(QString::fromLatin1(folder)));
        ASSERT_EQ(::mount("tmpfs", qv::FileNameCodec::encode(path("two")).constData(), "tmpfs", 0, "size=8m,mode=0755"),
                  0);
        ASSERT_EQ(::mount("tmpfs", qv::FileNameCodec::encode(path("readonly")).constData(), "tmpfs", MS_RDONLY,
                          "size=1m,mode=0777"),
                  0);
        m_mounted = true;
        m_runner = std::make_unique<OperationRunner>(OperationRunner::Services{
            m_fs, m_undo, m_dialogs, m_manual.clock.function(), m_manual.scheduler(), [this] { ++m_beeps; }, {}});
        QObject::connect(m_runner.get(), &OperationRunner::finished,
                         [this](const OperationReport& r) { m_reports.append(r); });
    }
    void TearDown() override
    {
        m_runner.reset();
        if (m_mounted) {
            ::umount2(qv::FileNameCodec::encode(path("two")).constData(), MNT_DETACH);
            ::umount2(qv::FileNameCodec::encode(path("readonly")).constData(), MNT_DETACH);
        }
    }

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString path(const char* relative) const { return path(QString::fromUtf8(relative)); }
    QString file(const char* relative, const QByteArray& bytes = "conteúdo")
    {
        QFile f(path(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    void waitIdle()
    {
        ASSERT_TRUE(qv::test::waitUntil([] { return PendingOperations::count() == 0; }));
    }

    qv::test::LogCapture m_dropLines;
    QTemporaryDir m_root;
    bool m_mounted = false;
    QWidget m_owner;
    std::shared_ptr<qv::explorer::DiskFileSystem> m_fs = std::make_shared<qv::explorer::DiskFileSystem>();
    UndoStack* m_undo = new UndoStack(UndoStack::defaultLimit, m_fs, {}, &m_owner);
    std::shared_ptr<qv::explorerapp::RecordingExplorerDialogs> m_dialogs =
        std::make_shared<qv::explorerapp::RecordingExplorerDialogs>();
    qv::explorerapp::test::ManualRevealScheduler m_manual;
    std::unique_ptr<OperationRunner> m_runner;
    QList<OperationReport> m_reports;
    int m_beeps = 0;
};

// Drops over real volumes: a move within one, a copy across, Control swapping both, a copy-only source copying.
TEST_F(DiskTransferTest, DropsDecideByTheRealVolumes)
{
    struct Case {
        const char* name;
        const char* into;
        bool control;
        DragOperations allowed;
        bool moved;
        bool slowUndo;
    };
    const DragOperations local{DragOperations::copy, DragOperations::move, DragOperations::link};
    const Case cases[] = {
        {"within a volume", "one/dest", false, local, true, false},
        {"within, Control", "one/dest", true, local, false, false},
        {"within, copy-only source", "one/dest", false, {DragOperations::copy}, false, false},
        {"across volumes", "two", false, local, false, false},
        {"across, Control", "two", true, local, true, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("item %1 ç\n").arg(index++);
        const QString source = path(QStringLiteral("one/src/") + name);
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        const qsizetype undoBefore = m_undo->count();
        m_runner->drop({source}, path(c.into), c.control, c.allowed);
        waitIdle();
        EXPECT_EQ(m_beeps, 0);
        EXPECT_TRUE(QFile::exists(path(c.into) + u'/' + name));
        EXPECT_EQ(QFile::exists(source), !c.moved);
        ASSERT_EQ(m_undo->count(), undoBefore + 1);
        EXPECT_EQ(m_undo->peek()->label,
                  c.moved ? QStringLiteral("explorer.undo.move") : QStringLiteral("explorer.undo.copy"));
        EXPECT_EQ(m_undo->peek()->isSlow, c.slowUndo);
    }
}

// Onto the item itself, its parent or its own subfolder: refused with a beep, nothing changes.
TEST_F(DiskTransferTest, DropsOntoThemselvesAreRefused)
{
    ASSERT_TRUE(QDir(path("one/src")).mkpath(QStringLiteral("folder/sub")));
    const QString folder = path("one/src/folder");
    for (const QString& into : QStringList{folder, path("one/src"), folder + QStringLiteral("/sub")}) {
        SCOPED_TRACE(qPrintable(into));
        const int before = m_beeps;
        m_runner->drop({folder}, into, false, {DragOperations::copy, DragOperations::move});
        waitIdle();
        EXPECT_EQ(m_beeps, before + 1);
    }
    EXPECT_TRUE(m_reports.isEmpty());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/sub")).isDir());
    const QStringList lines = m_dropLines.messages(QStringLiteral("app.quorvelle.explorer.drop"));
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("efeito=none, modo=recusado"))) << qPrintable(line);
}

// A copy into a folder that cannot be written gives one failure row an item, never a success.
TEST_F(DiskTransferTest, CopiesIntoAReadOnlyMountFail)
{
    const QString a = file("one/src/a");
    const QString b = file("one/src/b");
    m_runner->transfer({a, b}, path("readonly"), ClipboardMode::copy);
    waitIdle();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports[0].succeeded().isEmpty());
    ASSERT_EQ(m_dialogs->reports.size(), 1);
    EXPECT_EQ(m_dialogs->reports[0].rows.size(), 2);
    EXPECT_EQ(m_undo->count(), 0);
    EXPECT_TRUE(QDir(path("readonly")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

}  // namespace
