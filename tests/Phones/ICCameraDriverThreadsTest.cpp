// The camera driver's flags read from many threads while device messages, snapshots and transfers run: every
// reader sees the generation only grow, and the count of real changes comes out exact.
#include <thread>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Phones/ICCameraDriver.h"
#include "ScriptedCameraDevice.h"

namespace qv::phones {
namespace {

TEST(ICCameraDriverThreadsTest, ReadersStayConsistentWhileMessagesArrive)
{
    const qv::test::LogCapture capture;
    using Device = test::ScriptedCameraDevice;
    auto device = std::make_shared<Device>();
    const auto dcim = Device::folder(u"DCIM"_qs);
    const auto photo = Device::file(u"a.jpg"_qs, dcim, 10, 7);
    device->setTree({dcim}, {photo});
    test::SharedTestClock clock;
    const auto driver =
        ICCameraDriver::make(device, clock.function(), [](std::chrono::nanoseconds, std::stop_token) {});
    std::atomic<int> events = 0;
    driver->setOnEvent([&events, &driver](const ICCameraDriver::Event&) {
        ++events;
        (void)driver->catalogGeneration();
    });
    (void)driver->snapshot({});

    constexpr int kRounds = 300;
    std::atomic<bool> sending = true;
    std::atomic<bool> regressed = false;
    std::vector<std::jthread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            qint64 last = 0;
            while (sending) {
                const qint64 g = driver->catalogGeneration();
                if (g < last)
                    regressed = true;
                last = g;
                (void)driver->isCatalogReady();
                (void)driver->isCatalogStale();
            }
        });
    threads.emplace_back([&] {
        while (sending) {
            const auto items = driver->snapshot({});
            if (!items.isEmpty())
                (void)driver->thumbnail(items.last().id, 64, {});
            (void)driver->sendPTP(QByteArray(12, '\0'), std::nullopt, {});
        }
    });
    {
        std::jthread sender([&] {
            for (int i = 0; i < kRounds; ++i) {
                driver->deviceDidBecomeReadyWithCompleteContentCatalog(1);
                driver->cameraDeviceDidAddItems({Device::file(u"novo %1"_qs.arg(i), {}, 1, 0)});
                driver->cameraDeviceDidRenameItems({photo});
                driver->cameraDeviceDidEnableAccessRestriction();
                driver->cameraDeviceDidRemoveAccessRestriction();
                driver->refreshCatalog();
                driver->closeSession({});
            }
        });
    }
    sending = false;
    threads.clear();
    EXPECT_FALSE(regressed.load());
    EXPECT_EQ(driver->catalogGeneration(), 2 * kRounds);
    EXPECT_GE(events.load(), 4 * kRounds);
}

}  // namespace
}  // namespace qv::phones
