#include <cstdio>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerCore/Coalescer.h"
#include "ExplorerCore/DirectoryWatching.h"
#include "Platform/FileNameCodec.h"

using namespace qv::explorer;

namespace {

// A clock and a scheduler the test moves by hand: scheduled actions run in time order as the clock passes them.
class ManualTime {
public:
    double now = 0;
    std::vector<double> emissions;

    Coalescer::Now clock()
    {
        return [this] { return now; };
    }
    Coalescer::Schedule scheduler(double early = 0)
    {
        // The first flush fires `early` seconds before it was asked for; the rest on time.
        return [this, early](double delay, std::function<void()> action) {
            const double cut = lastDelays.empty() ? early : 0.0;
            m_queue.push_back({now + std::max(0.0, delay - cut), std::move(action)});
            lastDelays.push_back(delay);
        };
    }
    std::function<void()> recorder()
    {
        return [this] { emissions.push_back(now); };
    }
    void runUntil(double time)
    {
        while (true) {
            auto next = std::min_element(m_queue.begin(), m_queue.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == m_queue.end() || next->first > time)
                break;
            now = std::max(now, next->first);
            auto action = std::move(next->second);
            m_queue.erase(next);
            action();
        }
        now = std::max(now, time);
    }
    std::vector<double> lastDelays;

private:
    std::vector<std::pair<double, std::function<void()>>> m_queue;
};

// Binary fractions of a second, so the simulated clock adds up exactly.
constexpr auto kWindow = std::chrono::milliseconds(250);

TEST(CoalescerTest, OneEmissionPerBurstAtItsDeadline)
{
    struct Case {
        const char* what;
        std::vector<double> signals;
        double early;
        std::vector<double> want;
    };
    const std::vector<Case> cases{
        {"a burst", {10.0, 10.0625, 10.1875}, 0, {10.25}},
        {"a burst and a later one", {10.0, 10.0625, 10.1875, 10.3125}, 0, {10.25, 10.5625}},
        {"a steady stream: one per window", {10.0, 10.125, 10.25, 10.375, 10.5, 10.625}, 0, {10.25, 10.5, 10.75}},
        {"an early scheduler", {10.0}, 0.125, {10.25}},
    };
    for (const Case& c : cases) {
        ManualTime t;
        Coalescer coalescer(kWindow, t.clock(), t.scheduler(c.early), t.recorder());
        for (double s : c.signals) {
            t.runUntil(s);
            coalescer.signal(s);
        }
        t.runUntil(100);
        ASSERT_EQ(t.emissions.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_NEAR(t.emissions[i], c.want[i], 1e-9) << c.what;
    }
}

TEST(CoalescerTest, OldSignalsCancelAndEarlyFlushes)
{
    ManualTime t;
    Coalescer coalescer(kWindow, t.clock(), t.scheduler(), t.recorder());
    EXPECT_DOUBLE_EQ(coalescer.window(), 0.25);

    t.now = 50;
    coalescer.signal(49);  // already more than a window old
    EXPECT_EQ(t.lastDelays.back(), 0.0);
    t.runUntil(50);
    EXPECT_EQ(t.emissions, std::vector<double>{50});

    coalescer.signal(60);
    coalescer.cancel();
    t.runUntil(61);
    EXPECT_EQ(t.emissions.size(), 1u) << "a cancelled burst emits nothing";
    coalescer.signal(61);
    t.runUntil(70);
    ASSERT_EQ(t.emissions.size(), 2u);
    EXPECT_NEAR(t.emissions[1], 61.25, 1e-9);

    coalescer.signal(80);
    coalescer.flushIfDue(80.125);
    EXPECT_EQ(t.emissions.size(), 2u) << "not due yet";
    coalescer.flushIfDue(80.25);
    EXPECT_EQ(t.emissions.size(), 3u);
    t.runUntil(90);
    EXPECT_EQ(t.emissions.size(), 3u) << "the outstanding flush finds nothing";
}

TEST(CoalescerTest, AWallClockStepDoesNotDelayTheEmission)
{
    // A wall clock stepped back an hour between a signal and its flush would hold the flush back an hour; the
    // production clock is the steady one, which no step moves.
    const Coalescer::Now steady = Coalescer::systemNow();
    const double before = steady();
    const double after = steady();
    EXPECT_GE(after, before);
    const auto wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_GT(std::abs(wall - before), 3600.0) << "systemNow is not the wall clock";
}

class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("watched")));
    }
    QString path(const char* relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }
    void touch(const char* relative) const
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    VnodeDirectoryWatcher m_watcher{std::chrono::milliseconds(20), Coalescer::systemNow(),
                                    Coalescer::mainQueueSchedule()};
    QTemporaryDir m_dir;
};

TEST_F(WatcherTest, AChangeInsideIsToldOnce)
{
    int changes = 0;
    int vanished = 0;
    m_watcher.watch(
        path("watched"), [&] { ++changes; }, [&] { ++vanished; });
    ASSERT_TRUE(m_watcher.isWatching(path("watched")));
    touch("watched/a");
    touch("watched/b");
    ASSERT_TRUE(QFile::rename(path("watched/b"), path("watched/c")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes >= 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(vanished, 0);
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(path("watched")).constData(), 0700), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes >= 2; }, 10000)) << "the folder's own attributes";
}

TEST_F(WatcherTest, AFolderThatGoesAwayVanishesOnce)
{
    struct Case {
        const char* what;
        std::function<bool(const QString&)> remove;
    };
    const std::vector<Case> cases{
        {"deleted", [](const QString& p) { return QDir().rmdir(p); }},
        {"renamed", [](const QString& p) { return QFile::rename(p, p + u"-renamed"); }},
        {"moved away", [this](const QString& p) { return QFile::rename(p, path("moved")); }},
    };
    for (const Case& c : cases) {
        const QString folder = path("watched");
        QDir().mkpath(folder);
        int changes = 0;
        int vanished = 0;
        m_watcher.watch(
            folder, [&] { ++changes; }, [&] { ++vanished; });
        ASSERT_TRUE(c.remove(folder)) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return vanished >= 1; }, 10000)) << c.what;
        QTest::qWait(0);
        EXPECT_EQ(vanished, 1) << c.what;
        EXPECT_EQ(changes, 0) << c.what;
        EXPECT_FALSE(m_watcher.isWatching(folder)) << c.what;
    }
}

TEST_F(WatcherTest, KeysMissingPathsAndReplacedWatches)
{
    QStringList registered;
    m_watcher.onRegistered = [&](const QString& key) { registered << key; };
    bool called = false;
    m_watcher.watch(
        path("missing"), [&] { called = true; }, [&] { called = true; });
    EXPECT_FALSE(m_watcher.isWatching(path("missing")));
    EXPECT_TRUE(registered.isEmpty());

    // Two keys on one folder share the kernel's watch; stopping one leaves the other working.
    int first = 0;
    int second = 0;
    const QString trailing = path("watched") + u'/';
    m_watcher.watch(path("watched"), [&] { ++first; });
    m_watcher.watch(trailing, [&] { ++second; });
    EXPECT_EQ(registered, (QStringList{path("watched"), trailing}));
    m_watcher.stop(path("watched"));
    touch("watched/x");
    ASSERT_TRUE(QTest::qWaitFor([&] { return second >= 1; }, 10000));
    EXPECT_EQ(first, 0);

    // Watching a key again replaces the first watch: only the newer actions run.
    int replaced = 0;
    int newer = 0;
    m_watcher.watch(
        trailing, [&] { ++replaced; }, [&] { ++replaced; });
    m_watcher.watch(trailing, [&] { ++newer; });
    touch("watched/y");
    ASSERT_TRUE(QTest::qWaitFor([&] { return newer >= 1; }, 10000));
    EXPECT_EQ(replaced, 0);
    m_watcher.stop(path("never-watched"));
    EXPECT_FALSE(called);
}

TEST(FakeDirectoryWatcherTest, WatchesAndSimulations)
{
    FakeDirectoryWatcher fake;
    QStringList calls;
    fake.watch(u"/a"_qs, [&] { calls << u"old change"_qs; });
    fake.watch(
        u"/a"_qs, [&] { calls << u"change"_qs; },
        [&] { calls << (fake.watched().contains(u"/a"_qs) ? u"vanish while watched"_qs : u"vanish"_qs); });
    EXPECT_EQ(fake.watched(), QStringList{u"/a"_qs});
    fake.simulateChange(u"/a"_qs);
    fake.simulateVanish(u"/a"_qs);
    fake.simulateChange(u"/a"_qs);
    fake.simulateVanish(u"/b"_qs);
    EXPECT_EQ(calls, (QStringList{u"change"_qs, u"vanish"_qs}));
    EXPECT_TRUE(fake.watched().isEmpty());
}

}  // namespace
