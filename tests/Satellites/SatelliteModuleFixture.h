#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/FakeDockPinner.h"
#include "Satellites/FakeDefaultHandlerRegistrar.h"
#include "Satellites/SatelliteModule.h"

namespace qv::satellites::test {

/// An in-memory suite domain that counts as shared: every write through it, and every write "from another
/// process" (`writeFromElsewhere`), reaches the shared-domain observers on the next turn.
class SharedMemoryStore final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString& key) const override
    {
        std::lock_guard lock(m_lock);
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
    [[nodiscard]] bool set(const std::optional<QByteArray>& bytes, const QString& key) override
    {
        {
            std::lock_guard lock(m_lock);
            if (bytes)
                m_values[key] = *bytes;
            else
                m_values.erase(key);
        }
        notify();
        return true;
    }
    bool isSharedAcrossProcesses() const override { return true; }
    Subscription observeWrites(QObject* context, std::function<void()> handler) override
    {
        const int id = ++m_nextID;
        m_observers[id] = {QPointer<QObject>(context), std::move(handler)};
        return Subscription([this, id] { m_observers.erase(id); });
    }
    void writeFromElsewhere(const QByteArray& bytes, const QString& key) { (void)set(bytes, key); }

private:
    void notify()
    {
        for (const auto& [id, observer] : m_observers)
            if (observer.first)
                QMetaObject::invokeMethod(observer.first, observer.second, Qt::QueuedConnection);
    }

    mutable std::mutex m_lock;
    std::map<QString, QByteArray> m_values;
    std::map<int, std::pair<QPointer<QObject>, std::function<void()>>> m_observers;
    int m_nextID = 0;
};

class SatelliteModuleFixture : public ::testing::Test {
protected:
    std::shared_ptr<SharedMemoryStore> memory = std::make_shared<SharedMemoryStore>();
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(
        memory, PreferencesChanged::notificationName,
        SignedChannel::fixed(SessionToken::random(), std::make_shared<LocalNotificationCenter>()));
    std::shared_ptr<FakeSatelliteInstaller> installer = std::make_shared<FakeSatelliteInstaller>();
    std::shared_ptr<FakeDefaultHandlerRegistrar> registrar = std::make_shared<FakeDefaultHandlerRegistrar>();
    std::shared_ptr<FakeDockPinner> pinner = std::make_shared<FakeDockPinner>();

    static FakeDockPinner::Call pinOf(const SatelliteDescriptor& d)
    {
        return {FakeDockPinner::Call::Kind::pin, d.bundleID};
    }
    static FakeDockPinner::Call unpinOf(const SatelliteDescriptor& d)
    {
        return {FakeDockPinner::Call::Kind::unpin, d.bundleID};
    }

    /// Waits until the module's queue ran empty.
    static void settle(SatelliteModule& module)
    {
        if (!module.hasPendingWork())
            return;
        QSignalSpy idle(&module, &SatelliteModule::idle);
        ASSERT_TRUE(idle.wait(5000));
    }
    /// Lets queued notifications of the store run.
    static void drain()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

}  // namespace qv::satellites::test
