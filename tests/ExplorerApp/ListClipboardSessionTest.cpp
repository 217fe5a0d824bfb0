// The listing's cut, copy and paste over the session's X11 clipboard (the lock "x11-clipboard").

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ListCommandTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace {

using qv::explorer::ClipboardMode;
using qv::explorer::ClipboardState;
using qv::explorer::CommandID;
using qv::explorer::ConflictChoice;
using qv::explorer::OperationReport;
using qv::explorerapp::ConflictAnswer;
using qv::explorerapp::ListViewController;
using qv::explorerapp::OperationRunner;
using qv::test::ListCommandBench;

/// Two windows' listings over one file system, each with its own runner.
struct TwoWindows {
    ListCommandBench first;
    ListCommandBench second;
    TwoWindows()
    {
        second.fs = first.fs;
        // The second listing reads the same file system as the first.
        ListViewController::Services services;
        services.fs = first.fs;
        second.tester.reset();
        second.list = std::make_unique<ListViewController>(std::move(services));
        second.tester = std::make_unique<QAbstractItemModelTester>(
            second.list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (const char* path : {"/a/x.txt", "/a/y.txt", "/b/keep.txt", "/c/other.txt"})
            first.fs->add(QString::fromLatin1(path), false, 1);
        first.withRunner();
        second.withRunner();
        EXPECT_TRUE(first.showAndWait(QStringLiteral("/a")));
        EXPECT_TRUE(second.showAndWait(QStringLiteral("/b")));
    }
    /// Waits until the second listing's mirror has read what is on the clipboard now.
    bool secondSees(const ClipboardState& state)
    {
        return qv::test::waitUntil([&] { return second.list->mirror()->read() == state; });
    }
    bool pasteInSecond(const QString& folder)
    {
        QSignalSpy finished(second.list.get(), &ListViewController::pasteFinished);
        second.list->paste(folder);
        return qv::test::waitUntil([&] { return !finished.isEmpty(); });
    }
};

/// Another program owning CLIPBOARD (qv-clipowner): it says when it owns it and when it lost it.
class ForeignOwner final {
public:
    explicit ForeignOwner(const QStringList& arguments) { m_process.start(CLIPOWNER_PATH, arguments); }
    ~ForeignOwner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitForOwnership()
    {
        return qv::test::waitUntil([&] {
                   m_output += m_process.readAllStandardOutput();
                   return m_output.contains("owner ") || m_process.state() == QProcess::NotRunning;
               })
               && m_output.contains("owner ");
    }
    /// Still the owner: running, and never told that another client took CLIPBOARD.
    bool owns()
    {
        m_output += m_process.readAllStandardOutput();
        return m_process.state() == QProcess::Running && !m_output.contains("lost");
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

TEST(ListClipboardSession, ACutPastedInAnotherWindowMovesAndTheFirstStopsDimming)
{
    TwoWindows windows;
    windows.first.selectNames({QStringLiteral("x.txt")});
    windows.first.list->perform(CommandID::cut);
    ASSERT_EQ(windows.first.list->clipboard().mode(), ClipboardMode::cut);
    ASSERT_TRUE(windows.first.list->clipboard().isDimmed(QStringLiteral("/a/x.txt")));
    ASSERT_TRUE(windows.secondSees(windows.first.list->clipboard()));
    ASSERT_TRUE(windows.pasteInSecond(QStringLiteral("/b")));
    EXPECT_TRUE(windows.first.fs->exists(QStringLiteral("/b/x.txt")));
    EXPECT_FALSE(windows.first.fs->exists(QStringLiteral("/a/x.txt")));
    EXPECT_TRUE(windows.first.list->clipboard().isEmpty());
    EXPECT_FALSE(windows.first.list->clipboard().isDimmed(QStringLiteral("/a/x.txt")));
    EXPECT_TRUE(windows.second.list->clipboard().isEmpty());
    // Nobody wrote meanwhile: the used-up cut left the clipboard empty.
    EXPECT_TRUE(qv::test::waitUntil([&] { return !windows.second.list->mirror()->read(); }));
}

TEST(ListClipboardSession, CancellingWithACopyAndNoCutOnTheClipboardChangesNothing)
{
    TwoWindows windows;
    // A copy, and no cut on the clipboard: nothing changes.
    windows.first.selectNames({QStringLiteral("y.txt")});
    windows.first.list->perform(CommandID::copy);
    const ClipboardState copied = windows.first.list->clipboard();
    ASSERT_TRUE(windows.secondSees(copied));
    QSignalSpy state(windows.first.list.get(), &ListViewController::commandStateChanged);
    windows.first.list->cancelPendingCut();
    EXPECT_EQ(windows.first.list->clipboard(), copied);
    EXPECT_TRUE(state.isEmpty());
}

// After our cut, another program copies files: the paste takes theirs (a copy: the cut items stay), and nothing of
// ours is written over what they put on the clipboard.
TEST(ListClipboardSession, AfterACutAnotherProgramsCopiedFilesArePastedAndTheirClipboardStays)
{
    TwoWindows windows;
    windows.first.selectNames({QStringLiteral("x.txt")});
    windows.first.list->perform(CommandID::cut);
    ASSERT_TRUE(windows.secondSees(windows.first.list->clipboard()));
    const quint64 beforeForeign = windows.second.list->mirror()->changeCount();
    ForeignOwner other({QStringLiteral("--uris"), QStringLiteral("file:///c/other.txt")});
    ASSERT_TRUE(other.waitForOwnership());
    // The paste comes as soon as the owner change is known, before any mirror read of the new content.
    ASSERT_TRUE(qv::test::waitUntil([&] { return windows.second.list->mirror()->changeCount() > beforeForeign; }));
    ASSERT_TRUE(windows.pasteInSecond(QStringLiteral("/b")));
    EXPECT_TRUE(windows.first.fs->exists(QStringLiteral("/b/other.txt")));
    EXPECT_TRUE(windows.first.fs->exists(QStringLiteral("/c/other.txt"))) << "their copy is no move";
    EXPECT_TRUE(windows.first.fs->exists(QStringLiteral("/a/x.txt"))) << "our cut was not pasted";
    EXPECT_FALSE(windows.first.fs->exists(QStringLiteral("/b/x.txt")));
    ClipboardState theirs;
    theirs.copy({QStringLiteral("/c/other.txt")});
    EXPECT_EQ(windows.second.list->clipboard(), theirs);
    // Their clipboard stays: they still own it, and it still reads as their copy in both windows.
    EXPECT_TRUE(other.owns());
    EXPECT_TRUE(windows.secondSees(theirs));
    EXPECT_TRUE(qv::test::waitUntil([&] { return windows.first.list->mirror()->read() == theirs; }));
    EXPECT_TRUE(other.owns());
}

// A copy stays on the clipboard after its paste: pasting it again copies again (the name conflict answered with
// Keep Both). Each paste is awaited by its own end and its files, not by a clipboard owner change: our own clipboard
// stays ours throughout.
TEST(ListClipboardSession, ACopyPastedTwiceCopiesTwice)
{
    TwoWindows windows;
    windows.second.dialogs->onConflict = [](QString) -> QCoro::Task<ConflictAnswer> {
        co_return ConflictAnswer{ConflictChoice::rename, false};
    };
    QList<OperationReport> reports;
    QObject::connect(windows.second.runner.get(), &OperationRunner::finished,
                     [&](const OperationReport& report) { reports.append(report); });
    windows.first.selectNames({QStringLiteral("y.txt")});
    windows.first.list->perform(CommandID::copy);
    const ClipboardState copied = windows.first.list->clipboard();
    ASSERT_EQ(copied.mode(), ClipboardMode::copy);
    ASSERT_TRUE(windows.secondSees(copied));
    QStringList arrived;
    for (int paste = 1; paste <= 2; ++paste) {
        SCOPED_TRACE(paste);
        ASSERT_TRUE(windows.pasteInSecond(QStringLiteral("/b")));
        ASSERT_TRUE(qv::test::waitUntil([&] { return reports.size() == paste; }));
        ASSERT_EQ(reports.last().outcomes.size(), 1);
        const auto& outcome = reports.last().outcomes.first();
        EXPECT_EQ(outcome.source, QStringLiteral("/a/y.txt"));
        ASSERT_TRUE(outcome.succeeded());
        ASSERT_TRUE(outcome.destination.has_value());
        EXPECT_TRUE(outcome.destination->startsWith(QStringLiteral("/b/")));
        EXPECT_TRUE(windows.first.fs->exists(*outcome.destination));
        arrived.append(*outcome.destination);
        EXPECT_EQ(windows.second.list->clipboard(), copied) << "a copy is not used up";
        EXPECT_EQ(windows.second.list->mirror()->read(), copied);
    }
    EXPECT_NE(arrived[0], arrived[1]);
    EXPECT_TRUE(windows.first.fs->exists(QStringLiteral("/a/y.txt")));
    EXPECT_EQ(windows.second.dialogs->asked, QStringList{QStringLiteral("conflict: y.txt")});
}

constexpr char kUnwritableTarget[] = "QV_LIST_PASTE_UNWRITABLE";

// Pasting into a folder the user cannot write: every item comes back as a failure row with the reason, and nothing
// arrives. The subject runs as the unprivileged user nobody (CI runs as root, whom no mode stops), in the session.
TEST(ListPastePermission, AFolderTheUserCannotWriteReportsFailureRows)
{
    const QString root = qEnvironmentVariable(kUnwritableTarget);
    if (root.isEmpty())
        GTEST_SKIP() << "run by ListPastePermission.Parent";
    ASSERT_NE(::geteuid(), 0u) << "root writes every folder";
    const QString source = root + QStringLiteral("/origem ✓");
    const QString locked = root + QStringLiteral("/fechada");
    ASSERT_FALSE(QFileInfo(locked).isWritable());
    auto fs = std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
    ListViewController::Services services;
    services.fs = fs;
    ListViewController list(std::move(services));
    auto dialogs = std::make_shared<qv::explorerapp::RecordingExplorerDialogs>();
    ListViewController::CommandServices commands;
    commands.dialogs = dialogs;
    list.setCommandServices(std::move(commands));
    qv::explorer::UndoStack undo(qv::explorer::UndoStack::defaultLimit, fs);
    OperationRunner runner({fs, &undo, dialogs, {}, {}, [] {}, {}});
    list.setRunner(&runner, &undo);
    std::optional<OperationReport> report;
    QObject::connect(&runner, &OperationRunner::finished, [&](const OperationReport& r) { report = r; });

    QSignalSpy adopted(&list, &ListViewController::listingAdopted);
    list.show(source);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !adopted.isEmpty() && list.hasLoaded(); }));
    ASSERT_EQ(list.entries().size(), 3);
    list.selectEverything();
    list.perform(CommandID::copy);
    const ClipboardState copied = list.clipboard();
    ASSERT_EQ(copied.urls().size(), 3);
    // Every name read back from the clipboard whole, the one that is not UTF-8 included.
    ASSERT_TRUE(qv::test::waitUntil([&] { return list.mirror()->read() == copied; }));
    QSignalSpy finished(&list, &ListViewController::pasteFinished);
    list.paste(locked);
    ASSERT_TRUE(qv::test::waitUntil([&] {
        return !finished.isEmpty() && report && dialogs->reports.size() == 1
               && qv::explorerapp::PendingOperations::count() == 0;
    }));
    EXPECT_EQ(report->failures().size(), 3);
    EXPECT_TRUE(QDir(locked).isEmpty());
    const qv::explorerapp::ReportAlert& alert = dialogs->reports.first();
    ASSERT_EQ(alert.rows.size(), 3);
    QStringList ids;
    for (const qv::explorerapp::OperationReportRow& row : alert.rows) {
        ids.append(row.id);
        EXPECT_FALSE(row.reason.isEmpty()) << row.id.toStdString();
    }
    ids.sort();
    QStringList expected = copied.urls();
    expected.sort();
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(undo.count(), 0);
}

// Runs the check above as nobody: files named with non-ASCII text, bytes that are not UTF-8 and a line feed, pasted
// into a folder only root can write.
TEST(ListPastePermission, Parent)
{
    if (!qEnvironmentVariableIsEmpty(kUnwritableTarget))
        GTEST_SKIP() << "the subject itself";
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    const QByteArray top = qv::FileNameCodec::encode(disk.path());
    ASSERT_EQ(::chmod(top.constData(), 0755), 0);
    const QByteArray source = top + "/origem \xe2\x9c\x93";
    ASSERT_EQ(::mkdir(source.constData(), 0755), 0);
    QByteArrayList files;
    for (const QByteArray name :
         {QByteArray("a\xc3\xa7\xc3\xa3o.txt"), QByteArray("caf\xe9 \xff.bin"), QByteArray("duas\nlinhas.txt")}) {
        const QByteArray file = source + '/' + name;
        files.append(file);
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "conteudo", 8), 8);
        ::close(fd);
    }
    const QByteArray locked = top + "/fechada";
    ASSERT_EQ(::mkdir(locked.constData(), 0755), 0);
    const QByteArray home = top + "/home";
    ASSERT_EQ(::mkdir(home.constData(), 0700), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kUnwritableTarget), disk.path());
    environment.insert(QStringLiteral("HOME"), qv::FileNameCodec::decode(home));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qv::FileNameCodec::decode(home));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    // The session's bus is root's: nobody may not reach it.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(environment);
    const QStringList subject{
        QCoreApplication::applicationFilePath(),
        QStringLiteral("--gtest_filter=ListPastePermission.AFolderTheUserCannotWriteReportsFailureRows")};
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(home.constData(), 65534, 65534), 0);
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups")}
                        + subject);
    } else {
        ASSERT_EQ(::chmod(locked.constData(), 0555), 0);
        child.start(subject.first(), subject.mid(1));
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "the subject ran and was not skipped";
    ::chmod(locked.constData(), 0755);
    // QTemporaryDir removes by text, which a name that is not UTF-8 does not survive.
    for (const QByteArray& file : files)
        ::unlink(file.constData());
}

}  // namespace
