#include <gtest/gtest.h>

#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "Common/DbusMock.h"
#include "Common/PrivateBus.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/VolumeEject.h"
#include "QvTestPaths.h"

namespace qv::explorer {
namespace {

using Traits = VolumeEject::Traits;

/// Device facts by mount point.
class TableFacts final : public VolumeFacts {
public:
    explicit TableFacts(QMap<QString, VolumeDeviceFacts> table) : m_table(std::move(table)) {}
    std::optional<VolumeDeviceFacts> facts(const platform::MountEntry& mount) const override
    {
        const auto it = m_table.constFind(mount.mountPoint);
        return it == m_table.constEnd() ? std::nullopt : std::optional(*it);
    }

private:
    QMap<QString, VolumeDeviceFacts> m_table;
};

bool write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(VolumeEjectTest, theRule)
{
    struct Case {
        const char* name;
        Traits traits;
        bool ejectable;
    };
    const std::vector<Case> cases{
        {"a plain internal volume", {true, false, false, false, std::nullopt, true}, false},
        {"a remote volume", {true, false, false, false, std::nullopt, false}, true},
        {"an external disk", {true, false, false, false, false, true}, true},
        {"an internal disk said so", {true, false, false, false, true, true}, false},
        {"ejectable media", {true, false, true, false, std::nullopt, true}, true},
        {"removable media", {true, false, false, true, std::nullopt, true}, true},
        {"not the root of its volume", {false, false, true, true, false, false}, false},
        {"the boot volume", {true, true, true, true, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VolumeEject::isEjectable(c.traits), c.ejectable);
    }
}

/// A mount table of a root disk, a stick, a second internal volume, a network share and an external disk.
class VolumeEjectTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(write(dir.filePath(u"mountinfo"_qs),
                          "21 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                          "40 21 8:17 / /media/ana/STICK rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
                          "41 21 8:3 / /data rw shared:6 - ext4 /dev/sda3 rw\n"
                          "42 21 0:55 / /net/share rw shared:7 - cifs //srv/share rw\n"
                          "43 21 0:56 / /media/ana/remote rw shared:8 - fuse.sshfs ana@srv: rw\n"
                          "44 21 8:33 / /media/ana/Ext\\040Disk rw shared:9 - ext4 /dev/sdc1 rw\n"));
        sources.mountInfo = dir.filePath(u"mountinfo"_qs);
        // Paths that exist: each under its volume's device.
        sources.deviceOf = [](const QString& path) -> std::optional<quint64> {
            const std::pair<const char*, quint64> devices[] = {{"/media/ana/STICK", makedev(8, 17)},
                                                               {"/data", makedev(8, 3)},
                                                               {"/net/share", makedev(0, 55)},
                                                               {"/media/ana/remote", makedev(0, 56)},
                                                               {"/media/ana/Ext Disk", makedev(8, 33)}};
            if (path.contains(u"missing"))
                return std::nullopt;
            for (const auto& [point, device] : devices) {
                if (FilePath::isWithin(path, QString::fromUtf8(point)))
                    return device;
            }
            return makedev(8, 2);
        };
        sources.facts = std::make_shared<TableFacts>(QMap<QString, VolumeDeviceFacts>{
            {u"/"_qs, {false, false, true}},
            {u"/media/ana/STICK"_qs, {false, true, false}},
            {u"/data"_qs, {false, false, true}},
            {u"/media/ana/Ext Disk"_qs, {false, false, false}},
        });
    }

    QTemporaryDir dir;
    VolumeEject::Sources sources;
};

TEST_F(VolumeEjectTableTest, traitsAndAnswersOfEachVolume)
{
    struct Case {
        const char* path;
        std::optional<Traits> traits;
        bool canEject;
        std::optional<const char*> volume;
    };
    const std::vector<Case> cases{
        {"/", Traits{true, true, false, false, true, true}, false, std::nullopt},
        {"/home/ana", Traits{false, true, false, false, true, true}, false, std::nullopt},
        {"/media/ana/STICK", Traits{true, false, false, true, false, true}, true, "/media/ana/STICK"},
        {"/media/ana/STICK/", Traits{true, false, false, true, false, true}, true, "/media/ana/STICK"},
        {"/media/ana/STICK/photos", Traits{false, false, false, true, false, true}, false, "/media/ana/STICK"},
        {"/data", Traits{true, false, false, false, true, true}, false, std::nullopt},
        {"/net/share", Traits{true, false, false, false, std::nullopt, false}, true, "/net/share"},
        {"/media/ana/remote/x", Traits{false, false, false, false, std::nullopt, false}, false, "/media/ana/remote"},
        {"/media/ana/Ext Disk", Traits{true, false, false, false, false, true}, true, "/media/ana/Ext Disk"},
        {"/media/ana/STICK/missing", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(VolumeEject::traits(path, sources), c.traits);
        EXPECT_EQ(VolumeEject::canEject(path, sources), c.canEject);
        EXPECT_EQ(VolumeEject::ejectableVolume(path, sources),
                  c.volume ? std::optional(QString::fromUtf8(*c.volume)) : std::nullopt);
    }
}

TEST_F(VolumeEjectTableTest, aPathOnAnotherDeviceThanItsPrefixHasNoVolume)
{
    // A folder whose device matches no mount over it (an unlisted mount): nothing is guessed.
    auto deviceOf = sources.deviceOf;
    sources.deviceOf = [deviceOf](const QString& path) -> std::optional<quint64> {
        return path.startsWith(u"/data/inner") ? std::optional(quint64(makedev(9, 9))) : deviceOf(path);
    };
    EXPECT_EQ(VolumeEject::traits(u"/data/inner"_qs, sources), std::nullopt);
    sources.mountInfo = dir.filePath(u"no-such-table"_qs);
    EXPECT_EQ(VolumeEject::traits(u"/data"_qs, sources), std::nullopt);
}

TEST(SysfsVolumeFactsTest, theDiskOfAPartitionSaysWhetherItIsRemovable)
{
    QTemporaryDir sysfs;
    ASSERT_TRUE(sysfs.isValid());
    struct Disk {
        const char* name;
        const char* removable;
        int major, minor;
        bool partition;
    };
    for (const Disk& d :
         {Disk{"sdb", "1", 8, 17, true}, Disk{"sda", "0", 8, 2, true}, Disk{"sr0", "1", 11, 0, false}}) {
        const QString disk = sysfs.filePath(u"devices/pci0000:00/block/"_qs + QString::fromUtf8(d.name));
        ASSERT_TRUE(write(disk + u"/removable"_qs, QByteArray(d.removable) + '\n'));
        QString target = disk;
        if (d.partition) {
            target = disk + u'/' + QString::fromUtf8(d.name) + QString::number(d.minor % 16);
            ASSERT_TRUE(write(target + u"/partition"_qs, "1\n"));
            ASSERT_TRUE(write(target + u"/removable"_qs, "0\n"));  // never read: partitions do not say
        }
        QDir().mkpath(sysfs.filePath(u"dev/block"_qs));
        ASSERT_TRUE(QFile::link(target, sysfs.filePath(u"dev/block/%1:%2"_qs.arg(d.major).arg(d.minor))));
    }
    const SysfsVolumeFacts facts(sysfs.path());
    struct Case {
        const char* name;
        quint64 device;
        std::optional<VolumeDeviceFacts> facts;
    };
    const std::vector<Case> cases{
        {"a stick's partition", makedev(8, 17), VolumeDeviceFacts{std::nullopt, true, std::nullopt}},
        {"an internal disk's partition", makedev(8, 2), VolumeDeviceFacts{std::nullopt, false, std::nullopt}},
        {"a whole removable disk", makedev(11, 0), VolumeDeviceFacts{std::nullopt, true, std::nullopt}},
        {"an unknown device", makedev(8, 48), std::nullopt},
        {"no block device", makedev(0, 55), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MountEntry mount;
        mount.device = c.device;
        EXPECT_EQ(facts.facts(mount), c.facts);
    }
}

}  // namespace
}  // namespace qv::explorer

namespace qv::explorer {
namespace {

/// The facts of scripted drives in tools/qv-fake-udisks, and the kernel's where UDisks2 is missing.
TEST(UDisksVolumeFactsTest, factsOfScriptedDrivesAndTheFallback)
{
    QString problem;
    ASSERT_TRUE(qv::test::startPrivateSystemBus(&problem)) << problem.toStdString();
    auto udisks = qv::test::DbusMock::startTemplateFile(QV_FAKE_UDISKS, u"org.freedesktop.UDisks2"_qs,
                                                        u"/org/freedesktop/UDisks2"_qs, &problem);
    ASSERT_TRUE(udisks) << problem.toStdString();
    const auto mock = [&](const QString& method, const QVariantList& args) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(udisks->busName(), udisks->path(), u"org.freedesktop.DBus.Mock"_qs, method);
        call.setArguments(args);
        return QDBusConnection::systemBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    };
    struct Drive {
        const char* name;
        QVariantMap properties;
        quint64 device;
    };
    const Drive scripted[] = {
        {"stick", {{u"Ejectable"_qs, true}, {u"Removable"_qs, true}, {u"ConnectionBus"_qs, u"usb"_qs}}, makedev(8, 17)},
        {"card", {{u"MediaRemovable"_qs, true}, {u"ConnectionBus"_qs, u"sdio"_qs}}, makedev(179, 1)},
        {"internal", {}, makedev(8, 2)},
    };
    for (const Drive& d : scripted) {
        const QString name = QString::fromUtf8(d.name);
        ASSERT_TRUE(mock(u"AddDrive"_qs, {name, d.properties}));
        ASSERT_TRUE(
            mock(u"AddFilesystem"_qs,
                 QVariantList{name, QVariant::fromValue(QDBusObjectPath(u"/org/freedesktop/UDisks2/drives/"_qs + name)),
                              QVariant::fromValue(qulonglong(d.device)), u"/dev/x"_qs, QStringList{}}));
    }
    /// The fallback answers for every block device: it shows where UDisks2 was not asked.
    class Fallback final : public VolumeFacts {
    public:
        std::optional<VolumeDeviceFacts> facts(const platform::MountEntry&) const override
        {
            return VolumeDeviceFacts{std::nullopt, std::optional(false), std::nullopt};
        }
    };
    auto fallback = std::make_shared<Fallback>();
    UDisksVolumeFacts facts(std::make_shared<platform::UDisks2Client>(), fallback);
    struct Case {
        const char* name;
        quint64 device;
        std::optional<VolumeDeviceFacts> facts;
    };
    const std::vector<Case> cases{
        {"a stick on USB", makedev(8, 17), VolumeDeviceFacts{true, true, false}},
        {"a card on SDIO", makedev(179, 1), VolumeDeviceFacts{false, true, false}},
        {"the internal disk", makedev(8, 2), VolumeDeviceFacts{false, false, true}},
        {"a device UDisks2 does not know", makedev(8, 48), VolumeDeviceFacts{std::nullopt, false, std::nullopt}},
    };
    platform::MountEntry mount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mount.device = c.device;
        EXPECT_EQ(facts.facts(mount), c.facts);
    }
    udisks.reset();
    mount.device = makedev(8, 17);
    EXPECT_EQ(facts.facts(mount), (VolumeDeviceFacts{std::nullopt, false, std::nullopt}));
}

}  // namespace
}  // namespace qv::explorer
