#include "Phones/UdevDeviceBrowser.h"

#include <libudev.h>

#include <QSocketNotifier>

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

std::optional<QString> udevText(const char* value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

std::optional<QString> udevAttribute(udev_device* device, const char* name)
{
    return udevText(udev_device_get_sysattr_value(device, name));
}

std::optional<QString> udevProperty(udev_device* device, const char* name)
{
    return udevText(udev_device_get_property_value(device, name));
}

std::optional<quint8> udevByteAttribute(udev_device* device, const char* name)
{
    const auto text = udevAttribute(device, name);
    if (!text)
        return std::nullopt;
    const auto value = UsbDeviceRecord::parseHex(*text, 0xFF);
    return value ? std::optional<quint8>(quint8(*value)) : std::nullopt;
}

quint16 udevIdentifier(udev_device* device, const char* attribute, const char* property)
{
    auto text = udevAttribute(device, attribute);
    if (!text)
        text = udevProperty(device, property);
    const auto value = text ? UsbDeviceRecord::parseHex(*text, 0xFFFF) : std::nullopt;
    return value ? quint16(*value) : 0;
}

bool udevIsUsbDevice(udev_device* device)
{
    const char* type = udev_device_get_devtype(device);
    return type && qstrcmp(type, "usb_device") == 0;
}

// The interface devices below a USB device, in sysfs order.
QList<UsbInterfaceRecord> udevInterfaces(udev_device* device)
{
    QList<UsbInterfaceRecord> out;
    udev* context = udev_device_get_udev(device);
    udev_enumerate* e = udev_enumerate_new(context);
    if (!e)
        return out;
    udev_enumerate_add_match_parent(e, device);
    udev_enumerate_add_match_subsystem(e, "usb");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        udev_device* child = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!child)
            continue;
        const char* type = udev_device_get_devtype(child);
        if (type && qstrcmp(type, "usb_interface") == 0) {
            const auto c = udevByteAttribute(child, "bInterfaceClass");
            const auto s = udevByteAttribute(child, "bInterfaceSubClass");
            const auto p = udevByteAttribute(child, "bInterfaceProtocol");
            if (c && s && p)
                out.append({*c, *s, *p, udevAttribute(child, "interface")});
        }
        udev_device_unref(child);
    }
    udev_enumerate_unref(e);
    return out;
}

}  // namespace

struct UdevDeviceBrowser::Udev {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;

    ~Udev()
    {
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

UdevDeviceBrowser::UdevDeviceBrowser(QObject* parent) : DeviceBrowser(parent), m_udev(std::make_unique<Udev>()) {}

UdevDeviceBrowser::~UdevDeviceBrowser() = default;

UsbDeviceRecord UdevDeviceBrowser::record(udev_device* device)
{
    UsbDeviceRecord r;
    r.syspath = QString::fromUtf8(udev_device_get_syspath(device));
    r.deviceNode = udevText(udev_device_get_devnode(device)).value_or(QString());
    r.busPortPath = udevText(udev_device_get_sysname(device)).value_or(QString());
    r.vendorID = udevIdentifier(device, "idVendor", "ID_VENDOR_ID");
    r.productID = udevIdentifier(device, "idProduct", "ID_MODEL_ID");
    r.serial = udevProperty(device, "ID_SERIAL_SHORT");
    if (!r.serial || r.serial->trimmed().isEmpty())
        r.serial = udevAttribute(device, "serial");
    r.product = udevAttribute(device, "product");
    r.mtpDevice = udevProperty(device, "ID_MTP_DEVICE") == QLatin1String("1");
    r.interfaces = udevInterfaces(device);
    // udev's list also holds what the kernel had not registered as interface devices yet.
    if (const auto listed = udevProperty(device, "ID_USB_INTERFACES")) {
        for (const UsbInterfaceRecord& triple : UsbDeviceRecord::parseInterfaces(*listed)) {
            const bool known = std::any_of(r.interfaces.cbegin(), r.interfaces.cend(), [&](const UsbInterfaceRecord& i) {
                return i.interfaceClass == triple.interfaceClass && i.subclass == triple.subclass
                       && i.protocol == triple.protocol;
            });
            if (!known)
                r.interfaces.append(triple);
        }
    }
    return r;
}

void UdevDeviceBrowser::start()
{
    if (m_udev->context)
        return;
    m_udev->context = udev_new();
    if (!m_udev->context) {
        qCWarning(lcPhones).noquote() << QStringLiteral("udev indisponível: nenhum aparelho será encontrado");
        return;
    }
    // The monitor listens before the enumeration reads, so that a device plugged in between is not lost; one
    // reported twice is told apart by its path.
    m_udev->monitor = udev_monitor_new_from_netlink(m_udev->context, "udev");
    if (m_udev->monitor
        && (udev_monitor_filter_add_match_subsystem_devtype(m_udev->monitor, "usb", "usb_device") < 0
            || udev_monitor_enable_receiving(m_udev->monitor) < 0)) {
        udev_monitor_unref(m_udev->monitor);
        m_udev->monitor = nullptr;
    }
    if (m_udev->monitor) {
        m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_udev->monitor), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &UdevDeviceBrowser::readMonitor);
    } else {
        qCWarning(lcPhones).noquote()
            << QStringLiteral("monitor do udev indisponível: aparelhos plugados depois não serão encontrados");
    }

    udev_enumerate* e = udev_enumerate_new(m_udev->context);
    if (!e)
        return;
    udev_enumerate_add_match_subsystem(e, "usb");
    udev_enumerate_scan_devices(e);
    QList<UsbDeviceRecord> present;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        udev_device* device = udev_device_new_from_syspath(m_udev->context, udev_list_entry_get_name(entry));
        if (!device)
            continue;
        if (udevIsUsbDevice(device))
            present.append(record(device));
        udev_device_unref(device);
    }
    udev_enumerate_unref(e);
    for (const UsbDeviceRecord& r : present)
        report(r.browsed());
}

QList<BrowsedDevice> UdevDeviceBrowser::devices() const
{
    return m_devices;
}

void UdevDeviceBrowser::readMonitor()
{
    // The socket does not block: everything waiting is read, then the loop ends.
    while (udev_device* device = udev_monitor_receive_device(m_udev->monitor)) {
        const QByteArray action(udev_device_get_action(device) ? udev_device_get_action(device) : "");
        const bool usbDevice = udevIsUsbDevice(device);
        const QString syspath = QString::fromUtf8(udev_device_get_syspath(device));
        std::optional<BrowsedDevice> added;
        if (usbDevice && (action == "add" || action == "bind" || action == "change"))
            added = record(device).browsed();
        udev_device_unref(device);
        if (added) {
            report(*added);
        } else if (action == "remove") {
            // A removal's record may lack the device type; a device reported before is known by its path.
            const auto known = std::find_if(m_devices.cbegin(), m_devices.cend(),
                                            [&](const BrowsedDevice& d) { return d.id == syspath; });
            const bool wasKnown = known != m_devices.cend();
            if (wasKnown)
                m_devices.erase(known);
            if (wasKnown || usbDevice)
                Q_EMIT removed(syspath);
        }
    }
}

void UdevDeviceBrowser::report(const BrowsedDevice& device)
{
    const auto known =
        std::find_if(m_devices.begin(), m_devices.end(), [&](const BrowsedDevice& d) { return d.id == device.id; });
    if (known != m_devices.end() && *known == device)
        return;  // udev's "bind" after "add", or a change that changed nothing of ours
    if (known != m_devices.end())
        *known = device;
    else
        m_devices.append(device);
    Q_EMIT added(device);
}

}  // namespace qv::phones

#include "moc_UdevDeviceBrowser.cpp"
