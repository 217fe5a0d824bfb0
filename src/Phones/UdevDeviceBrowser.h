#pragma once

#include <memory>

#include "Phones/DeviceBrowser.h"
#include "Phones/UsbDeviceRecord.h"

class QSocketNotifier;
struct udev;
struct udev_device;
struct udev_monitor;

namespace qv::phones {

/// The device browser over udev: the USB devices ("usb", device type "usb_device") present when it starts, read by
/// an enumeration, and those that come and go later, read from a udev monitor whose socket the main thread's event
/// loop watches. Each device is classified from its record (`UsbDeviceRecord::browsed`); its interfaces come from
/// its interface devices (with their names) and from udev's `ID_USB_INTERFACES`. A device seen again ("add",
/// "bind", "change") is reported again when what udev knows of it changed; "remove" reports the sysfs path.
///
/// Without udev (no context, or no monitor) it says so once in the log and reports what it can: nothing, or the
/// devices present at its start.
class UdevDeviceBrowser final : public DeviceBrowser {
    Q_OBJECT

public:
    explicit UdevDeviceBrowser(QObject* parent = nullptr);
    ~UdevDeviceBrowser() override;

    void start() override;
    QList<BrowsedDevice> devices() const override;

    /// The record of one udev USB device, its interface devices read as they are now.
    static UsbDeviceRecord record(udev_device* device);

private:
    void readMonitor();
    void report(const BrowsedDevice& device);

    struct Udev;
    std::unique_ptr<Udev> m_udev;
    QSocketNotifier* m_notifier = nullptr;
    QList<BrowsedDevice> m_devices;
};

}  // namespace qv::phones
