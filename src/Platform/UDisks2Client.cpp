#include "Platform/UDisks2Client.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace qv::platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.UDisks2");
const QString root = QStringLiteral("/org/freedesktop/UDisks2");
const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString fileSystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");

UDisksError errorOf(const QDBusMessage& answer)
{
    const QString name = answer.errorName();
    UDisksError e;
    e.message = answer.errorMessage().isEmpty() ? name : answer.errorMessage();
    if (name == u"org.freedesktop.UDisks2.Error.DeviceBusy")
        e.kind = UDisksError::Kind::busy;
    else if (name == u"org.freedesktop.DBus.Error.ServiceUnknown" || name == u"org.freedesktop.DBus.Error.NoReply"
             || name == u"org.freedesktop.DBus.Error.NameHasNoOwner"
             || name == u"org.freedesktop.DBus.Error.Disconnected" || name == u"org.freedesktop.DBus.Error.Timeout"
             || name == u"org.freedesktop.DBus.Error.TimedOut")
        e.kind = UDisksError::Kind::unavailable;
    return e;
}

/// A byte string of UDisks ("ay", NUL-terminated) as text.
QString bytesText(const QVariant& value)
{
    QByteArray bytes;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> bytes;
    else
        bytes = value.toByteArray();
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

QStringList byteStrings(const QVariant& value)
{
    QStringList out;
    if (!value.canConvert<QDBusArgument>()) {
        for (const QByteArray& b : value.value<QByteArrayList>())
            out << bytesText(b);
        return out;
    }
    const QDBusArgument list = value.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QByteArray bytes;
        list >> bytes;
        out << bytesText(bytes);
    }
    list.endArray();
    return out;
}

QString objectPath(const QVariant& value)
{
    return value.value<QDBusObjectPath>().path();
}

}  // namespace

bool UDisksDrive::isExternal() const
{
    return connectionBus == u"usb" || connectionBus == u"sdio" || connectionBus == u"ieee1394";
}

UDisks2Client::UDisks2Client(QDBusConnection bus, int timeoutMs) : m_bus(std::move(bus)), m_timeoutMs(timeoutMs) {}

Expected<UDisks2Client::Objects, UDisksError> UDisks2Client::managedObjects() const
{
    if (!m_bus.isConnected())
        return Unexpected(UDisksError{UDisksError::Kind::unavailable, QStringLiteral("no system bus")});
    const QDBusMessage call = QDBusMessage::createMethodCall(
        service, root, QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return Unexpected(errorOf(answer));
    if (answer.arguments().size() != 1 || !answer.arguments().front().canConvert<QDBusArgument>())
        return Unexpected(
            UDisksError{UDisksError::Kind::failed, QStringLiteral("unexpected GetManagedObjects answer")});
    Objects objects;
    const QDBusArgument arg = answer.arguments().front().value<QDBusArgument>();
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        arg.beginMapEntry();
        arg >> path;
        arg.beginMap();
        while (!arg.atEnd()) {
            QString name;
            QVariantMap properties;
            arg.beginMapEntry();
            arg >> name >> properties;
            arg.endMapEntry();
            interfaces.insert(name, properties);
        }
        arg.endMap();
        arg.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    arg.endMap();
    return objects;
}

Expected<std::optional<QString>, UDisksError> UDisks2Client::blockOfDevice(quint64 device) const
{
    const auto objects = managedObjects();
    if (!objects)
        return Unexpected(objects.error());
    for (auto it = objects->begin(); it != objects->end(); ++it) {
        const auto block = it->constFind(blockInterface);
        if (block != it->constEnd() && block->value(QStringLiteral("DeviceNumber")).toULongLong() == device)
            return std::optional(it.key());
    }
    return std::optional<QString>();
}

Expected<std::optional<UDisksDrive>, UDisksError> UDisks2Client::driveOfBlock(const QString& blockPath) const
{
    const auto objects = managedObjects();
    if (!objects)
        return Unexpected(objects.error());
    const QVariantMap block = objects->value(blockPath).value(blockInterface);
    const QString drivePath = objectPath(block.value(QStringLiteral("Drive")));
    const auto drive = objects->constFind(drivePath);
    if (drivePath.isEmpty() || drivePath == u"/" || drive == objects->constEnd() || !drive->contains(driveInterface))
        return std::optional<UDisksDrive>();
    const QVariantMap p = drive->value(driveInterface);
    UDisksDrive d;
    d.path = drivePath;
    d.ejectable = p.value(QStringLiteral("Ejectable")).toBool();
    d.removable = p.value(QStringLiteral("Removable")).toBool();
    d.mediaRemovable = p.value(QStringLiteral("MediaRemovable")).toBool();
    d.canPowerOff = p.value(QStringLiteral("CanPowerOff")).toBool();
    d.connectionBus = p.value(QStringLiteral("ConnectionBus")).toString();
    return std::optional(d);
}

Expected<QList<UDisksFileSystem>, UDisksError> UDisks2Client::fileSystemsOfDrive(const QString& drive) const
{
    const auto objects = managedObjects();
    if (!objects)
        return Unexpected(objects.error());
    QList<UDisksFileSystem> out;
    for (auto it = objects->begin(); it != objects->end(); ++it) {
        const QVariantMap block = it->value(blockInterface);
        if (!it->contains(fileSystemInterface) || objectPath(block.value(QStringLiteral("Drive"))) != drive)
            continue;
        out.append(UDisksFileSystem{it.key(), bytesText(block.value(QStringLiteral("Device"))),
                                    byteStrings(it->value(fileSystemInterface).value(QStringLiteral("MountPoints")))});
    }
    return out;
}

Expected<void, UDisksError> UDisks2Client::call(const QString& path, const QString& interface, const QString& method,
                                                const QVariantMap& options) const
{
    if (!m_bus.isConnected())
        return Unexpected(UDisksError{UDisksError::Kind::unavailable, QStringLiteral("no system bus")});
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message << options;
    // Unmounting may ask for a password through polkit.
    message.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage answer = m_bus.call(message, QDBus::Block, m_timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return Unexpected(errorOf(answer));
    return {};
}

Expected<void, UDisksError> UDisks2Client::unmount(const QString& block, const QVariantMap& options) const
{
    return call(block, fileSystemInterface, QStringLiteral("Unmount"), options);
}

Expected<void, UDisksError> UDisks2Client::eject(const QString& drive, const QVariantMap& options) const
{
    return call(drive, driveInterface, QStringLiteral("Eject"), options);
}

Expected<void, UDisksError> UDisks2Client::powerOff(const QString& drive, const QVariantMap& options) const
{
    return call(drive, driveInterface, QStringLiteral("PowerOff"), options);
}

}  // namespace qv::platform
