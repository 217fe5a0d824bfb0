#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GatedPhoneBackend.h"
#include "PhonesCore/PhoneSession.h"

namespace qv::phonescore {
namespace {

struct OverlapRig {
    OverlapRig()
        : fake(std::make_shared<FakePhoneBackend>(
            PhoneKind::android, QHash<PhonePath, QByteArray>{{PhonePath({u"a.jpg"_qs}), "a"}}, QList<PhonePath>{})),
          backend(std::make_shared<test::GatedPhoneBackend>(fake)), sleeper(std::make_shared<ManualSleeper>()),
          session(backend, sleeper, [](std::function<void()> close) { close(); })
    {
    }

    std::shared_ptr<FakePhoneBackend> fake;
    std::shared_ptr<test::GatedPhoneBackend> backend;
    std::shared_ptr<ManualSleeper> sleeper;
    PhoneSession session;
};

// Two operations that both find the device closed both open it, as the backend allows; both are counted while
// they wait, and the two timers they arm close the device once.
TEST(PhoneSessionOverlapTest, TwoOperationsWaitingOnOneOpen)
{
    OverlapRig rig;
    rig.backend->openGate.close();
    std::atomic<int> succeeded = 0;
    std::jthread first([&] { succeeded += rig.session.list(PhonePath::root()).has_value(); });
    std::jthread second([&] { succeeded += rig.session.thumbnail(PhonePath({u"a.jpg"_qs}), 32).has_value(); });
    ASSERT_TRUE(rig.backend->openGate.waitForHeld(2));
    EXPECT_EQ(rig.session.inFlight(), 2);
    EXPECT_FALSE(rig.session.isOpen());
    rig.backend->openGate.open();
    first.join();
    second.join();
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(rig.session.inFlight(), 0);
    EXPECT_TRUE(rig.session.isOpen());
    EXPECT_EQ(rig.fake->opens(), 2);
    EXPECT_EQ(rig.sleeper->fireAll(), 2);
    EXPECT_EQ(rig.fake->closes(), 1);
    EXPECT_FALSE(rig.session.isOpen());
}

// A started first and ended first, B after it: the timer A armed closes when it wakes, unless an operation started
// after B; then both are obsolete and only the newer one's timer closes.
TEST(PhoneSessionOverlapTest, TheEarlierEndsTimerClosesWhenNothingStartedSince)
{
    for (const bool laterOperation : {false, true}) {
        SCOPED_TRACE(laterOperation ? "an operation after B" : "nothing after B");
        OverlapRig rig;
        ASSERT_TRUE(rig.session.list(PhonePath::root()).has_value());  // open already
        rig.sleeper->fireAll();
        ASSERT_TRUE(rig.session.list(PhonePath::root()).has_value());
        rig.sleeper->cancelAll();
        const int closesBefore = rig.fake->closes();

        rig.backend->thumbnailGate.close();
        rig.backend->listGate.close();
        std::jthread a([&] { EXPECT_TRUE(rig.session.thumbnail(PhonePath({u"a.jpg"_qs}), 32).has_value()); });
        ASSERT_TRUE(rig.backend->thumbnailGate.waitForHeld(1));
        std::jthread b([&] { EXPECT_TRUE(rig.session.list(PhonePath::root()).has_value()); });
        ASSERT_TRUE(rig.backend->listGate.waitForHeld(1));
        rig.backend->thumbnailGate.open();
        a.join();
        ASSERT_TRUE(rig.sleeper->waitForPending(1));
        rig.backend->listGate.open();
        b.join();
        EXPECT_EQ(rig.sleeper->pending(), 2);
        if (laterOperation) {
            ASSERT_TRUE(rig.session.thumbnail(PhonePath({u"a.jpg"_qs}), 16).has_value());
            EXPECT_EQ(rig.sleeper->pending(), 3);
        }
        rig.sleeper->fireAll();
        EXPECT_EQ(rig.fake->closes(), closesBefore + 1);
        EXPECT_FALSE(rig.session.isOpen());
    }
}

// Many threads of operations, closes and timers at once: the count never goes below zero, nothing deadlocks, and
// once all is quiet the session is closed exactly when the phone is.
TEST(PhoneSessionOverlapTest, ManyThreadsKeepTheCountsWhole)
{
    OverlapRig rig;
    std::atomic<bool> stop = false;
    std::atomic<qint64> lowest = 0;
    std::vector<std::jthread> workers;
    for (int t = 0; t < 6; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                switch ((t + i) % 4) {
                case 0:
                    (void)rig.session.list(PhonePath::root());
                    break;
                case 1:
                    (void)rig.session.thumbnail(PhonePath({u"a.jpg"_qs}), 16);
                    break;
                case 2:
                    (void)rig.session.listAll();
                    break;
                default:
                    if (i % 16 == 3)
                        rig.session.closeNow();
                    else
                        (void)rig.session.createFolder(u"x"_qs, PhonePath({u"nowhere"_qs}));
                }
                qint64 seen = rig.session.inFlight();
                qint64 low = lowest.load();
                while (seen < low && !lowest.compare_exchange_weak(low, seen)) {}
            }
        });
    }
    std::jthread timers([&] {
        while (!stop)
            rig.sleeper->fireAll();
    });
    for (std::jthread& worker : workers)
        worker.join();
    stop = true;
    timers.join();
    rig.sleeper->fireAll();
    EXPECT_GE(lowest.load(), 0);
    EXPECT_EQ(rig.session.inFlight(), 0);
    EXPECT_FALSE(rig.session.isOpen());
    EXPECT_EQ(rig.fake->isOpen(), false);
}

}  // namespace
}  // namespace qv::phonescore
