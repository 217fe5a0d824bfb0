#pragma once

#include <memory>
#include <mutex>

#include "Phones/DeviceWatching.h"

namespace qv::phones {

/// The scripted event sources of a phone plugged into a `FakeDeviceWatcher`: the caller emits driver events and
/// storage-space reports to whoever subscribed through the phone's record, and reads how often a catalogue
/// refresh was asked for. One lock guards it; handlers are called on the caller's thread after the lock is released,
/// so a handler may subscribe again or emit.
class FakePhoneEvents final {
public:
    using Event = ICCameraDriver::Event;

    /// Whether a driver-event handler is set (the space handler does not count).
    bool isSubscribed() const;
    int refreshes() const;
    /// To the event handler when one is set; otherwise nothing.
    void emit(const Event& event);
    /// To the space handler when one is set; otherwise nothing.
    void emitSpace(const QList<DeviceCatalog::Storage>& storages);

private:
    friend class FakeDeviceWatcher;

    mutable std::mutex m_lock;
    PluggedPhone::EventHandler m_handler;
    int m_refreshes = 0;
    PluggedPhone::SpaceHandler m_spaceHandler;
};

/// The in-memory device watcher, never built by production code: told phone by phone what was plugged in and pulled
/// out, it announces the same records the production watcher does, so that its consumer can be driven by script.
/// Not synchronised: used from one thread at a time, and it announces on the thread that plugs or unplugs.
class FakeDeviceWatcher final : public DeviceWatching {
    Q_OBJECT

public:
    using DeviceWatching::DeviceWatching;

    bool isRunning() const { return m_running; }
    int starts() const { return m_starts; }

    /// Running and one more start; no phone is announced.
    void start() override;
    void stop() override;

    /// Announces the phone, whether or not the watcher runs, when someone listens to `appeared`: with the given
    /// backend or an empty in-memory one of the identity's kind. Nobody listening: nothing is built or announced,
    /// ever. The phone's event sources either way.
    std::shared_ptr<FakePhoneEvents> plug(const phonescore::DeviceIdentity& identity,
                                          std::shared_ptr<phonescore::PhoneBackend> backend = nullptr);
    /// Announces the serial gone, plugged or not, when someone listens.
    void unplug(const QString& serial);

private:
    bool m_running = false;
    int m_starts = 0;
};

}  // namespace qv::phones
