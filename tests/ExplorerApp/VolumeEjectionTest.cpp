// Ejecting volumes against the fake UDisks2 on a private system bus, with tmpfs mounts in a private mount
// namespace standing for the volumes (CI runs as root).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Common/DbusMock.h"
#include "Common/SystemBusTest.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/EjectableVolumeCache.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerApp/VolumeEjectCommand.h"
#include "ExplorerApp/VolumeEjector.h"
#include "Platform/FileNameCodec.h"
#include "Platform/MountTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"
#include "VolumeEjectionTestSupport.h"

namespace qv::explorerapp {
namespace {

using test::EjectionBench;

TEST(VolumeEjectorTest, aPathIsOnTheMountByWholeComponents)
{
    struct Case {
        const char* path;
        const char* mount;
        bool on;
    };
    const std::vector<Case> cases{
        {"/media/Data", "/media/Data", true},
        {"/media/Data/x", "/media/Data", true},
        {"/media/Data2/x", "/media/Data", false},
        {"/media/Data2", "/media/Data", false},
        {"/media/Dat", "/media/Data", false},
        {"/media/Data/gone.txt (deleted)", "/media/Data", true},
        {"/media/Data (deleted)", "/media/Data", true},
        {"socket:[1234]", "/media/Data", false},
        {"/anything", "/", true},
        {"anon_inode:[eventfd]", "/", false},
        {"/media/Dátá\xff/x", "/media/Dátá\xff", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(VolumeEjector::isOnMount(QByteArray(c.path), QByteArray(c.mount)), c.on);
    }
}

TEST(VolumeEjectorTest, ownersAreNamedOncePerProcess)
{
    const auto window = [](qint32 pid, const char* name) {
        windowkit::WindowInfo w;
        w.handle.ownerPID = pid;
        w.appName = QString::fromUtf8(name);
        return w;
    };
    const QHash<qint32, QString> owners =
        VolumeEjector::ownersOf({window(10, "Fotos"), window(10, "Outro"), window(11, ""), window(0, "Sem dono"),
                                 window(12, "Fotos"), window(11, "Editor")});
    EXPECT_EQ(owners, (QHash<qint32, QString>{{10, u"Fotos"_qs}, {11, u"Editor"_qs}, {12, u"Fotos"_qs}}));
}

TEST(VolumeEjectorTest, resultTexts)
{
    EXPECT_EQ(ejectResultText(std::nullopt), u"ok"_qs);
    EXPECT_EQ(ejectResultText(EjectFailure::failed()), u"failed"_qs);
    EXPECT_EQ(ejectResultText(EjectFailure::inUse()), u"inUse"_qs);
    EXPECT_EQ(ejectResultText(EjectFailure::inUse({u"Fotos"_qs, u"Editor"_qs})), u"inUse: Fotos, Editor"_qs);
}

/// A /proc of our own making: processes that ended, or that belong to someone else, while the scan ran.
TEST(VolumeEjectorTest, theHolderScanPassesOverProcessesThatAreGone)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const QString mount = u"/media/ana/PEN"_qs;
    const auto process = [&](qint32 pid, std::initializer_list<std::pair<const char*, QString>> links) {
        QDir dir(proc.filePath(QString::number(pid)));
        EXPECT_TRUE(dir.mkpath(u"."_qs));
        for (const auto& [name, target] : links) {
            if (QString::fromLatin1(name).startsWith(u"fd/"))
                dir.mkpath(u"fd"_qs);
            EXPECT_TRUE(QFile::link(target, dir.filePath(QString::fromLatin1(name))));
        }
    };
    process(100, {{"cwd", u"/home/ana"_qs}, {"root", u"/"_qs}, {"fd/3", mount + u"/a.txt"_qs}});
    process(101, {{"cwd", mount}, {"root", u"/"_qs}});
    // Its links are gone already: the process ended between the listing and the scan.
    process(102, {});
    process(103, {{"cwd", u"/home"_qs}, {"root", mount}});
    process(104, {{"cwd", u"/home"_qs}, {"fd/0", u"/dev/null"_qs}, {"fd/7", mount + u"2/b.txt"_qs}});
    // 105 is listed as a window's owner but has no folder at all.
    const QHash<qint32, QString> owners{{100, u"Fotos"_qs}, {101, u"Editor"_qs},  {102, u"Terminal"_qs},
                                        {103, u"Fotos"_qs}, {104, u"Vizinho"_qs}, {105, u"Fantasma"_qs}};
    EXPECT_EQ(VolumeEjector::holders(mount, owners, proc.path()), (QStringList{u"Fotos"_qs, u"Editor"_qs}));
    EXPECT_EQ(VolumeEjector::holders(mount, owners, proc.filePath(u"missing"_qs)), QStringList());
    if (::geteuid() == 0) {
        // Another user's process is never read.
        ASSERT_EQ(::chown(qv::FileNameCodec::encode(proc.filePath(u"100"_qs)).constData(), 65534, 65534), 0);
        EXPECT_EQ(VolumeEjector::holders(mount, owners, proc.path()), (QStringList{u"Editor"_qs, u"Fotos"_qs}));
    }
}

TEST(EjectableVolumeCacheTest, answersStayUntilCleared)
{
    std::atomic<int> asked = 0;
    std::atomic<bool> ejectable = true;
    EjectableVolumeCache cache(EjectableVolumeCache::Lookups{[&](const QString&) {
                                                                 ++asked;
                                                                 return ejectable.load();
                                                             },
                                                             [&](const QString& path) -> std::optional<QString> {
                                                                 ++asked;
                                                                 return ejectable
                                                                            ? std::optional(path.section(u'/', 0, 3))
                                                                            : std::nullopt;
                                                             }});
    QSignalSpy answered(&cache, &EjectableVolumeCache::answered);
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN/"_qs), std::nullopt);
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), std::nullopt);  // the same path, already asked
    ASSERT_TRUE(answered.wait(10'000));
    EXPECT_EQ(answered[0][0].toString(), u"/media/ana/PEN"_qs);
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), true);
    EXPECT_EQ(cache.volumeContaining(u"/media/ana/PEN/x/y"_qs), std::nullopt);
    ASSERT_TRUE(answered.wait(10'000));
    EXPECT_EQ(cache.volumeContaining(u"/media/ana/PEN/x/y"_qs), std::optional(std::optional(u"/media/ana/PEN"_qs)));
    EXPECT_EQ(asked, 2);

    // The volume changed: the tables still answer as before, until the owner empties them.
    ejectable = false;
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), true);
    EXPECT_EQ(cache.volumeContaining(u"/media/ana/PEN/x/y"_qs), std::optional(std::optional(u"/media/ana/PEN"_qs)));
    EXPECT_EQ(asked, 2);
    cache.clear();
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), std::nullopt);
    ASSERT_TRUE(answered.wait(10'000));
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), false);
    EXPECT_EQ(cache.volumeContaining(u"/media/ana/PEN/x/y"_qs), std::nullopt);
    ASSERT_TRUE(answered.wait(10'000));
    // A stored absence of a volume is an answer too.
    EXPECT_EQ(cache.volumeContaining(u"/media/ana/PEN/x/y"_qs),
              std::optional<std::optional<QString>>(std::optional<QString>()));
    EXPECT_EQ(asked, 4);
}

TEST(EjectableVolumeCacheTest, aLookupStartedBeforeAClearIsDropped)
{
    std::atomic<bool> release = false;
    EjectableVolumeCache cache(EjectableVolumeCache::Lookups{[&](const QString&) {
                                                                 while (!release)
                                                                     QThread::msleep(1);
                                                                 return true;
                                                             },
                                                             nullptr});
    QSignalSpy answered(&cache, &EjectableVolumeCache::answered);
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), std::nullopt);
    cache.clear();
    release = true;
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), std::nullopt);
    ASSERT_TRUE(answered.wait(10'000));
    EXPECT_EQ(answered.count(), 1);  // the first lookup's answer was dropped, the second's kept
    EXPECT_EQ(cache.canEject(u"/media/ana/PEN"_qs), true);
}

TEST(VolumeEjectCommandTest, failureTexts)
{
    const QString name = u"PEN"_qs;
    EXPECT_EQ(VolumeEjectCommand::message(EjectFailure::failed(), name),
              L::string(u"explorer.eject.failed"_qs).arg(name));
    EXPECT_EQ(VolumeEjectCommand::message(EjectFailure::inUse(), name),
              L::string(u"explorer.eject.inUse"_qs).arg(name));
    // The names joined by the locale's list format.
    const QStringList names{u"Fotos"_qs, u"Editor"_qs, u"Terminal"_qs};
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        const QString text = VolumeEjectCommand::message(EjectFailure::inUse(names), name, locale);
        EXPECT_EQ(text, L::string(u"explorer.eject.inUseBy"_qs).arg(name, locale.createSeparatedList(names)));
        EXPECT_TRUE(text.contains(u"Fotos, Editor"_qs)) << text.toStdString();
    }
}

// Ejection against the fake UDisks2.

class VolumeEjectionTest : public test::SystemBusTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount (CI runs as root)";
        QString problem;
        ASSERT_TRUE(bench.start(&problem)) << problem.toStdString();
    }

    EjectResult eject(const QString& path, bool isLocal)
    {
        return QCoro::waitFor(VolumeEjector::eject(path, isLocal, bench.services()));
    }

    EjectionBench bench;
};

TEST_F(VolumeEjectionTest, aDriveWithTwoFileSystemsHasBothUnmountedThenIsEjected)
{
    const QString volume = bench.mountTmpfs("PEN");
    const QString drive = bench.addDrive("pen", {{u"Ejectable"_qs, true}, {u"ConnectionBus"_qs, u"usb"_qs}});
    const QString first = bench.addFileSystem("sdb1", drive, bench.deviceOf(volume), {volume});
    const QString second = bench.addFileSystem("sdb2", drive, makedev(8, 18), {u"/media/ana/Other"_qs});
    const QString idle = bench.addFileSystem("sdb3", drive, makedev(8, 19), {});
    EXPECT_EQ(eject(volume, true), std::nullopt);
    EXPECT_EQ(bench.calls(first, "Unmount"), 1);
    EXPECT_EQ(bench.calls(second, "Unmount"), 1);
    EXPECT_EQ(bench.calls(idle, "Unmount"), 0);
    EXPECT_EQ(bench.calls(drive, "Eject"), 1);
    EXPECT_EQ(bench.calls(drive, "PowerOff"), 0);
}

TEST_F(VolumeEjectionTest, aDriveThatIsItsOwnFileSystemIsPoweredOffWhenItCannotBeEjected)
{
    const QString volume = bench.mountTmpfs("Disco externo");
    const QString drive = bench.addDrive("ssd", {{u"CanPowerOff"_qs, true}, {u"ConnectionBus"_qs, u"usb"_qs}});
    const QString whole = bench.addFileSystem("sdc", drive, bench.deviceOf(volume), {volume});
    EXPECT_EQ(eject(volume, true), std::nullopt);
    EXPECT_EQ(bench.calls(whole, "Unmount"), 1);
    EXPECT_EQ(bench.calls(drive, "Eject"), 0);
    EXPECT_EQ(bench.calls(drive, "PowerOff"), 1);
}

TEST_F(VolumeEjectionTest, repliesOfEachStep)
{
    const QString busy = u"org.freedesktop.UDisks2.Error.DeviceBusy"_qs;
    const QString refused = u"org.freedesktop.UDisks2.Error.Failed"_qs;
    struct Case {
        const char* name;
        QString firstUnmount, otherUnmount, eject;
        EjectResult result;
        int ejects;
    };
    const std::vector<Case> cases{
        {"the volume busy", busy, {}, {}, EjectFailure::inUse(), 0},
        {"the volume refused", refused, {}, {}, EjectFailure::failed(), 0},
        {"another file system of the drive busy", {}, busy, {}, EjectFailure::inUse(), 0},
        // It would stay mounted on a device the user then pulls.
        {"another file system of the drive refused", {}, refused, {}, EjectFailure::failed(), 0},
        {"the eject busy", {}, {}, busy, EjectFailure::inUse(), 1},
        // Everything is unmounted: an internal disk that refuses to eject is still safe to leave.
        {"the eject refused", {}, {}, refused, std::nullopt, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray id = "case" + QByteArray::number(++n);
        const QString volume = bench.mountTmpfs(id.constData());
        const QString drive = bench.addDrive(id.constData(), {{u"Ejectable"_qs, true}});
        const QString first = bench.addFileSystem(id + "p1", drive, bench.deviceOf(volume), {volume});
        const QString other = bench.addFileSystem(id + "p2", drive, makedev(8, 100 + n), {u"/media/x"_qs});
        if (!c.firstUnmount.isEmpty()) {
            ASSERT_TRUE(bench.failWith(first, "org.freedesktop.UDisks2.Filesystem", "Unmount", c.firstUnmount));
        }
        if (!c.otherUnmount.isEmpty()) {
            ASSERT_TRUE(bench.failWith(other, "org.freedesktop.UDisks2.Filesystem", "Unmount", c.otherUnmount));
        }
        if (!c.eject.isEmpty()) {
            ASSERT_TRUE(bench.failWith(drive, "org.freedesktop.UDisks2.Drive", "Eject", c.eject));
        }
        EXPECT_EQ(eject(volume, true), c.result);
        EXPECT_EQ(bench.calls(drive, "Eject"), c.ejects);
    }
}

TEST_F(VolumeEjectionTest, aNetworkShareIsOnlyUnmounted)
{
    const QString share = bench.mountTmpfs("servidor");
    // UDisks2 knows the device: it must still not be asked.
    const QString drive = bench.addDrive("net", {{u"Ejectable"_qs, true}});
    const QString block = bench.addFileSystem("net1", drive, bench.deviceOf(share), {share});
    EXPECT_EQ(eject(share, false), std::nullopt);
    EXPECT_FALSE(bench.isMounted(share));
    EXPECT_EQ(bench.calls(block, "Unmount"), 0);
    EXPECT_EQ(bench.calls(drive, "Eject"), 0);

    // Busy through umount: a process working in the share.
    const QString busy = bench.mountTmpfs("ocupado");
    QProcess sleeper;
    sleeper.setWorkingDirectory(busy);
    sleeper.start(u"sleep"_qs, {u"600"_qs});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_EQ(eject(busy, false), EjectFailure::inUse());
    EXPECT_TRUE(bench.isMounted(busy));
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST_F(VolumeEjectionTest, missingUDisksOrAVanishedMountPointFail)
{
    const QString volume = bench.mountTmpfs("PEN");
    const QString drive = bench.addDrive("pen", {{u"Ejectable"_qs, true}});
    bench.addFileSystem("sdb1", drive, bench.deviceOf(volume), {volume});
    const QString gone = bench.root() + u"/apagado"_qs;
    ASSERT_TRUE(QDir().mkpath(gone));
    ASSERT_TRUE(QDir().rmdir(gone));
    EXPECT_EQ(eject(gone, true), EjectFailure::failed());
    EXPECT_EQ(eject(gone, false), EjectFailure::failed());
    bench.stopUDisks();
    EXPECT_EQ(eject(volume, true), EjectFailure::failed());
    EXPECT_TRUE(bench.isMounted(volume));
}

TEST_F(VolumeEjectionTest, theCommandShowsWhyAndLeavesOtherVolumesAlone)
{
    const QString volume = bench.mountTmpfs("PEN");
    const QString drive = bench.addDrive("pen", {{u"Ejectable"_qs, true}});
    const QString block = bench.addFileSystem("sdb1", drive, bench.deviceOf(volume), {volume});
    ASSERT_TRUE(bench.failWith(block, "org.freedesktop.UDisks2.Filesystem", "Unmount",
                               u"org.freedesktop.UDisks2.Error.DeviceBusy"_qs));
    auto dialogs = std::make_shared<RecordingExplorerDialogs>();
    explorer::VolumeEject::Traits traits{true, false, true, true, false, true};
    VolumeEjectCommand command({dialogs, bench.services(), [&](const QString&) { return std::optional(traits); }});
    QSignalSpy finished(&command, &VolumeEjectCommand::finished);
    command.eject(volume, u"Pen drive"_qs);
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_TRUE(finished[0][1].toBool());
    EXPECT_EQ(dialogs->asked, QStringList{u"error: "_qs + L::string(u"explorer.eject.inUse"_qs).arg(u"Pen drive"_qs)});

    // The boot volume, or any the rule refuses: nothing is tried and nothing is said.
    traits.isBootVolume = true;
    command.eject(volume);
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_FALSE(finished[1][1].toBool());
    EXPECT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(bench.calls(block, "Unmount"), 1);
}

}  // namespace
}  // namespace qv::explorerapp
