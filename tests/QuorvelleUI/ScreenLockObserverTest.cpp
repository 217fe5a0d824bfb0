// In the test session, with a bus of this process's own: the X screen saver and the desktop's screen-saver
// signal, sent by tools/qv-fake-screensaver.
#include <memory>

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "QvTestPaths.h"

namespace qv::ui {
namespace {

constexpr int kSaverWaitMs = 10'000;

/// The desktop's screen saver on the bus, or with `named` false a client that sends the same signal.
class FakeScreenSaver {
public:
    explicit FakeScreenSaver(bool named)
    {
        m_process.start(QV_FAKE_SCREENSAVER_PATH, named ? QStringList{} : QStringList{QStringLiteral("--no-name")});
        m_ready = expect("ready");
    }
    ~FakeScreenSaver()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kSaverWaitMs))
            m_process.kill();
    }
    bool ready() const { return m_ready; }

    /// Sends ActiveChanged(active); true once the bus has passed it on.
    bool send(bool active)
    {
        m_process.write(active ? "active true\n" : "active false\n");
        return expect("sent");
    }

private:
    bool expect(const char* line)
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(kSaverWaitMs))
                return false;
        return m_process.readLine().trimmed() == line;
    }

    QProcess m_process;
    bool m_ready = false;
};

/// Counts one observer's lock notices.
struct Counted {
    Counted()
    {
        QObject::connect(observer.get(), &ScreenLockObserver::locked, [this] { ++locks; });
    }
    std::unique_ptr<ScreenLockObserver> observer = std::make_unique<ScreenLockObserver>();
    int locks = 0;
};

bool xset(const char* what)
{
    return QProcess::execute(QStringLiteral("xset"), {QStringLiteral("s"), QString::fromLatin1(what)}) == 0;
}

class ScreenLockObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs inside scripts/test-session";
        QString problem;
        ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << problem.toStdString();
    }
    // The screen saver belongs to the whole display.
    void TearDown() override { EXPECT_TRUE(xset("reset")); }
};

TEST_F(ScreenLockObserverTest, OnlyTheScreenSaversOwnerLocksAndOnlyWithTrue)
{
    FakeScreenSaver owner(true);
    FakeScreenSaver stranger(false);
    ASSERT_TRUE(owner.ready());
    ASSERT_TRUE(stranger.ready());
    Counted first;
    Counted second;

    ASSERT_TRUE(stranger.send(true));
    ASSERT_TRUE(owner.send(false));
    ASSERT_TRUE(owner.send(true));
    // Each sender's signals arrive in the order sent, and the stranger's went out before the owner's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.locks >= 1 && second.locks >= 1; }, kSaverWaitMs));
    EXPECT_EQ(first.locks, 1);
    EXPECT_EQ(second.locks, 1);

    first.observer.reset();
    ASSERT_TRUE(owner.send(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.locks >= 2; }, kSaverWaitMs));
    EXPECT_EQ(first.locks, 1);
    EXPECT_EQ(second.locks, 2);
}

TEST_F(ScreenLockObserverTest, TheXScreenSaverStartingLocksOncePerStart)
{
    ASSERT_TRUE(xset("reset"));
    Counted first;
    Counted second;

    ASSERT_TRUE(xset("activate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.locks >= 1 && second.locks >= 1; }, kSaverWaitMs));
    // Turning off is no lock; a later observer sees only what comes after it.
    ASSERT_TRUE(xset("reset"));
    first.observer.reset();
    Counted later;
    ASSERT_TRUE(xset("activate"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.locks >= 1 && second.locks >= 2; }, kSaverWaitMs));
    EXPECT_EQ(first.locks, 1);
    EXPECT_EQ(second.locks, 2);
    EXPECT_EQ(later.locks, 1);
}

TEST_F(ScreenLockObserverTest, QvctlLockWatchPrintsEachLock)
{
    QProcess watch;
    watch.start(QVCTL_PATH, {QStringLiteral("lock"), QStringLiteral("watch")});
    ASSERT_TRUE(watch.waitForStarted(kSaverWaitMs));
    // The watcher says nothing before the first lock, so the screen saver starts until it has seen one.
    bool seen = false;
    for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
        ASSERT_TRUE(xset("reset"));
        ASSERT_TRUE(xset("activate"));
        seen = watch.waitForReadyRead(500);
    }
    ASSERT_TRUE(seen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.canReadLine(); }, kSaverWaitMs));
    EXPECT_EQ(watch.readLine().trimmed(), QByteArray("lock"));
    watch.kill();
    watch.waitForFinished(kSaverWaitMs);
}

}  // namespace
}  // namespace qv::ui
