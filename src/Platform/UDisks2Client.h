#pragma once

#include <optional>

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "Platform/Expected.h"

namespace qv::platform {

/// Why a UDisks2 request failed: no UDisks2 on the bus (or no answer in time), the device is in use, or another
/// refusal, with the service's message.
struct UDisksError {
    enum class Kind { unavailable, busy, failed };
    Kind kind = Kind::failed;
    QString message;
    bool operator==(const UDisksError&) const = default;
};

/// A drive as UDisks2 describes it.
struct UDisksDrive {
    QString path;
    bool ejectable = false;
    bool removable = false;
    bool mediaRemovable = false;
    bool canPowerOff = false;
    QString connectionBus;

    /// Attached over USB, SDIO or FireWire.
    bool isExternal() const;
    bool operator==(const UDisksDrive&) const = default;
};

/// A file system on a block device, with where it is mounted now.
struct UDisksFileSystem {
    QString block;
    QString device;
    QStringList mountPoints;
    bool operator==(const UDisksFileSystem&) const = default;
};

/// The suite's one client of UDisks2 on the system bus. Every call blocks for at most `timeoutMs` and never runs on
/// the GUI thread. Objects are read afresh from the object manager on each call.
class UDisks2Client final {
public:
    static constexpr int defaultTimeoutMs = 5000;

    explicit UDisks2Client(QDBusConnection bus = QDBusConnection::systemBus(), int timeoutMs = defaultTimeoutMs);

    /// The block object whose device number is `device` (makedev(major, minor)); none when UDisks2 has none.
    Expected<std::optional<QString>, UDisksError> blockOfDevice(quint64 device) const;
    /// The drive under a block object; none for a block without a drive (a loop device).
    Expected<std::optional<UDisksDrive>, UDisksError> driveOfBlock(const QString& block) const;
    /// The file systems on the drive's block devices, in object path order.
    Expected<QList<UDisksFileSystem>, UDisksError> fileSystemsOfDrive(const QString& drive) const;

    [[nodiscard]] Expected<void, UDisksError> unmount(const QString& block, const QVariantMap& options = {}) const;
    [[nodiscard]] Expected<void, UDisksError> eject(const QString& drive, const QVariantMap& options = {}) const;
    [[nodiscard]] Expected<void, UDisksError> powerOff(const QString& drive, const QVariantMap& options = {}) const;

private:
    using Objects = QMap<QString, QMap<QString, QVariantMap>>;
    Expected<Objects, UDisksError> managedObjects() const;
    Expected<void, UDisksError> call(const QString& path, const QString& interface, const QString& method,
                                     const QVariantMap& options) const;

    QDBusConnection m_bus;
    int m_timeoutMs;
};

}  // namespace qv::platform
