#include "Phones/DeviceWatcher.h"

#include <QUuid>

#include "Phones/IdentityStore.h"
#include "Phones/UdevDeviceBrowser.h"
#include "Phones/UsbNodeCameraDevice.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::phones {

DeviceWatcher::Parts DeviceWatcher::Parts::production()
{
    Parts parts;
    parts.makeBrowser = [] { return std::make_unique<UdevDeviceBrowser>(); };
    parts.makeDriver = [](const BrowsedDevice& device) {
        const auto camera = UsbNodeCameraDevice::make(device.deviceNode);
        return WatchedDriver{ICCameraDriver::make(camera), [weak = std::weak_ptr(camera)] {
                                 if (const auto c = weak.lock())
                                     c->deviceRemoved();
                             }};
    };
    parts.makeBackend = [](std::shared_ptr<ICCameraDriver> driver, PhoneKind kind, const QString& serial) {
        WatcherBackendArguments a = backendArguments(serial);
        return std::make_shared<ImageCaptureBackend>(std::move(driver), kind, std::move(a.defaultStorageName),
                                                     std::move(a.temporaryDirectory), std::move(a.mtpFolderMemory),
                                                     a.uploadLimits);
    };
    return parts;
}

DeviceWatcher::DeviceWatcher(QObject* parent) : DeviceWatcher(Parts::production(), parent) {}

DeviceWatcher::DeviceWatcher(Parts parts, QObject* parent) : DeviceWatching(parent), m_parts(std::move(parts))
{
    qRegisterMetaType<BrowsedDevice>();
}

DeviceWatcher::~DeviceWatcher() = default;

std::optional<DeviceWatcher::PhoneKind> DeviceWatcher::kind(const std::optional<QString>& transportType,
                                                             qint32 vendorID)
{
    if (transportType == QLatin1String(massStorageTransport))
        return std::nullopt;
    return kind(vendorID);
}

DeviceWatcher::PhoneKind DeviceWatcher::kind(qint32 vendorID)
{
    return vendorID == appleVendorID ? PhoneKind::iPhone : PhoneKind::android;
}

QString DeviceWatcher::fallbackName(PhoneKind kind)
{
    return kind == PhoneKind::iPhone ? QStringLiteral("iPhone") : QStringLiteral("Android");
}

WatcherBackendArguments DeviceWatcher::backendArguments(const QString& serial)
{
    // Not /tmp, which other users share, nor the runtime folder, whose memory-backed file system is too small for
    // whole phone files.
    return {ImageCaptureBackend::localizedDefaultStorageName(),
            SatelliteLocations::cacheHome() + QStringLiteral("/quorvelle/phones/staging"),
            MTPFolderMemory(serial, IdentityStore::defaultDirectory()), phonescore::UploadLimits::standard()};
}

void DeviceWatcher::start()
{
    if (m_running)
        return;
    m_running = true;
    if (m_browser) {
        for (const BrowsedDevice& device : m_browser->devices())
            deviceAdded(device);
        return;
    }
    m_browser = m_parts.makeBrowser();
    connect(m_browser.get(), &DeviceBrowser::added, this, &DeviceWatcher::deviceAdded);
    connect(m_browser.get(), &DeviceBrowser::removed, this, &DeviceWatcher::deviceRemoved);
    m_browser->start();
}

void DeviceWatcher::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_serials.clear();
}

std::shared_ptr<ICCameraDriver> DeviceWatcher::driver(const QString& deviceID) const
{
    const auto it = m_drivers.constFind(deviceID);
    return it == m_drivers.cend() ? nullptr : it->driver;
}

void DeviceWatcher::deviceAdded(const BrowsedDevice& device)
{
    if (!m_running || !device.isCameraDevice || m_serials.contains(device.id))
        return;
    const QString transport = device.transportType.value_or(QStringLiteral("?"));
    const std::optional<PhoneKind> phoneKind = kind(device.transportType, device.usbVendorID);
    if (!phoneKind) {
        qCInfo(lcPhones).noquote()
            << QStringLiteral("aparelho ignorado: armazenamento em massa (%1) — já aparece como volume").arg(transport);
        return;
    }
    QString serial;
    if (device.serialNumber && !device.serialNumber->isEmpty())
        serial = *device.serialNumber;
    else if (device.uuidString)
        serial = *device.uuidString;
    else
        serial = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString name = device.name && !device.name->isEmpty() ? *device.name : fallbackName(*phoneKind);

    m_serials.insert(device.id, serial);
    auto kept = m_drivers.find(device.id);
    if (kept == m_drivers.end())
        kept = m_drivers.insert(device.id, m_parts.makeDriver(device));
    const std::shared_ptr<ICCameraDriver> driver = kept->driver;
    std::shared_ptr<ImageCaptureBackend> backend = m_parts.makeBackend(driver, *phoneKind, serial);

    qCInfo(lcPhones).noquote() << QStringLiteral("aparelho plugado: %1 via %2").arg(rawString(*phoneKind), transport);
    PluggedPhone phone{
        {serial, name, *phoneKind},
        backend,
        [driver](PluggedPhone::EventHandler handler) { driver->setOnEvent(std::move(handler)); },
        [driver] { driver->refreshCatalog(); },
        [backend](PluggedPhone::SpaceHandler handler) { backend->onSpaceChanged(std::move(handler)); },
    };
    Q_EMIT appeared(phone);
}

void DeviceWatcher::deviceRemoved(const QString& deviceID)
{
    if (const auto kept = m_drivers.take(deviceID); kept.unplugged)
        kept.unplugged();
    const auto serial = m_serials.find(deviceID);
    if (serial == m_serials.end())
        return;
    const QString gone = serial.value();
    m_serials.erase(serial);
    qCInfo(lcPhones).noquote() << QStringLiteral("aparelho desplugado");
    Q_EMIT disappeared(gone);
}

}  // namespace qv::phones

#include "moc_DeviceBrowser.cpp"
#include "moc_DeviceWatcher.cpp"
#include "moc_DeviceWatching.cpp"
