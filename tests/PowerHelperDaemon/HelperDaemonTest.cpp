#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "PowerHelperCore/RecordingSleepBlocker.h"
#include "PowerHelperDaemon/HelperDaemon.h"

namespace qv::powerhelper {
namespace {

using namespace std::chrono_literals;

const QString helperCategory = QStringLiteral("app.quorvelle.energy.helper");

/// The daemon over a recording blocker and a clock the test moves; `runTo` ticks every 5 s as the timer would.
class DaemonRig {
public:
    DaemonRig()
        : blocker(std::make_shared<RecordingSleepBlocker>()),
          daemon(blocker, QStringLiteral("dev"), [this] { return now; })
    {
        daemon.start(0);
        daemon.engine().sourceChanged(PowerSource::ac, std::nullopt);
        daemon.engine().thermalChanged(ThermalState::nominal, now);
    }

    void at(std::chrono::milliseconds t) { now = BootTime(t); }

    /// Ticks at every multiple of 5 s up to `limit`; the number of the tick at which the daemon exits, counted from
    /// 1, or 0 when it is still running.
    int runTo(std::chrono::milliseconds limit)
    {
        while ((nextTick + 1) * 5s <= limit) {
            ++nextTick;
            at(nextTick * 5s);
            if (daemon.tick())
                return nextTick;
        }
        return 0;
    }

    HelperStatus hold(qint64 id, qint64 leaseSeconds = 60)
    {
        std::optional<HelperStatus> answer;
        daemon.service(id)->hold(KeepAwakeRequest(false, 20, leaseSeconds),
                                 [&answer](const HelperStatus& s) { answer = s; });
        return answer.value();
    }

    std::shared_ptr<RecordingSleepBlocker> blocker;
    BootTime now{0s};
    int nextTick = 0;
    HelperDaemon daemon;
};

struct IdleCase {
    const char* name;
    /// Open (id = 0) or close (an id) at a time, before the ticks up to it run.
    std::vector<std::pair<std::chrono::milliseconds, qint64>> events;
    int exitTick;
    qint64 idleSeconds;
};

TEST(HelperDaemonTest, exitsAtTheFirstTickOfItsIdleLimit)
{
    const std::vector<IdleCase> cases{
        {"nobody connects", {}, 12, 60},
        {"one connection from 58 s to 70 s", {{58s, 0}, {70s, 1}}, 26, 60},
        // The idle clock starts only when the second one closes.
        {"two connections, the first closing first", {{10s, 0}, {12s, 0}, {20s, 1}, {101s, 2}}, 33, 64},
        {"two connections, the last opened closing first", {{10s, 0}, {12s, 0}, {20s, 2}, {40s, 1}}, 20, 60},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        DaemonRig rig;
        int exitTick = 0;
        for (const auto& [t, id] : c.events) {
            exitTick = rig.runTo(t - 1ms);
            ASSERT_EQ(exitTick, 0);
            rig.at(t);
            if (id == 0)
                rig.daemon.connectionOpened(4242);
            else
                rig.daemon.connectionClosed(id);
        }
        rig.blocker->clearCalls();
        exitTick = rig.runTo(1000s);
        EXPECT_EQ(exitTick, c.exitTick);
        EXPECT_EQ(rig.blocker->calls(), QStringList{QStringLiteral("release")});
        const QStringList lines = capture.messages(helperCategory);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("ocioso há %1 s: soltando e saindo").arg(c.idleSeconds));
        EXPECT_EQ(lines.last(), QStringLiteral("release motivo=saída mecanismo=pmset"));
    }
}

TEST(HelperDaemonTest, identifiersCountUpAndEachClosedActionRunsOnce)
{
    qv::test::LogCapture capture;
    DaemonRig rig;
    EXPECT_EQ(rig.daemon.connectionOpened(11), 1);
    EXPECT_EQ(rig.daemon.connectionOpened(12), 2);
    EXPECT_TRUE(rig.hold(1).engaged());
    // Interruption and invalidation both report the end: the lease goes once, the line is written once.
    rig.daemon.connectionClosed(1);
    rig.daemon.connectionClosed(1);
    EXPECT_EQ(rig.daemon.connectionOpened(13), 3);
    rig.daemon.connectionClosed(2);
    rig.daemon.connectionClosed(3);
    rig.daemon.connectionClosed(3);
    EXPECT_EQ(rig.daemon.connectionOpened(14), 4);
    EXPECT_EQ(capture.messages(helperCategory),
              (QStringList{
                  QStringLiteral("ajudante subiu: build dev, uid 0"),
                  QStringLiteral("release motivo=subida mecanismo=pmset"), QStringLiteral("conexão 1 aberta (pid 11)"),
                  QStringLiteral("conexão 2 aberta (pid 12)"), QStringLiteral("engage motivo=pedido mecanismo=pmset"),
                  QStringLiteral("conexão 1 encerrada"), QStringLiteral("release motivo=conexão-caiu mecanismo=pmset"),
                  QStringLiteral("conexão 3 aberta (pid 13)"), QStringLiteral("conexão 2 encerrada"),
                  QStringLiteral("conexão 3 encerrada"), QStringLiteral("conexão 4 aberta (pid 14)")}));
}

TEST(HelperDaemonTest, closingOneConnectionKeepsTheOthersLease)
{
    qv::test::LogCapture capture;
    DaemonRig rig;
    rig.daemon.connectionOpened(1);
    rig.daemon.connectionOpened(2);
    EXPECT_TRUE(rig.hold(1).engaged());
    EXPECT_TRUE(rig.hold(2).engaged());
    rig.daemon.connectionClosed(1);
    EXPECT_TRUE(rig.daemon.engine().status().engaged());
    EXPECT_EQ(rig.blocker->calls(), (QStringList{QStringLiteral("release"), QStringLiteral("engage")}));
    rig.daemon.connectionClosed(2);
    EXPECT_FALSE(rig.daemon.engine().status().engaged());
}

TEST(HelperDaemonTest, answersVersionAndStatus)
{
    DaemonRig rig;
    std::optional<std::pair<qint64, QString>> version;
    rig.daemon.service(1)->version([&version](qint64 v, const QString& b) { version.emplace(v, b); });
    EXPECT_EQ(version, std::make_pair(qint64(1), QStringLiteral("dev")));
    std::optional<HelperStatus> status;
    rig.daemon.service(1)->status([&status](const HelperStatus& s) { status = s; });
    ASSERT_TRUE(status);
    EXPECT_EQ(status->reason().kind, HelperReason::Kind::noRequest);
    EXPECT_EQ(status->build(), QStringLiteral("dev"));
}

TEST(HelperDaemonTest, anUnrenewedLeaseEndsAtTheFirstTickAfterIt)
{
    qv::test::LogCapture capture;
    DaemonRig rig;
    rig.at(3s);
    rig.daemon.connectionOpened(1);
    EXPECT_TRUE(rig.hold(1, 30).engaged());
    EXPECT_EQ(rig.runTo(30s), 0);
    EXPECT_TRUE(rig.daemon.engine().status().engaged());
    EXPECT_EQ(rig.runTo(35s), 0);
    const HelperStatus after = rig.daemon.engine().status();
    EXPECT_FALSE(after.engaged());
    EXPECT_EQ(after.reason().kind, HelperReason::Kind::leaseExpired);
    EXPECT_EQ(rig.blocker->calls(),
              (QStringList{QStringLiteral("release"), QStringLiteral("engage"), QStringLiteral("release")}));
}

TEST(HelperDaemonTest, terminationReleasesAnEngagedBlock)
{
    qv::test::LogCapture capture;
    DaemonRig rig;
    rig.daemon.connectionOpened(1);
    EXPECT_TRUE(rig.hold(1).engaged());
    rig.blocker->clearCalls();
    rig.daemon.terminate();
    EXPECT_EQ(rig.blocker->calls(), QStringList{QStringLiteral("release")});
    EXPECT_EQ(rig.blocker->isEngaged(), false);
    const QStringList lines = capture.messages(helperCategory);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("SIGTERM: soltando e saindo"),
                                                        QStringLiteral("release motivo=saída mecanismo=pmset")}));
}

// One local user must not lock the others out: its connections get a share of the slots, and one that sends no
// whole frame in time is closed.
TEST(HelperDaemonTest, oneUidGetsItsShareAndASilentConnectionIsClosedOnce)
{
    qv::test::LogCapture capture;
    DaemonRig rig;
    for (qsizetype i = 0; i < HelperDaemon::connectionsPerUid; ++i) {
        ASSERT_TRUE(rig.daemon.hasRoomForConnection(1000, 7));
        rig.daemon.connectionOpened(7, 1000);
    }
    EXPECT_FALSE(rig.daemon.hasRoomForConnection(1000, 7));
    EXPECT_TRUE(rig.daemon.hasRoomForConnection(0, 1));
    EXPECT_TRUE(rig.daemon.hasRoomForConnection(1001, 8));
    // Seven more users fill the rest of the slots.
    for (qsizetype i = HelperDaemon::connectionsPerUid; i < HelperDaemon::connectionCap; ++i)
        rig.daemon.connectionOpened(9, uid_t(2000 + i / HelperDaemon::connectionsPerUid));
    EXPECT_FALSE(rig.daemon.hasRoomForConnection(4242, 10)) << "the cap still holds for everyone";
    const QStringList lines = capture.messages(helperCategory);
    EXPECT_TRUE(
        lines.contains(QStringLiteral("conexão recusada (uid 1000, pid 7): 8 conexões deste uid, o limite por uid")));
    EXPECT_EQ(lines.last(), QStringLiteral("conexão recusada (uid 4242, pid 10): 64 conexões abertas, o limite"));

    // Connection 1 speaks; all others stay silent. The deadline counts from each one's opening.
    rig.daemon.frameArrived(1);
    rig.at(9999ms);
    EXPECT_TRUE(rig.daemon.silentConnections().empty());
    rig.at(10s);
    const auto silent = rig.daemon.silentConnections();
    ASSERT_EQ(silent.size(), size_t(HelperDaemon::connectionCap - 1));
    EXPECT_EQ(silent.front(), 2);
    EXPECT_TRUE(rig.daemon.silentConnections().empty()) << "each is answered once";
    EXPECT_TRUE(
        capture.messages(helperCategory)
            .contains(QStringLiteral("conexão 2 fechada: nenhum quadro completo em 10000 ms (uid 1000, pid 7)")));
    for (const qint64 id : silent)
        rig.daemon.connectionClosed(id);
    EXPECT_TRUE(rig.daemon.hasRoomForConnection(1000, 7));
}

struct FrameDeadlineCase {
    const char* name;
    /// At a time (ms): a whole frame arrived (0), a frame began (1) or none is under way any more (2).
    std::vector<std::pair<qint64, int>> events;
    /// The last time (ms) at which the connection is still open, and the line it is closed with a millisecond later.
    qint64 lastOpen;
    const char* line;
};

// A peer that starts a frame and stalls holds a slot no longer than the frame deadline, counted from the frame's
// first bytes; a whole first frame that never comes is still bounded by the first-frame deadline.
TEST(HelperDaemonTest, aFrameLeftUnfinishedIsClosedAtItsDeadline)
{
    const std::vector<FrameDeadlineCase> cases{
        {"stalled after a whole frame",
         {{100, 0}, {100, 2}, {3000, 1}},
         7999,
         "conexão 1 fechada: quadro começado e não terminado em 5000 ms (uid 1000, pid 7)"},
        {"a new frame restarts the count",
         {{100, 0}, {3000, 1}, {7000, 1}},
         11999,
         "conexão 1 fechada: quadro começado e não terminado em 5000 ms (uid 1000, pid 7)"},
        {"finished in time, then silent between frames", {{100, 0}, {3000, 1}, {7900, 2}}, 60000, nullptr},
        {"the first frame stalls: whichever deadline comes first",
         {{6000, 1}},
         9999,
         "conexão 1 fechada: nenhum quadro completo em 10000 ms (uid 1000, pid 7)"},
    };
    for (const FrameDeadlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        BootTime now{0s};
        HelperDaemon daemon(
            std::make_shared<RecordingSleepBlocker>(), QStringLiteral("dev"), [&now] { return now; },
            HelperDaemon::defaultIdleLimit, 10s, 5s);
        const qint64 id = daemon.connectionOpened(7, 1000);
        for (const auto& [at, what] : c.events) {
            now = BootTime(std::chrono::milliseconds(at));
            if (what == 0)
                daemon.frameArrived(id);
            else
                daemon.frameProgress(id, what == 1);
            EXPECT_TRUE(daemon.silentConnections().empty()) << at;
        }
        now = BootTime(std::chrono::milliseconds(c.lastOpen));
        EXPECT_TRUE(daemon.silentConnections().empty());
        if (!c.line)
            continue;
        now += 1ms;
        EXPECT_EQ(daemon.silentConnections(), std::vector<qint64>{id});
        EXPECT_TRUE(daemon.silentConnections().empty()) << "answered once";
        EXPECT_TRUE(capture.messages(helperCategory).contains(QString::fromUtf8(c.line)))
            << capture.messages(helperCategory).join(u'\n').toStdString();
    }
}

}  // namespace
}  // namespace qv::powerhelper
