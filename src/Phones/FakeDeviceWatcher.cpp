#include "Phones/FakeDeviceWatcher.h"

#include <QMetaMethod>

#include "PhonesCore/FakePhoneBackend.h"

namespace qv::phones {

bool FakePhoneEvents::isSubscribed() const
{
    const std::lock_guard lock(m_lock);
    return bool(m_handler);
}

int FakePhoneEvents::refreshes() const
{
    const std::lock_guard lock(m_lock);
    return m_refreshes;
}

void FakePhoneEvents::emit(const Event& event)
{
    PluggedPhone::EventHandler handler;
    {
        const std::lock_guard lock(m_lock);
        handler = m_handler;
    }
    if (handler)
        handler(event);
}

void FakePhoneEvents::emitSpace(const QList<DeviceCatalog::Storage>& storages)
{
    PluggedPhone::SpaceHandler handler;
    {
        const std::lock_guard lock(m_lock);
        handler = m_spaceHandler;
    }
    if (handler)
        handler(storages);
}

void FakeDeviceWatcher::start()
{
    m_running = true;
    ++m_starts;
}

void FakeDeviceWatcher::stop()
{
    m_running = false;
}

std::shared_ptr<FakePhoneEvents> FakeDeviceWatcher::plug(const phonescore::DeviceIdentity& identity,
                                                        std::shared_ptr<phonescore::PhoneBackend> backend)
{
    auto events = std::make_shared<FakePhoneEvents>();
    if (!isSignalConnected(QMetaMethod::fromSignal(&DeviceWatching::appeared)))
        return events;
    if (!backend)
        backend = std::make_shared<phonescore::FakePhoneBackend>(identity.kind);
    PluggedPhone phone{
        identity,
        std::move(backend),
        [events](PluggedPhone::EventHandler handler) {
            const std::lock_guard lock(events->m_lock);
            events->m_handler = std::move(handler);
        },
        [events] {
            const std::lock_guard lock(events->m_lock);
            ++events->m_refreshes;
        },
        [events](PluggedPhone::SpaceHandler handler) {
            const std::lock_guard lock(events->m_lock);
            events->m_spaceHandler = std::move(handler);
        },
    };
    Q_EMIT appeared(phone);
    return events;
}

void FakeDeviceWatcher::unplug(const QString& serial)
{
    Q_EMIT disappeared(serial);
}

}  // namespace qv::phones

#include "moc_FakeDeviceWatcher.cpp"
