#include <unistd.h>

#include <array>

#include <QProcess>

#include <gtest/gtest.h>

#include "WindowKitX11/ProcessTerminator.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

namespace {

using Refusal = ProcessTerminator::Refusal;
constexpr ProcessTerminator::Timing kShortGrace{std::chrono::milliseconds(500)};

bool isAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

}  // namespace

class ProcessTerminatorTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_terminator = std::make_unique<ProcessTerminator>(service(), kShortGrace);
        QObject::connect(m_terminator.get(), &ProcessTerminator::politeRequestEnded, m_terminator.get(),
                         [this](qint32 pid, bool signalled) { m_ended.insert(pid, signalled); });
    }

    void TearDown() override
    {
        m_terminator.reset();
        X11Test::TearDown();
    }

    std::unique_ptr<ProcessTerminator> m_terminator;
    QHash<qint32, bool> m_ended;
};

TEST_F(ProcessTerminatorTest, RefusesWhatIsNotAnotherApplicationOfThisUser)
{
    // A process that only a client's property names: the claim of a window, not the server's word.
    QProcess bystander;
    bystander.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(bystander.waitForStarted());
    const qint32 bystanderPid = qint32(bystander.processId());
    TestClient claimant(
        {"--title", "Claimant", "--fake-pid", QString::number(bystanderPid), "--geometry", "200x150+300+300"});
    ASSERT_TRUE(claimant.waitUntilManaged());

    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForStarted());
    const qint32 gonePid = qint32(finished.processId());
    ASSERT_TRUE(finished.waitForFinished());

    struct Case {
        const char* name;
        qint32 pid;
        Refusal refusal;
    };
    const std::array<Case, 6> cases{{
        {"pid 0", 0, Refusal::notAProcess},
        {"init", 1, Refusal::notAProcess},
        {"negative", -4, Refusal::notAProcess},
        {"this process", service().ownPID(), Refusal::ownProcess},
        {"named only by _NET_WM_PID", bystanderPid, Refusal::notAClient},
        {"ended", gonePid, Refusal::gone},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool force : {false, true}) {
            const auto result = m_terminator->terminate(c.pid, force);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), c.refusal);
        }
    }
    EXPECT_TRUE(isAlive(bystanderPid));
    EXPECT_FALSE(claimant.hasLine(QStringLiteral("delete-window 0x%1").arg(claimant.window(), 0, 16)));
    // Through the service the same request is just ignored.
    service().terminate(bystanderPid, true);
    service().terminate(service().ownPID(), true);
    EXPECT_TRUE(isAlive(bystanderPid));
    bystander.kill();
    bystander.waitForFinished();
}

TEST_F(ProcessTerminatorTest, NeverSignalsAnotherUsersApplication)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start a client as another user";
    TestClient stranger({"--title", "Stranger", "--geometry", "200x150+300+300"},
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ASSERT_TRUE(stranger.waitUntilManaged());

    for (const bool force : {true, false}) {
        const auto result = m_terminator->terminate(stranger.pid(), force);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), Refusal::otherUser);
    }
    service().terminate(stranger.pid(), true);
    // The same request for a client of this user does end it, so the refusal above is the owner check.
    TestClient own({"--title", "Own", "--geometry", "200x150+560+300"});
    ASSERT_TRUE(own.waitUntilManaged());
    service().terminate(own.pid(), true);
    EXPECT_TRUE(own.waitForExit());
    EXPECT_TRUE(stranger.isRunning());
    EXPECT_FALSE(stranger.hasLine(QStringLiteral("delete-window 0x%1").arg(stranger.window(), 0, 16)));
}

TEST_F(ProcessTerminatorTest, ForcedFormKillsTheProcess)
{
    TestClient client({"--title", "Doomed", "--ignore-close", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(m_terminator->terminate(client.pid(), true));
    EXPECT_TRUE(client.waitForExit());
    EXPECT_TRUE(client.wasKilledBySignal());
}

TEST_F(ProcessTerminatorTest, PoliteFormClosesEveryWindowFirst)
{
    TestClient client({"--title", "Polite", "--count", "2"});
    ASSERT_TRUE(client.waitUntilManaged(2));
    ASSERT_TRUE(m_terminator->terminate(client.pid(), false));
    for (const quint32 window : client.windows())
        EXPECT_TRUE(client.waitForLine(QStringLiteral("delete-window 0x%1").arg(window, 0, 16)));
    EXPECT_TRUE(client.waitForExit());
    EXPECT_FALSE(client.wasKilledBySignal()) << "it quit by itself once its windows were closed";
    // Whether the report says "signalled" is a race between the client's own exit and its windows leaving the
    // client list (a SIGTERM may reach it while it is already quitting); that it ended is what counts here.
    ASSERT_TRUE(waitUntil([&] { return m_ended.contains(client.pid()); }));
}

TEST_F(ProcessTerminatorTest, PoliteFormSignalsAProcessThatOutlivesItsWindows)
{
    TestClient client({"--title", "Lingering", "--linger", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(m_terminator->terminate(client.pid(), false));
    EXPECT_TRUE(client.waitForLine(QStringLiteral("delete-window 0x%1").arg(client.window(), 0, 16)));
    EXPECT_TRUE(client.waitForExit());
    EXPECT_TRUE(client.wasKilledBySignal());
    ASSERT_TRUE(waitUntil([&] { return m_ended.contains(client.pid()); }));
    EXPECT_TRUE(m_ended.value(client.pid()));
}

TEST_F(ProcessTerminatorTest, PoliteFormLeavesAnApplicationWhoseWindowStays)
{
    TestClient client({"--title", "Unsaved", "--ignore-close", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    ASSERT_TRUE(m_terminator->terminate(client.pid(), false));
    EXPECT_TRUE(m_terminator->isClosing(client.pid()));
    EXPECT_TRUE(client.waitForLine(QStringLiteral("delete-window 0x%1").arg(client.window(), 0, 16)));
    ASSERT_TRUE(waitUntil([&] { return m_ended.contains(client.pid()); }));
    EXPECT_FALSE(m_ended.value(client.pid()));
    EXPECT_FALSE(m_terminator->isClosing(client.pid()));
    EXPECT_TRUE(client.isRunning()) << "a window still open means no signal";
}

}  // namespace qv::windowkit::test
