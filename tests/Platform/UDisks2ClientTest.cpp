#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include "Common/DbusMock.h"
#include "Common/SystemBusTest.h"
#include "Platform/UDisks2Client.h"
#include "QvTestPaths.h"

namespace qv::platform {
namespace {

using qv::test::DbusMock;
using Kind = UDisksError::Kind;

/// The a{sv} argument of each recorded call.
QList<QVariantMap> optionsOf(const QList<QVariantList>& calls)
{
    QList<QVariantMap> out;
    for (const QVariantList& args : calls)
        out << (args.size() == 1 ? qdbus_cast<QVariantMap>(args.front()) : QVariantMap{{u"bad"_qs, args.size()}});
    return out;
}

const QString drives = QStringLiteral("/org/freedesktop/UDisks2/drives/");
const QString blocks = QStringLiteral("/org/freedesktop/UDisks2/block_devices/");

/// The client against tools/qv-fake-udisks on the private system bus, with a stick on USB (two partitions), a card
/// on SDIO and the internal disk.
class UDisks2ClientTest : public qv::test::SystemBusTest {
protected:
    void SetUp() override
    {
        QString problem;
        udisks = DbusMock::startTemplateFile(QV_FAKE_UDISKS, QStringLiteral("org.freedesktop.UDisks2"),
                                             QStringLiteral("/org/freedesktop/UDisks2"), &problem);
        ASSERT_TRUE(udisks) << problem.toStdString();
        ASSERT_TRUE(
            mock(QStringLiteral("AddDrive"),
                 {QStringLiteral("stick"), QVariantMap{{QStringLiteral("Ejectable"), true},
                                                       {QStringLiteral("Removable"), true},
                                                       {QStringLiteral("MediaRemovable"), true},
                                                       {QStringLiteral("CanPowerOff"), true},
                                                       {QStringLiteral("ConnectionBus"), QStringLiteral("usb")}}}));
        ASSERT_TRUE(
            mock(QStringLiteral("AddDrive"),
                 {QStringLiteral("card"), QVariantMap{{QStringLiteral("MediaRemovable"), true},
                                                      {QStringLiteral("ConnectionBus"), QStringLiteral("sdio")}}}));
        ASSERT_TRUE(mock(QStringLiteral("AddDrive"), {QStringLiteral("internal"), QVariantMap{}}));
        addFileSystem(QStringLiteral("sdb1"), QStringLiteral("stick"), makedev(8, 17),
                      {QStringLiteral("/media/ana/STICK")});
        addFileSystem(QStringLiteral("sdb2"), QStringLiteral("stick"), makedev(8, 18), {});
        addFileSystem(QStringLiteral("mmcblk0p1"), QStringLiteral("card"), makedev(179, 1),
                      {QStringLiteral("/media/ana/CARD")});
        addFileSystem(QStringLiteral("sda2"), QStringLiteral("internal"), makedev(8, 2), {QStringLiteral("/")});
    }

    bool mock(const QString& method, const QVariantList& args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(udisks->busName(), udisks->path(),
                                                           QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(args);
        return QDBusConnection::systemBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }
    void addFileSystem(const QString& name, const QString& drive, quint64 device, const QStringList& mountPoints)
    {
        ASSERT_TRUE(mock(QStringLiteral("AddFilesystem"),
                         QVariantList{name, QVariant::fromValue(QDBusObjectPath(drives + drive)),
                                      QVariant::fromValue(qulonglong(device)), QString(QStringLiteral("/dev/") + name),
                                      mountPoints}));
    }

    std::unique_ptr<DbusMock> udisks;
    UDisks2Client client;
};

TEST_F(UDisks2ClientTest, theDrivesOfMountedFileSystems)
{
    struct Case {
        const char* name;
        quint64 device;
        std::optional<UDisksDrive> drive;
        bool external;
    };
    const std::vector<Case> cases{
        {"a stick on USB", makedev(8, 17), UDisksDrive{drives + u"stick"_qs, true, true, true, true, u"usb"_qs}, true},
        {"a card on SDIO", makedev(179, 1), UDisksDrive{drives + u"card"_qs, false, false, true, false, u"sdio"_qs},
         true},
        {"the internal disk", makedev(8, 2), UDisksDrive{drives + u"internal"_qs, false, false, false, false, {}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = client.blockOfDevice(c.device);
        ASSERT_TRUE(block.has_value()) << block.error().message.toStdString();
        ASSERT_TRUE(block->has_value());
        const auto drive = client.driveOfBlock(**block);
        ASSERT_TRUE(drive.has_value());
        EXPECT_EQ(*drive, c.drive);
        EXPECT_EQ((*drive)->isExternal(), c.external);
    }
    const auto unknown = client.blockOfDevice(makedev(8, 48));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(*unknown, std::nullopt);

    const auto onStick = client.fileSystemsOfDrive(drives + u"stick"_qs);
    ASSERT_TRUE(onStick.has_value());
    EXPECT_EQ(*onStick, (QList<UDisksFileSystem>{{blocks + u"sdb1"_qs, u"/dev/sdb1"_qs, {u"/media/ana/STICK"_qs}},
                                                 {blocks + u"sdb2"_qs, u"/dev/sdb2"_qs, {}}}));
}

TEST_F(UDisks2ClientTest, callsCarryTheirOptionsAndBusyIsToldApart)
{
    const QVariantMap options{{QStringLiteral("auth.no_user_interaction"), true}};
    ASSERT_TRUE(client.unmount(blocks + u"sdb1"_qs, options).has_value());
    ASSERT_TRUE(client.eject(drives + u"stick"_qs).has_value());
    ASSERT_TRUE(client.powerOff(drives + u"stick"_qs, options).has_value());
    EXPECT_EQ(optionsOf(udisks->callsAt(blocks + u"sdb1"_qs, u"Unmount"_qs)), QList<QVariantMap>{options});
    EXPECT_EQ(optionsOf(udisks->callsAt(drives + u"stick"_qs, u"Eject"_qs)), QList<QVariantMap>{QVariantMap()});
    EXPECT_EQ(optionsOf(udisks->callsAt(drives + u"stick"_qs, u"PowerOff"_qs)), QList<QVariantMap>{options});

    ASSERT_TRUE(udisks->addMethodAt(blocks + u"sdb1"_qs, u"org.freedesktop.UDisks2.Filesystem"_qs, u"Unmount"_qs,
                                    u"a{sv}"_qs, {},
                                    u"raise dbus.exceptions.DBusException('Target is busy', "
                                    u"name='org.freedesktop.UDisks2.Error.DeviceBusy')"_qs));
    ASSERT_TRUE(udisks->addMethodAt(drives + u"stick"_qs, u"org.freedesktop.UDisks2.Drive"_qs, u"Eject"_qs, u"a{sv}"_qs,
                                    {},
                                    u"raise dbus.exceptions.DBusException('Not authorized', "
                                    u"name='org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain')"_qs));
    const auto busy = client.unmount(blocks + u"sdb1"_qs);
    ASSERT_FALSE(busy.has_value());
    EXPECT_EQ(busy.error(), (UDisksError{Kind::busy, u"Target is busy"_qs}));
    const auto refused = client.eject(drives + u"stick"_qs);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), (UDisksError{Kind::failed, u"Not authorized"_qs}));
}

TEST_F(UDisks2ClientTest, aBusWithoutUDisksGivesAnErrorValue)
{
    udisks.reset();
    // A long bound: without UDisks2 the bus answers at once, so the call must not wait for it.
    const UDisks2Client patient(QDBusConnection::systemBus(), 120000);
    const auto block = patient.blockOfDevice(makedev(8, 17));
    ASSERT_FALSE(block.has_value());
    EXPECT_EQ(block.error().kind, Kind::unavailable);
    const auto ejected = patient.eject(drives + u"stick"_qs);
    ASSERT_FALSE(ejected.has_value());
    EXPECT_EQ(ejected.error().kind, Kind::unavailable);
}

}  // namespace
}  // namespace qv::platform
