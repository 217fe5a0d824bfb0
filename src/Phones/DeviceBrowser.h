#pragma once

#include <optional>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace qv::phones {

/// One local device as the device browser reports it: what the device watcher classifies and names a phone by.
struct BrowsedDevice {
    /// Tells the device apart from the others while it stays plugged in (for USB, its udev sysfs path).
    QString id;
    /// A still-image or MTP device, or one that would be one but is mass storage; anything else is not.
    bool isCameraDevice = false;
    /// "ptp", "mtp" or "mass-storage" (`DeviceWatcher::massStorageTransport`); none when unknown.
    std::optional<QString> transportType;
    qint32 usbVendorID = 0;
    std::optional<QString> serialNumber;
    /// The device's identifier text, stable for the port it is plugged into.
    std::optional<QString> uuidString;
    std::optional<QString> name;
    /// The node its camera driver opens ("/dev/bus/usb/BBB/DDD"); empty when there is none.
    QString deviceNode;

    bool operator==(const BrowsedDevice&) const = default;
};

/// The platform's list of local devices: it reports the devices present when it starts and every later one through
/// `added`, and each removal through `removed`; once started it runs for its whole life. Lives on the main thread
/// and signals there.
class DeviceBrowser : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~DeviceBrowser() override = default;

    virtual void start() = 0;
    /// The devices plugged in now, in the order they were reported.
    virtual QList<BrowsedDevice> devices() const = 0;

Q_SIGNALS:
    void added(const qv::phones::BrowsedDevice& device);
    void removed(const QString& id);
};

}  // namespace qv::phones

Q_DECLARE_METATYPE(qv::phones::BrowsedDevice)
