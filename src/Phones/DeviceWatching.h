#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "Phones/DeviceCatalog.h"
#include "Phones/ICCameraDriver.h"
#include "PhonesCore/DeviceIdentity.h"
#include "PhonesCore/PhoneBackend.h"

namespace qv::phones {

/// A phone that was plugged in: who it is, its ready backend, and the ways to reach its driver and backend. The
/// record holds the backend and, through the operations, the driver, for as long as its holder keeps it. The
/// operations and the handlers they take may be called from any thread.
struct PluggedPhone {
    using EventHandler = ICCameraDriver::EventHandler;
    using SpaceHandler = std::function<void(const QList<DeviceCatalog::Storage>& storages)>;

    phonescore::DeviceIdentity identity;
    std::shared_ptr<phonescore::PhoneBackend> backend;
    /// Makes the handler the receiver of the driver's events, replacing any earlier one.
    std::function<void(EventHandler handler)> subscribe;
    /// Asks the driver for a fresh catalogue.
    std::function<void()> refreshCatalog;
    /// Makes the handler the receiver of the backend's storage-space reports, replacing any earlier one.
    std::function<void(SpaceHandler handler)> subscribeSpace;
};

/// What finds phones as they come and go. It lives on the main thread and announces there, by its two signals, each
/// phone that appeared and the serial of each that went away; a phone announced while nobody listens is not
/// announced again. The production watcher follows udev (`DeviceWatcher`); `FakeDeviceWatcher` is told by tests.
class DeviceWatching : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~DeviceWatching() override = default;

    virtual void start() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void appeared(const qv::phones::PluggedPhone& phone);
    void disappeared(const QString& serial);
};

}  // namespace qv::phones

Q_DECLARE_METATYPE(qv::phones::PluggedPhone)
