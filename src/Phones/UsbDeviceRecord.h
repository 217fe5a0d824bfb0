#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "Phones/DeviceBrowser.h"

namespace qv::phones {

/// One interface of a USB device: its class triple and, when udev knows it, its name (the interface string).
struct UsbInterfaceRecord {
    quint8 interfaceClass = 0;
    quint8 subclass = 0;
    quint8 protocol = 0;
    std::optional<QString> name;

    bool operator==(const UsbInterfaceRecord&) const = default;
};

/// A USB device as udev describes it, read once; the classification below is a pure function of it.
struct UsbDeviceRecord {
    QString syspath;
    QString deviceNode;
    /// The kernel's name of the device, which is its bus and port path ("1-1.4").
    QString busPortPath;
    quint16 vendorID = 0;
    quint16 productID = 0;
    /// `ID_SERIAL_SHORT`, else the serial string.
    std::optional<QString> serial;
    /// The product string.
    std::optional<QString> product;
    /// udev's `ID_MTP_DEVICE`.
    bool mtpDevice = false;
    QList<UsbInterfaceRecord> interfaces;

    bool operator==(const UsbDeviceRecord&) const = default;

    /// The class triples of udev's `ID_USB_INTERFACES` (":060101:ffff00:"), unnamed; malformed pieces are skipped.
    static QList<UsbInterfaceRecord> parseInterfaces(QStringView idUsbInterfaces);
    /// A hexadecimal sysfs value ("0a", "18d1") bounded by `max`; none otherwise.
    static std::optional<quint32> parseHex(QStringView text, quint32 max);

    /// "ptp" for a still-image interface (class 6, subclass 1, protocol 1); "mtp" for an interface named "MTP" of
    /// the vendor or still-image class, or a device udev knows as an MTP device; "mass-storage" for a mass-storage
    /// interface (class 8) without those; none for anything else, which is no camera device.
    std::optional<QString> transport() const;
    /// What the device browser reports: a camera device when there is a transport; the identifier text
    /// "<vendor>:<product>@<bus port path>" (four lower-case hexadecimal digits each); the serial and the product
    /// string, trimmed, when not empty.
    BrowsedDevice browsed() const;
};

}  // namespace qv::phones
