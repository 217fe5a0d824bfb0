#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/PrivateFolders.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/FolderIconFile.h"
#include "ExplorerApp/PropertiesModel.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderIconCatalog.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/ItemFlags.h"
#include "ExplorerCore/NativePath.h"
#include "Platform/DesktopEntry.h"
#include "Platform/FileNameCodec.h"
#include "PropertiesTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {

namespace {

/// A real folder with a window's controller over one of its items, the alerts recorded.
class PropertyChangesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // QTemporaryDir cannot remove a name that is not UTF-8: the tree goes by its bytes first.
    void TearDown() override
    {
        ::nftw(
            explorer::native(m_dir.path()).constData(),
            [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    /// Names become bytes through the file-name codec, so a name that is not UTF-8 is made as it stands.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        const int fd = ::open(explorer::native(path).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path.toStdString();
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<PropertiesWindowController>
    open(const QString& item, std::function<void(PropertiesWindowController::Services&)> adjust = {})
    {
        auto services = test::propertiesServices(std::make_shared<explorer::DiskFileSystem>(), m_dialogs);
        services.iconFolder = path(u"icons"_qs);
        if (adjust)
            adjust(services);
        auto controller = std::make_unique<PropertiesWindowController>(item, services);
        EXPECT_TRUE(qv::test::waitUntil([&] { return !controller->isLoading(); }));
        return controller;
    }
    /// Runs one change as the view asks for it and waits for its end.
    static void run(PropertiesWindowController& controller, const std::function<void()>& ask)
    {
        QSignalSpy finished(&controller, &PropertiesWindowController::changeFinished);
        ask();
        // The change may end inside `ask` when every job of the pool ended before it was awaited.
        ASSERT_TRUE(!finished.isEmpty() || finished.wait(30000));
    }

    QTemporaryDir m_dir;
    std::shared_ptr<RecordingExplorerDialogs> m_dialogs = std::make_shared<RecordingExplorerDialogs>();
};

}  // namespace

// Names that are not ASCII, and bytes that are not UTF-8, go into `.hidden` and out again; each change reloads the
// browse window once.
TEST_F(PropertyChangesTest, HideAndUnhideUpdateTheHiddenFileAndReloadOnce)
{
    const test::OffscreenLogs logs;
    const QString name = FileNameCodec::decode(QByteArray("caf\xc3\xa9-\xff.txt"));
    const QString item = path(name);
    writeFile(item, "x");
    writeFile(path(u".hidden"_qs), "other\n");
    const auto controller = open(item);
    QSignalSpy changed(controller.get(), &PropertiesWindowController::itemChanged);
    PropertiesModel& m = controller->model();
    ASSERT_TRUE(m.flagsLoaded());
    run(*controller, [&] {
        m.setHidden(true);
        m.onSetHidden(true);
    });
    EXPECT_EQ(readFile(path(u".hidden"_qs)), QByteArray("other\ncaf\xc3\xa9-\xff.txt\n"));
    EXPECT_TRUE(m.isHidden());
    EXPECT_EQ(changed.count(), 1);
    run(*controller, [&] {
        m.setHidden(false);
        m.onSetHidden(false);
    });
    EXPECT_EQ(readFile(path(u".hidden"_qs)), QByteArray("other\n"));
    EXPECT_FALSE(m.isHidden());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(m_dialogs->asked.isEmpty());
}

// A refusal: the alert with the mapped message, the check box back at the item's real state, no reload.
TEST_F(PropertyChangesTest, UnhidingADotNameIsRefusedAndTheBoxGoesBack)
{
    const test::OffscreenLogs logs;
    const QString item = path(u".secret"_qs);
    writeFile(item, "x");
    const auto controller = open(item);
    QSignalSpy changed(controller.get(), &PropertiesWindowController::itemChanged);
    PropertiesModel& m = controller->model();
    ASSERT_TRUE(m.isHidden());
    QStringList alerts;
    m_dialogs->onError = [&](QString message) -> QCoro::Task<> {
        alerts.append(message);
        // The box is back before the alert is up.
        EXPECT_TRUE(m.isHidden());
        co_return;
    };
    run(*controller, [&] {
        m.setHidden(false);
        m.onSetHidden(false);
    });
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], L::string(messageKey(explorer::mapped(explorer::posixError(EINVAL)))));
    EXPECT_TRUE(m.isHidden());
    EXPECT_EQ(changed.count(), 0);
}

// The immutable attribute needs the capability to change it: as root it is set and cleared, each a reload.
TEST_F(PropertyChangesTest, LockAndUnlockAsRootReloadOnceEach)
{
    const test::OffscreenLogs logs;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (CI runs as root)";
    const QString item = path(u"l\u00e5st"_qs);
    writeFile(item, "x");
    const auto cleanup = qScopeGuard([&] { (void)explorer::ItemFlags::setLocked(false, item); });
    const auto controller = open(item);
    QSignalSpy changed(controller.get(), &PropertiesWindowController::itemChanged);
    PropertiesModel& m = controller->model();
    run(*controller, [&] {
        m.setLocked(true);
        m.onSetLocked(true);
    });
    if (!m_dialogs->asked.isEmpty())
        GTEST_SKIP() << "the file system of the temporary folder has no immutable attribute";
    EXPECT_TRUE(m.isLocked());
    EXPECT_TRUE(explorer::ItemFlags::read(item)->isLocked);
    EXPECT_EQ(changed.count(), 1);
    run(*controller, [&] {
        m.setLocked(false);
        m.onSetLocked(false);
    });
    EXPECT_FALSE(m.isLocked());
    EXPECT_FALSE(explorer::ItemFlags::read(item)->isLocked);
    EXPECT_EQ(changed.count(), 2);
}

// As an unprivileged user, locking and hiding in a root-owned folder are refused with the alert, through qvctl's
// run of the window's change.
TEST_F(PropertyChangesTest, AnUnprivilegedUserIsRefusedWithTheAlert)
{
    const test::OffscreenLogs logs;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user (CI runs as root)";
    ASSERT_EQ(::chmod(explorer::native(m_dir.path()).constData(), 0755), 0);
    const QString item = path(u"root-owned file"_qs);
    writeFile(item, "x");
    ASSERT_EQ(::chmod(explorer::native(item).constData(), 0666), 0);
    const auto asNobody = [&](const QStringList& args) {
        QProcess process;
        process.start(u"setpriv"_qs, QStringList{u"--reuid=65534"_qs, u"--regid=65534"_qs, u"--clear-groups"_qs,
                                                 QString(QVCTL_PATH), u"explorer"_qs, u"set-flag"_qs}
                                         + args);
        process.waitForFinished(60000);
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
    };
    const auto locked = asNobody({item, u"locked"_qs, u"on"_qs});
    EXPECT_EQ(locked, std::pair(1, u"explorer.opError.permissionDenied"_qs));
    EXPECT_FALSE(explorer::ItemFlags::read(item)->isLocked);
    const auto hidden = asNobody({item, u"hidden"_qs, u"on"_qs});
    EXPECT_EQ(hidden, std::pair(1, u"explorer.opError.permissionDenied"_qs));
    EXPECT_FALSE(QFileInfo::exists(path(u".hidden"_qs)));
}

TEST_F(PropertyChangesTest, ATextFileChosenAsIconIsRefused)
{
    const test::OffscreenLogs logs;
    const QString folder = path(u"pasta \u00e7"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString text = path(u"not an image.png"_qs);
    writeFile(text, "just words\n");
    QStringList alerts;
    m_dialogs->onError = [&](QString message) -> QCoro::Task<> {
        alerts.append(message);
        co_return;
    };
    const auto controller = open(folder, [&](PropertiesWindowController::Services& services) {
        services.chooseImage = [text](QPointer<QWidget>) -> QCoro::Task<std::optional<QString>> { co_return text; };
    });
    QSignalSpy changed(controller.get(), &PropertiesWindowController::itemChanged);
    PropertiesModel& m = controller->model();
    run(*controller, [&] { m.onPickIconImage(); });
    EXPECT_EQ(alerts, QStringList{L::string(u"explorer.folderIcon.invalidImage"_qs)});
    EXPECT_FALSE(QFileInfo::exists(folder + u"/.directory"_qs));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PropertyChangesTest, ACatalogueIconAndTheStandardIconAgain)
{
    const test::OffscreenLogs logs;
    const QString folder = path(u"pasta \u00e7"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList alerts;
    m_dialogs->onError = [&](QString message) -> QCoro::Task<> {
        alerts.append(message);
        co_return;
    };
    const auto controller = open(folder);
    QSignalSpy changed(controller.get(), &PropertiesWindowController::itemChanged);
    PropertiesModel& m = controller->model();
    // A catalogue icon lands beside the folder's own settings, which are kept line for line.
    const QByteArray own = "# mine\n[Desktop Entry]\nName=x\n\n[Other]\nIcon=keep\n";
    writeFile(folder + u"/.directory"_qs, own);
    run(*controller, [&] { m.onPickIcon(explorer::FolderIconCatalog::choices().first()); });
    const QString png = FolderIconFile::iconPath(folder, path(u"icons"_qs));
    EXPECT_TRUE(QImage(png).width() > 0);
    const QByteArray withIcon = readFile(folder + u"/.directory"_qs);
    EXPECT_EQ(platform::DesktopEntry::parse(withIcon).value(u"Icon"_qs), png);
    EXPECT_EQ(changed.count(), 1);

    run(*controller, [&] { m.onRestoreIcon(); });
    EXPECT_EQ(readFile(folder + u"/.directory"_qs), own);
    EXPECT_FALSE(QFileInfo::exists(png));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(alerts.isEmpty());

    // A settings file that only held the icon goes with it.
    QFile::remove(folder + u"/.directory"_qs);
    run(*controller, [&] { m.onPickIcon(explorer::FolderIconCatalog::choices().last()); });
    ASSERT_TRUE(QFileInfo::exists(folder + u"/.directory"_qs));
    run(*controller, [&] { m.onRestoreIcon(); });
    EXPECT_FALSE(QFileInfo::exists(folder + u"/.directory"_qs));
}

// The default application of the file's type is written to the user's list, the rest of it kept, and xdg-mime
// agrees.
TEST_F(PropertyChangesTest, ADefaultApplicationIsWrittenToTheUsersList)
{
    const test::OffscreenLogs logs;
    if (QStandardPaths::findExecutable(u"xdg-mime"_qs).isEmpty())
        GTEST_FAIL() << "xdg-mime is missing (xdg-utils in scripts/deps)";
    qv::test::PrivateFolders folders;
    QDir().mkpath(folders.data() + u"/applications"_qs);
    writeFile(folders.data() + u"/applications/org.example.Viewer.desktop"_qs,
              "[Desktop Entry]\nType=Application\nName=Example Viewer\nExec=/bin/true %f\nMimeType=text/plain;\n");
    QDir().mkpath(folders.config());
    const QByteArray before = "# kept\n[Added Associations]\ntext/plain=other.desktop;\n\n[Default Applications]\n"
                              "image/png=viewer.desktop;\n";
    writeFile(folders.config() + u"/mimeapps.list"_qs, before);
    const QString item = path(u"notes \u00e9.txt"_qs);
    writeFile(item, "hello\n");
    const auto controller = open(item, [](PropertiesWindowController::Services& services) {
        services.defaultApplication = {};
        services.chooseApplication = [](QPointer<QWidget>) -> QCoro::Task<std::optional<QString>> {
            co_return u"org.example.Viewer"_qs;
        };
    });
    PropertiesModel& m = controller->model();
    ASSERT_TRUE(m.canChangeDefaultApp());
    run(*controller, [&] { m.onChangeDefaultApp(); });
    EXPECT_TRUE(m_dialogs->asked.isEmpty());
    EXPECT_EQ(readFile(folders.config() + u"/mimeapps.list"_qs), before + "text/plain=org.example.Viewer.desktop;\n");
    EXPECT_EQ(m.defaultApp(), u"Example Viewer"_qs);
    QProcess xdg;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION",
                             "XDG_MENU_PREFIX", "KDE_SESSION_VERSION"})
        env.remove(QString::fromLatin1(name));
    xdg.setProcessEnvironment(env);
    xdg.start(u"xdg-mime"_qs, {u"query"_qs, u"default"_qs, u"text/plain"_qs});
    ASSERT_TRUE(xdg.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(xdg.readAllStandardOutput()).trimmed(), u"org.example.Viewer.desktop"_qs);
}

}  // namespace qv::explorerapp
