// The window's volumes: ejecting by the rules with messages naming the holders, leaving a volume unmounted under a
// window, showing one mounted where it stands, and one properties window per item. Ejection against the fake UDisks2 on the test's private system bus,
// with tmpfs mounts in a mount namespace of the test alone (root, as in CI).
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include <QLocale>
#include <QProcess>
#include <QSignalSpy>

#include "Common/SystemBusTest.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/MountChanges.h"
#include "ExplorerApp/PropertiesWindow.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerApp/VolumeEjectCommand.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerWindowTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "VolumeEjectionTestSupport.h"

namespace qv::explorerapp::test {
namespace {

const QString kComputer = QString::fromLatin1(explorer::ComputerLocation::url);

/// A process working in a folder, ended with the object.
class Sleeper final {
public:
    explicit Sleeper(const QString& folder)
    {
        m_process.setWorkingDirectory(folder);
        m_process.start(u"sleep"_qs, {u"600"_qs});
        m_process.waitForStarted();
    }
    ~Sleeper()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint32 pid() const { return qint32(m_process.processId()); }

private:
    QProcess m_process;
};

/// The fake UDisks2's word on a mount's drive. The system's reader leaves devices of major 0 (tmpfs) to sysfs, as
/// a real disk never has one; the bench's volumes are tmpfs.
class FakeDriveFacts final : public explorer::VolumeFacts {
public:
    std::optional<explorer::VolumeDeviceFacts> facts(const platform::MountEntry& mount) const override
    {
        const platform::UDisks2Client client(QDBusConnection::systemBus(), 5000);
        const auto block = client.blockOfDevice(mount.device);
        if (!block || !*block)
            return std::nullopt;
        const auto drive = client.driveOfBlock(**block);
        if (!drive || !*drive)
            return std::nullopt;
        const platform::UDisksDrive& d = **drive;
        return explorer::VolumeDeviceFacts{d.ejectable, d.removable || d.mediaRemovable, !d.isExternal()};
    }
};

class ExplorerVolumesTest : public qv::test::SystemBusTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount (CI runs as root)";
        QString problem;
        ASSERT_TRUE(mounts.start(&problem)) << problem.toStdString();
    }

    std::unique_ptr<ExplorerWindowController> make(const QString& start,
                                                   ExplorerWindowMode mode = ExplorerWindowMode::browse)
    {
        ExplorerWindowController::Services services = bench.services();
        // The mount table of the test's own namespace, which the tests change.
        services.mounts = nullptr;
        services.configureEjector = [this](VolumeEjectCommand::Services& ejector) {
            ejector.ejector = mounts.services();
            ejector.ejector.windows = [this] { return windows; };
            // The rules read the real mount table; only the drive's facts come from the fake UDisks2.
            ejector.traits = [](const QString& path) {
                return explorer::VolumeEject::traits(
                    path, explorer::VolumeEject::systemSources(std::make_shared<FakeDriveFacts>()));
            };
        };
        auto controller =
            std::make_unique<ExplorerWindowController>(services, start, explorer::ExplorerSettings{}, false, mode);
        controller->setFactory(&bench.factory);
        return controller;
    }
    /// Ejects through the window and waits for the end; whether anything was tried.
    bool eject(ExplorerWindowController& controller, const QString& volume)
    {
        QSignalSpy finished(&controller, &ExplorerWindowController::ejectFinished);
        controller.eject(volume);
        EXPECT_TRUE(finished.wait(30'000));
        return !finished.isEmpty() && finished[0][1].toBool();
    }
    static windowkit::WindowInfo window(qint32 pid, const QString& name)
    {
        windowkit::WindowInfo info;
        info.handle = windowkit::WindowHandle(quint32(pid), pid);
        info.appName = name;
        return info;
    }

    qv::test::EjectionBench mounts;
    ExplorerWindowBench bench;
    QList<windowkit::WindowInfo> windows;
};

TEST_F(ExplorerVolumesTest, theBootVolumeFoldersAndInternalDisksAreNeverEjected)
{
    const QString internal = mounts.mountTmpfs("Interno");
    const QString disk = mounts.addDrive("disk", {{u"ConnectionBus"_qs, u"sata"_qs}});
    const QString diskBlock = mounts.addFileSystem("sda1", disk, mounts.deviceOf(internal), {internal});
    const QString pen = mounts.mountTmpfs("PEN");
    QDir().mkpath(pen + u"/pasta"_qs);
    const QString drive = mounts.addDrive("pen", {{u"Ejectable"_qs, true}, {u"ConnectionBus"_qs, u"usb"_qs}});
    const QString block = mounts.addFileSystem("sdb1", drive, mounts.deviceOf(pen), {pen});
    auto controller = make(bench.folder(u"casa"_qs));

    EXPECT_FALSE(eject(*controller, u"/"_qs));
    EXPECT_FALSE(eject(*controller, pen + u"/pasta"_qs));
    EXPECT_FALSE(eject(*controller, internal));
    EXPECT_EQ(mounts.calls(diskBlock, "Unmount"), 0);
    EXPECT_EQ(mounts.calls(block, "Unmount"), 0);
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());

    // The removable one is, asked through the listing's context menu.
    QSignalSpy finished(controller.get(), &ExplorerWindowController::ejectFinished);
    controller->list()->perform(explorer::CommandID::eject, explorer::MenuTarget::volume(pen));
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_TRUE(finished[0][1].toBool());
    EXPECT_EQ(mounts.calls(block, "Unmount"), 1);
    EXPECT_EQ(mounts.calls(drive, "Eject"), 1);
    EXPECT_TRUE(bench.dialogs->asked.isEmpty());
}

TEST_F(ExplorerVolumesTest, aBusyVolumeNamesItsTwoHoldersOrSaysItIsInUse)
{
    const QString busy = mounts.mountTmpfs("Fotos ção");
    const QString drive = mounts.addDrive("pen", {{u"Ejectable"_qs, true}});
    const QString block = mounts.addFileSystem("sdb1", drive, mounts.deviceOf(busy), {busy});
    ASSERT_TRUE(mounts.failWith(block, "org.freedesktop.UDisks2.Filesystem", "Unmount",
                                u"org.freedesktop.UDisks2.Error.DeviceBusy"_qs));
    const Sleeper first(busy);
    const Sleeper second(busy);
    windows = {window(first.pid(), u"Editor"_qs), window(second.pid(), u"Visualizador"_qs)};
    QStringList names{u"Editor"_qs, u"Visualizador"_qs};
    if (second.pid() < first.pid())
        std::reverse(names.begin(), names.end());
    auto controller = make(bench.folder(u"casa"_qs));
    EXPECT_TRUE(eject(*controller, busy));
    EXPECT_EQ(
        bench.dialogs->asked,
        QStringList{
            u"error: "_qs
            + L::string(u"explorer.eject.inUseBy"_qs).arg(u"Fotos ção"_qs, QLocale().createSeparatedList(names))});

    // Nobody known holds the other one.
    const QString other = mounts.mountTmpfs("Outro");
    const QString otherDrive = mounts.addDrive("other", {{u"Ejectable"_qs, true}});
    const QString otherBlock = mounts.addFileSystem("sdc1", otherDrive, mounts.deviceOf(other), {other});
    ASSERT_TRUE(mounts.failWith(otherBlock, "org.freedesktop.UDisks2.Filesystem", "Unmount",
                                u"org.freedesktop.UDisks2.Error.DeviceBusy"_qs));
    bench.dialogs->asked.clear();
    EXPECT_TRUE(eject(*controller, other));
    EXPECT_EQ(bench.dialogs->asked,
              QStringList{u"error: "_qs + L::string(u"explorer.eject.inUse"_qs).arg(u"Outro"_qs)});
}

TEST_F(ExplorerVolumesTest, anUnmountedVolumeSendsBrowseWindowsToThisComputerAndPickersHome)
{
    const QString pen = mounts.mountTmpfs("PEN");
    const QString neighbour = mounts.mountTmpfs("PEN2");
    QDir().mkpath(pen + u"/pasta\nnova"_qs);
    auto browse = make(pen + u"/pasta\nnova"_qs);
    auto picker = make(pen, ExplorerWindowMode::pickFolder);
    auto stays = make(neighbour);
    ASSERT_TRUE(waitUntil([&] { return browse->list()->hasLoaded() && picker->list()->hasLoaded(); }));

    ASSERT_EQ(::umount2(FileNameCodec::encode(pen).constData(), MNT_DETACH), 0);
    ASSERT_TRUE(waitUntil([&] { return browse->currentFolder() == kComputer; }));
    ASSERT_TRUE(waitUntil([&] { return picker->currentFolder() == bench.root.path(); }));
    EXPECT_EQ(stays->currentFolder(), neighbour);
}

TEST_F(ExplorerVolumesTest, aVolumeMountedWhereTheWindowStandsIsShownWithItsOwnItemsAndFreeSpace)
{
    const QString folder = mounts.root() + u"/Cartão\nnovo"_qs;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile before(folder + u"/antes.txt"_qs);
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    auto controller = make(folder);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->hasLoaded() && controller->freeBytes().has_value(); }));
    ASSERT_TRUE(controller->list()->entryIndex(before.fileName()).has_value());

    // Nothing changes inside the old folder: only the mount table says that another volume stands there now.
    ASSERT_EQ(mounts.mountTmpfs("Cartão\nnovo"), folder);
    ASSERT_TRUE(mounts.isMounted(folder));
    QFile after(folder + u"/depois \u2014 novo.txt"_qs);
    ASSERT_TRUE(after.open(QIODevice::WriteOnly) && after.write(QByteArray(64 * 1024, 'x')) == 64 * 1024);
    after.close();
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(FileNameCodec::encode(folder).constData(), &volume), 0);
    const qint64 free = qint64(volume.f_bavail) * qint64(volume.f_frsize);
    ASSERT_TRUE(waitUntil([&] { return controller->list()->entryIndex(after.fileName()).has_value(); }));
    EXPECT_FALSE(controller->list()->entryIndex(before.fileName()).has_value());
    ASSERT_TRUE(waitUntil([&] { return controller->freeBytes() == free; }));
    EXPECT_EQ(controller->currentFolder(), folder);
}

TEST(ExplorerPropertiesWindowsTest, onePropertiesWindowPerItemAndANewOneAfterItClosed)
{
    ExplorerWindowBench bench;
    const QString folder = bench.folder(u"pasta ç"_qs);
    const QString item = bench.file(u"pasta ç/item\nnovo.txt"_qs);
    const QString other = bench.file(u"pasta ç/outro.txt"_qs);
    MountChanges mounts;
    ExplorerWindowController::Services services = bench.services();
    services.mounts = &mounts;
    ExplorerWindowController controller(services, folder, {}, false, ExplorerWindowMode::browse);
    LogCapture offscreen;
    Q_EMIT controller.list()->propertiesRequested(item);
    Q_EMIT controller.list()->propertiesRequested(item);
    ASSERT_EQ(controller.propertiesWindows().size(), 1);
    QPointer<PropertiesWindowController> first = controller.propertiesWindows().front();
    Q_EMIT controller.list()->propertiesRequested(other);
    EXPECT_EQ(controller.propertiesWindows().size(), 2);

    first->window()->close();
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    ASSERT_EQ(controller.propertiesWindows().size(), 1);
    Q_EMIT controller.list()->propertiesRequested(item);
    ASSERT_EQ(controller.propertiesWindows().size(), 2);
    EXPECT_EQ(controller.propertiesWindows().back()->path(), item);
    EXPECT_TRUE(controller.propertiesWindows().back()->window()->isVisible());
}

TEST(ExplorerPropertiesWindowsTest, aChangeFromThePropertiesWindowWaitsForTheListingsRename)
{
    ExplorerWindowBench bench;
    const QString folder = bench.folder(u"pasta"_qs);
    const QString item = bench.file(u"pasta/editado.txt"_qs);
    MountChanges mounts;
    ExplorerWindowController::Services services = bench.services();
    services.mounts = &mounts;
    ExplorerWindowController controller(services, folder, {}, false, ExplorerWindowMode::browse);
    ASSERT_TRUE(waitUntil([&] { return controller.list()->entryIndex(item).has_value(); }));
    LogCapture offscreen;
    Q_EMIT controller.list()->propertiesRequested(item);
    ASSERT_EQ(controller.propertiesWindows().size(), 1);
    // The listing's window takes the keys back, as the user would to type a name.
    controller.window()->makeKeyAndOrderFront();
    ASSERT_TRUE(waitUntil([&] { return controller.window()->isActiveWindow(); }));
    controller.list()->beginRename(*controller.list()->entryIndex(item));
    ASSERT_TRUE(controller.list()->isRenaming());

    const QString added = bench.file(u"pasta/novo.txt"_qs);
    QSignalSpy adopted(controller.list(), &ListViewController::listingAdopted);
    Q_EMIT controller.propertiesWindows().front()->itemChanged(item);
    EXPECT_FALSE(adopted.wait(500));
    EXPECT_FALSE(controller.list()->entryIndex(added).has_value());
    ASSERT_TRUE(controller.list()->renameField());
    Q_EMIT controller.list()->renameField()->cancelled();
    ASSERT_TRUE(waitUntil([&] { return controller.list()->entryIndex(added).has_value(); }));
}

}  // namespace
}  // namespace qv::explorerapp::test
