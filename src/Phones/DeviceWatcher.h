#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QString>

#include "Phones/DeviceBrowser.h"
#include "Phones/DeviceWatching.h"
#include "Phones/ICCameraDriver.h"
#include "Phones/ImageCaptureBackend.h"
#include "PhonesCore/PhoneKind.h"

namespace qv::phones {

/// The driver the watcher keeps for a device while it stays plugged in, and how the device learns it was unplugged.
struct WatchedDriver {
    std::shared_ptr<ICCameraDriver> driver;
    /// Called once when the browser reports the device's removal; may be empty.
    std::function<void()> unplugged;
};

/// What an image-capture backend of a plugged phone is built with, besides its driver and kind.
struct WatcherBackendArguments {
    QString defaultStorageName;
    QString temporaryDirectory;
    std::optional<MTPFolderMemory> mtpFolderMemory;
    phonescore::UploadLimits uploadLimits;
};

/// The production watcher: it follows the local camera-class devices the browser reports (udev's USB devices) and
/// announces each as a `PluggedPhone` with one camera driver per device, kept from the device's first announcement
/// to its removal whatever the watcher's starts and stops, and a new backend at each announcement. Mass-storage
/// devices are left out with a log line (they show up as volumes); other devices are ignored silently. A device of
/// Apple's vendor identifier is an iPhone, any other an Android phone.
///
/// Main thread only; it announces on the main thread, within the browser's report. The first `start()` makes the
/// browser, which then runs for the watcher's life; a later `start()` announces again what the browser lists.
/// `stop()` only stops announcing: removals still drop drivers, and announced phones are not announced gone.
class DeviceWatcher final : public DeviceWatching {
    Q_OBJECT

public:
    using PhoneKind = phonescore::PhoneKind;

    static constexpr qint32 appleVendorID = 1452;  // 0x05AC
    /// The transport of a device that is mass storage.
    static constexpr char massStorageTransport[] = "mass-storage";

    /// How the watcher gets its browser, a device's driver and a phone's backend; tests record them.
    struct Parts {
        std::function<std::unique_ptr<DeviceBrowser>()> makeBrowser;
        std::function<WatchedDriver(const BrowsedDevice& device)> makeDriver;
        std::function<std::shared_ptr<ImageCaptureBackend>(std::shared_ptr<ICCameraDriver> driver, PhoneKind kind,
                                                           const QString& serial)>
            makeBackend;

        /// udev's USB devices, the USB camera device opened from the device node, and the backend built with
        /// `backendArguments`.
        static Parts production();
    };

    /// The production watcher.
    explicit DeviceWatcher(QObject* parent = nullptr);
    DeviceWatcher(Parts parts, QObject* parent = nullptr);
    ~DeviceWatcher() override;

    /// None for mass storage; otherwise `kind(vendorID)`.
    static std::optional<PhoneKind> kind(const std::optional<QString>& transportType, qint32 vendorID);
    static PhoneKind kind(qint32 vendorID);
    /// "iPhone" or "Android".
    static QString fallbackName(PhoneKind kind);
    /// The storage name of the user's language, the staging folder
    /// "<cache folder>/quorvelle/phones/staging" (made private by the backend at its first download), the phone's MTP
    /// folder memory in the identity store's default folder, and the standard upload limits.
    static WatcherBackendArguments backendArguments(const QString& serial);

    void start() override;
    void stop() override;

    bool isRunning() const { return m_running; }
    /// The driver kept for a device, for tests; none when there is none.
    std::shared_ptr<ICCameraDriver> driver(const QString& deviceID) const;

private:
    void deviceAdded(const BrowsedDevice& device);
    void deviceRemoved(const QString& deviceID);

    Parts m_parts;
    std::unique_ptr<DeviceBrowser> m_browser;
    /// The serial of every device announced since the last start, by device.
    QHash<QString, QString> m_serials;
    /// The driver of every accepted device still plugged in, by device.
    QHash<QString, WatchedDriver> m_drivers;
    bool m_running = false;
};

}  // namespace qv::phones
