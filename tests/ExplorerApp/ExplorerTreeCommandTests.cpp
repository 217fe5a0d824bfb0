// The commands of the tree's context menu, on the node's folder alone: delete inside and outside a trash, what a
// folder picker refuses, the clipboard marks, the phone catalogue refresh, and shortcuts (one in a folder the user
// cannot write, checked as the user nobody).
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include <QClipboard>
#include <QCoreApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>

#include "Common/PrivateBus.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/PathClipboard.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerWindowTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::test {
namespace {

using explorer::ClipboardMode;
using explorer::CommandID;

constexpr char kTreeReadOnlyRoot[] = "QV_TREE_COMMANDS_READONLY_ROOT";

/// The disk, with a trash of the bench's own: the user's is never touched.
class TreeCommandDisk final : public explorer::DiskFileSystem {
public:
    QString trashFolder;
    mutable std::mutex mutex;
    mutable QStringList trashed;

    Expected<QString, explorer::ChangeFailure> trashItem(const QString& path, std::stop_token) const override
    {
        const QString to = trashFolder + u'/' + QFileInfo(path).fileName();
        if (!QDir().rename(path, to))
            return Unexpected(explorer::ChangeFailure{});
        std::lock_guard lock(mutex);
        trashed.append(path);
        return to;
    }
};

class ExplorerTreeCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        disk->trashFolder = bench.folder(QStringLiteral("Trash/files"));
        bench.fs = disk;
        start = bench.folder(QStringLiteral("Início"));
    }

    std::unique_ptr<ExplorerWindowController> make(ExplorerWindowMode mode = ExplorerWindowMode::browse)
    {
        auto controller = bench.make(start, mode);
        EXPECT_TRUE(waitUntil([&] { return controller->list()->hasLoaded(); }));
        return controller;
    }

    std::shared_ptr<TreeCommandDisk> disk = std::make_shared<TreeCommandDisk>();
    ExplorerWindowBench bench;
    QString start;
};

TEST_F(ExplorerTreeCommandTest, deleteMovesToTheTrashOutsideItAndDeletesForGoodInsideIt)
{
    const QString outside = bench.folder(QStringLiteral("Fora ção"));
    bench.file(QStringLiteral("Fora ção/dentro.txt"));
    const QString inside = bench.folder(QStringLiteral("Trash/files/Velha\nlinha"));
    int confirmations = 0;
    bench.dialogs->onConfirmDelete = [&](qsizetype) -> QCoro::Task<bool> {
        ++confirmations;
        co_return true;
    };
    auto controller = make();

    controller->performTreeMenu(CommandID::delete_, outside);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(disk->mutex);
        return disk->trashed == QStringList{outside};
    }));
    EXPECT_EQ(confirmations, 0);
    EXPECT_TRUE(QFileInfo::exists(disk->trashFolder + QStringLiteral("/Fora ção/dentro.txt")));

    controller->performTreeMenu(CommandID::delete_, inside);
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(inside); }));
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(bench.dialogs->asked.contains(QStringLiteral("delete permanently: 1")));
    std::lock_guard lock(disk->mutex);
    EXPECT_EQ(disk->trashed, QStringList{outside}) << "the trash's own item never goes to the trash again";
}

TEST_F(ExplorerTreeCommandTest, aPickerRefusesWhatChangesFilesOrOpensWindowsAndKeepsTheRest)
{
    const QString folder = bench.folder(QStringLiteral("Alvo ção"));
    bench.file(QStringLiteral("Alvo ção/item.txt"));
    const QString trashed = bench.file(QStringLiteral("Trash/files/lixo"));
    auto picker = make(ExplorerWindowMode::pickFolder);
    bench.dialogs->onConfirmDelete = [](qsizetype) -> QCoro::Task<bool> { co_return true; };
    for (const CommandID command :
         {CommandID::cut, CommandID::paste, CommandID::delete_, CommandID::createShortcut, CommandID::openNewTab,
          CommandID::openNewWindow, CommandID::compress, CommandID::eject})
        picker->performTreeMenu(command, folder);
    picker->performTreeMenu(CommandID::emptyTrash, disk->trashFolder);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bench.factory.calls.isEmpty());
    EXPECT_TRUE(picker->list()->clipboard().isEmpty());
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());
    // No shortcut and no archive beside the folder.
    EXPECT_EQ(QDir(bench.root.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Alvo ção"), QStringLiteral("Início"), QStringLiteral("Trash")}));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("item.txt")});
    EXPECT_TRUE(QFileInfo::exists(trashed));

    // What leaves files alone still works.
    picker->performTreeMenu(CommandID::copy, folder);
    EXPECT_TRUE(picker->list()->clipboard().urls() == QStringList{folder});
    EXPECT_EQ(picker->list()->clipboard().mode(), ClipboardMode::copy);
    picker->performTreeMenu(CommandID::addFavorite, folder);
    EXPECT_TRUE(picker->treeModel()->favorites().contains(folder));
    picker->performTreeMenu(CommandID::removeFavorite, folder);
    EXPECT_FALSE(picker->treeModel()->favorites().contains(folder));
    picker->performTreeMenu(CommandID::open, folder);
    EXPECT_EQ(picker->currentFolder(), folder);
    EXPECT_TRUE(waitUntil([&] { return picker->list()->currentFolder() == folder; }));

    // The same commands in a browse window do act.
    auto browse = make();
    browse->performTreeMenu(CommandID::openNewTab, folder);
    browse->performTreeMenu(CommandID::openNewWindow, folder);
    ASSERT_EQ(bench.factory.calls.size(), 2);
    EXPECT_EQ(bench.factory.calls.at(0).tabbedWith, browse->window());
    EXPECT_EQ(bench.factory.calls.at(1).tabbedWith, nullptr);
    EXPECT_EQ(bench.factory.calls.at(1).folder, folder);
    browse->performTreeMenu(CommandID::cut, folder);
    EXPECT_EQ(browse->list()->clipboard().mode(), ClipboardMode::cut);
    EXPECT_TRUE(browse->list()->clipboard().isDimmed(folder));
}

TEST_F(ExplorerTreeCommandTest, refreshingAPhonesFolderPostsTheCatalogueRefreshAndOthersDoNot)
{
    QString problem;
    ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
    auto center = BusNotificationCenter::session();
    int posted = 0;
    auto observation = PhoneCatalogRefresh::observe(*center, qApp, [&] { ++posted; });
    ASSERT_TRUE(center->sync());
    ExplorerWindowController::Services services = bench.services();
    services.notifications = center;
    const QString phone = bench.folder(QStringLiteral("run/quorvelle/phones/Quorvelle-Pixel/Interno/DCIM"));
    ExplorerWindowController controller(services, start, {}, false, ExplorerWindowMode::pickFolder);
    QSignalSpy reloaded(controller.tree(), &TreeViewController::rootsReloaded);

    controller.performTreeMenu(CommandID::refresh, bench.folder(QStringLiteral("comum")));
    controller.performTreeMenu(CommandID::refresh, phone);
    ASSERT_TRUE(waitUntil([&] { return posted >= 1; }));
    // The plain refresh, sent first, would have arrived first.
    ASSERT_TRUE(center->sync());
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(waitUntil([&] { return reloaded.size() >= 1; }));
}

TEST_F(ExplorerTreeCommandTest, aShortcutIsMadeBesideItsTargetOutsideTheUndoStack)
{
    const QString target = bench.folder(QStringLiteral("Alvo ção"));
    auto controller = make();
    QSignalSpy finished(controller.get(), &ExplorerWindowController::treeShortcutFinished);
    controller->performTreeMenu(CommandID::createShortcut, target);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.first().first().toBool());
    const QString made =
        bench.path(QStringLiteral("Alvo ção - ") + L::string(QStringLiteral("explorer.shortcut.suffix")));
    EXPECT_TRUE(QFileInfo(made).isSymLink()) << made.toStdString();
    controller->updateCommandContext();
    EXPECT_FALSE(controller->commandContext()->canUndo);
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());
}

// The subject of the next test, run as nobody: a folder it cannot write ends in the error alert.
TEST_F(ExplorerTreeCommandTest, aShortcutInAFolderTheUserCannotWriteEndsInTheErrorAlert)
{
    const QByteArray root = qgetenv(kTreeReadOnlyRoot);
    if (root.isEmpty())
        GTEST_SKIP() << "run by the test below as an unprivileged user";
    const QString target = QString::fromUtf8(root) + QStringLiteral("/fechada/Alvo ção");
    ASSERT_TRUE(QFileInfo(target).isDir());
    ASSERT_FALSE(QFileInfo(QFileInfo(target).path()).isWritable()) << "the folder is closed to this user";
    auto controller = make();
    QSignalSpy finished(controller.get(), &ExplorerWindowController::treeShortcutFinished);
    controller->performTreeMenu(CommandID::createShortcut, target);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.first().first().toBool());
    ASSERT_EQ(bench.dialogs->asked.size(), 1);
    EXPECT_EQ(bench.dialogs->asked.first(),
              QStringLiteral("error: ") + L::string(messageKey(explorer::OperationError::permissionDenied)));
    controller->updateCommandContext();
    EXPECT_FALSE(controller->commandContext()->canUndo);
    EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Alvo ção")});
}

TEST_F(ExplorerTreeCommandTest, aShortcutInAReadOnlyFolderAsAnUnprivilegedUser)
{
    if (!qgetenv(kTreeReadOnlyRoot).isEmpty())
        GTEST_SKIP() << "the subject itself";
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    ASSERT_EQ(::chmod(FileNameCodec::encode(disk.path()).constData(), 0755), 0);
    const QString closed = disk.filePath(QStringLiteral("fechada"));
    ASSERT_TRUE(QDir().mkpath(closed + QStringLiteral("/Alvo ção")));
    ASSERT_EQ(::chmod(FileNameCodec::encode(closed).constData(), 0555), 0);
    const QString home = disk.filePath(QStringLiteral("casa"));
    ASSERT_TRUE(QDir().mkpath(home));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTreeReadOnlyRoot), disk.path());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(environment);
    const QStringList subject{
        QCoreApplication::applicationFilePath(),
        QStringLiteral(
            "--gtest_filter=ExplorerTreeCommandTest.aShortcutInAFolderTheUserCannotWriteEndsInTheErrorAlert")};
    if (::geteuid() == 0) {
        // Root writes everywhere: the subject runs as nobody, for whom the folder is closed.
        ASSERT_EQ(::chown(FileNameCodec::encode(home).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(FileNameCodec::encode(home).constData(), 0700), 0);
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups")}
                        + subject);
    } else {
        child.start(subject.first(), subject.mid(1));
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << "the subject ran and was not skipped";
    ::chmod(FileNameCodec::encode(closed).constData(), 0755);
}

}  // namespace
}  // namespace qv::explorerapp::test
