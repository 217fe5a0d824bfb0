#include <thread>

#include <gtest/gtest.h>

#include "Phones/FakeDeviceWatcher.h"
#include "PhonesCore/FakePhoneBackend.h"

namespace qv::phones {
namespace {

using phonescore::DeviceIdentity;
using phonescore::PhoneKind;

const DeviceIdentity kPixel{QStringLiteral("R58M"), QStringLiteral("Pixel 8"), PhoneKind::android};
const DeviceIdentity kIPhone{QStringLiteral("00008110"), QStringLiteral("iPhone de Ana"), PhoneKind::iPhone};

struct FakeWatcherRig {
    FakeDeviceWatcher watcher;
    QList<PluggedPhone> appeared;
    QStringList disappeared;

    void listen()
    {
        QObject::connect(&watcher, &DeviceWatching::appeared, &watcher,
                         [this](const PluggedPhone& p) { appeared.append(p); });
        QObject::connect(&watcher, &DeviceWatching::disappeared, &watcher,
                         [this](const QString& s) { disappeared.append(s); });
    }
};

TEST(FakeDeviceWatcherTest, PlugBeforeAnyoneListensAnnouncesNothingEver)
{
    FakeWatcherRig rig;
    const auto events = rig.watcher.plug(kPixel);
    ASSERT_TRUE(events);
    rig.listen();
    events->emit(ICCameraDriver::CatalogChanged{});
    events->emitSpace({});
    EXPECT_FALSE(events->isSubscribed());
    EXPECT_EQ(events->refreshes(), 0);
    rig.watcher.start();
    EXPECT_TRUE(rig.appeared.isEmpty());
}

TEST(FakeDeviceWatcherTest, PlugAnnouncesWithTheGivenOrAnEmptyBackendWhetherOrNotRunning)
{
    FakeWatcherRig rig;
    rig.listen();
    const auto given = std::make_shared<phonescore::FakePhoneBackend>(PhoneKind::android);
    rig.watcher.plug(kPixel, given);
    rig.watcher.plug(kIPhone);
    EXPECT_FALSE(rig.watcher.isRunning());
    ASSERT_EQ(rig.appeared.size(), 2);
    EXPECT_EQ(rig.appeared[0].identity, kPixel);
    EXPECT_EQ(rig.appeared[0].backend, given);
    EXPECT_EQ(rig.appeared[1].identity, kIPhone);
    auto* empty = dynamic_cast<phonescore::FakePhoneBackend*>(rig.appeared[1].backend.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->capabilities(), phonescore::PhoneCapabilities::of(PhoneKind::iPhone));
    const auto root = empty->list(phonescore::PhonePath(), {});
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isEmpty());
}

TEST(FakeDeviceWatcherTest, EventsReachTheLatestSubscriberOnly)
{
    FakeWatcherRig rig;
    rig.listen();
    const auto events = rig.watcher.plug(kPixel);
    const PluggedPhone phone = rig.appeared.value(0);
    events->emit(ICCameraDriver::CatalogChanged{});
    EXPECT_FALSE(events->isSubscribed());

    QList<ICCameraDriver::Event> first;
    QList<ICCameraDriver::Event> latest;
    phone.subscribe([&](const ICCameraDriver::Event& e) { first.append(e); });
    EXPECT_TRUE(events->isSubscribed());
    phone.subscribe([&](const ICCameraDriver::Event& e) {
        latest.append(e);
        // A handler may subscribe again and emit without a deadlock.
        if (std::holds_alternative<ICCameraDriver::Removed>(e))
            phone.subscribe([&](const ICCameraDriver::Event& again) { first.append(again); });
    });
    events->emit(ICCameraDriver::CatalogReady{3});
    events->emit(ICCameraDriver::Removed{});
    events->emit(ICCameraDriver::AccessRestriction{true});
    EXPECT_EQ(latest, (QList<ICCameraDriver::Event>{ICCameraDriver::CatalogReady{3}, ICCameraDriver::Removed{}}));
    EXPECT_EQ(first, QList<ICCameraDriver::Event>{ICCameraDriver::AccessRestriction{true}});

    QList<QList<DeviceCatalog::Storage>> spaces;
    const QList<DeviceCatalog::Storage> storages{{0x10001, QStringLiteral("Interno"), 64, 8}};
    events->emitSpace(storages);
    phone.subscribeSpace([&](const QList<DeviceCatalog::Storage>& s) { spaces.append(s); });
    events->emitSpace(storages);
    EXPECT_EQ(spaces, QList<QList<DeviceCatalog::Storage>>{storages});
    // The space handler does not count as a subscription.
    FakeWatcherRig other;
    other.listen();
    const auto spaceOnly = other.watcher.plug(kIPhone);
    other.appeared.value(0).subscribeSpace([](const QList<DeviceCatalog::Storage>&) {});
    EXPECT_FALSE(spaceOnly->isSubscribed());
}

TEST(FakeDeviceWatcherTest, RefreshesCountFromAnyThread)
{
    FakeWatcherRig rig;
    rig.listen();
    const auto events = rig.watcher.plug(kPixel);
    const PluggedPhone phone = rig.appeared.value(0);
    phone.refreshCatalog();
    EXPECT_EQ(events->refreshes(), 1);
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                phone.refreshCatalog();
        });
    threads.clear();
    EXPECT_EQ(events->refreshes(), 401);
}

TEST(FakeDeviceWatcherTest, UnplugPassesAnySerialToAListener)
{
    FakeWatcherRig rig;
    rig.watcher.unplug(kPixel.serial);
    rig.listen();
    rig.watcher.unplug(kPixel.serial);
    rig.watcher.unplug(QStringLiteral("never plugged"));
    EXPECT_EQ(rig.disappeared, (QStringList{kPixel.serial, QStringLiteral("never plugged")}));
}

TEST(FakeDeviceWatcherTest, CountsStarts)
{
    FakeDeviceWatcher watcher;
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_EQ(watcher.starts(), 0);
    watcher.start();
    watcher.start();
    EXPECT_EQ(watcher.starts(), 2);
    EXPECT_TRUE(watcher.isRunning());
    watcher.stop();
    EXPECT_EQ(watcher.starts(), 2);
    EXPECT_FALSE(watcher.isRunning());
}

}  // namespace
}  // namespace qv::phones
