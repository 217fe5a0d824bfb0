#include <functional>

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

/// What a connection does, as the daemon hears of it.
enum class Step {
    arrived,   // a whole frame came in; its call is being answered
    answered,  // that call was answered
    begun,     // bytes of a new frame came in
    noFrame,   // no frame is under way any more
    hold60,    // a hold with a 60 s lease, through the connection's service
    release,   // a release, through the connection's service
};

struct FrameDeadlineCase {
    const char* name;
    std::vector<std::pair<qint64, Step>> events;  // at a time in ms
    /// The last time (ms) at which the connection is still open, and the line it is closed with a millisecond later.
    qint64 lastOpen;
    const char* line;
};

// A peer that starts a frame and stalls holds a slot no longer than the frame deadline, counted from the frame's
// first bytes; a whole first frame that never comes is still bounded by the first-frame deadline; and a peer that goes
// silent after a frame gets that deadline again from the frame's answer, or its lease on top of it while it holds one.
TEST(HelperDaemonTest, aFrameLeftUnfinishedOrASilentConnectionIsClosedAtItsDeadline)
{
    using enum Step;
    const std::vector<FrameDeadlineCase> cases{
        {"stalled after a whole frame",
         {{100, arrived}, {100, answered}, {100, noFrame}, {3000, begun}},
         7999,
         "conexão 1 fechada: quadro começado e não terminado em 5000 ms (uid 1000, pid 7)"},
        {"a new frame restarts the count",
         {{100, arrived}, {100, answered}, {3000, begun}, {7000, begun}},
         11999,
         "conexão 1 fechada: quadro começado e não terminado em 5000 ms (uid 1000, pid 7)"},
        {"the first frame stalls: whichever deadline comes first",
         {{6000, begun}},
         9999,
         "conexão 1 fechada: nenhum quadro completo em 10000 ms (uid 1000, pid 7)"},
        {"one whole frame, then silent",
         {{100, arrived}, {100, answered}, {100, noFrame}},
         10099,
         "conexão 1 fechada: nenhum quadro em 10000 ms desde o último (uid 1000, pid 7)"},
        {"frames finished in time, then silent between frames",
         {{100, arrived}, {100, answered}, {3000, begun}, {7900, arrived}, {7900, answered}, {7900, noFrame}},
         17899,
         "conexão 1 fechada: nenhum quadro em 10000 ms desde o último (uid 1000, pid 7)"},
        {"a call that waits long for the engine counts from its answer",
         {{100, arrived}, {25000, answered}},
         34999,
         "conexão 1 fechada: nenhum quadro em 10000 ms desde o último (uid 1000, pid 7)"},
        {"a holder silent past its lease",
         {{100, arrived}, {100, hold60}, {200, answered}},
         70199,
         "conexão 1 fechada: nenhum quadro em 70000 ms desde o último (uid 1000, pid 7)"},
        {"a holder renewing every 20 s stays",
         {{0, arrived},
          {0, hold60},
          {0, answered},
          {20000, arrived},
          {20000, hold60},
          {20000, answered},
          {40000, arrived},
          {40000, hold60},
          {40000, answered}},
         109999,
         "conexão 1 fechada: nenhum quadro em 70000 ms desde o último (uid 1000, pid 7)"},
        {"a released lease gives the silence the first-frame deadline back",
         {{0, arrived}, {0, hold60}, {0, answered}, {30000, arrived}, {30000, release}, {30000, answered}},
         39999,
         "conexão 1 fechada: nenhum quadro em 10000 ms desde o último (uid 1000, pid 7)"},
    };
    for (const FrameDeadlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        BootTime now{0s};
        HelperDaemon daemon(
            std::make_shared<RecordingSleepBlocker>(), QStringLiteral("dev"), [&now] { return now; },
            HelperDaemon::defaultIdleLimit, 10s, 5s);
        const qint64 id = daemon.connectionOpened(7, 1000);
        const auto service = daemon.service(id);
        for (const auto& [at, step] : c.events) {
            now = BootTime(std::chrono::milliseconds(at));
            switch (step) {
            case arrived:
                daemon.frameArrived(id);
                break;
            case answered:
                daemon.frameAnswered(id);
                break;
            case begun:
            case noFrame:
                daemon.frameProgress(id, step == begun);
                break;
            case hold60:
                service->hold(KeepAwakeRequest(false, 20, 60), [](const HelperStatus&) {});
                break;
            case release:
                service->release([](const HelperStatus&) {});
                break;
            }
            EXPECT_TRUE(daemon.silentConnections().empty()) << at;
        }
        now = BootTime(std::chrono::milliseconds(c.lastOpen));
        EXPECT_TRUE(daemon.silentConnections().empty());
        now += 1ms;
        EXPECT_EQ(daemon.silentConnections(), std::vector<qint64>{id});
        EXPECT_TRUE(daemon.silentConnections().empty()) << "answered once";
        EXPECT_TRUE(capture.messages(helperCategory).contains(QString::fromUtf8(c.line)))
            << capture.messages(helperCategory).join(u'\n').toStdString();
    }
}

struct RefusalCase {
    const char* name;
    /// Fills the daemon so that the next connection of uid 1000 is refused, or refuses it at admission.
    std::function<void(HelperDaemon&)> refuse;
    const char* line;  // the line of a refusal of pid 7
};

// A refused client connecting again at once, in a loop, writes one line per uid and why every 5 s; the next line
// counts those held back, and another user's refusal is not held back behind it.
TEST(HelperDaemonTest, refusalsInALoopAreLoggedOncePerWindow)
{
    const std::vector<RefusalCase> cases{
        {"not admitted", [](HelperDaemon& d) { d.connectionRefused(1000, 7); }, "conexão recusada (uid 1000, pid 7)"},
        {"over the uid's share",
         [](HelperDaemon& d) {
             while (d.hasRoomForConnection(1000, 7))
                 d.connectionOpened(7, 1000);
         },
         "conexão recusada (uid 1000, pid 7): 8 conexões deste uid, o limite por uid"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        BootTime now{0s};
        HelperDaemon daemon(std::make_shared<RecordingSleepBlocker>(), QStringLiteral("dev"), [&now] { return now; });
        const auto refusals = [&capture] {
            return capture.messages(helperCategory).filter(QStringLiteral("conexão recusada"));
        };
        for (int i = 0; i < 1000; ++i) {
            now = BootTime(std::chrono::microseconds(i));
            c.refuse(daemon);
        }
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(refusals(), QStringList{line});
        daemon.connectionRefused(1001, 8);
        EXPECT_EQ(refusals().size(), 2) << "another uid has its own line";
        now = BootTime(LogThrottle::window);
        c.refuse(daemon);
        EXPECT_EQ(refusals().last(), line + QStringLiteral(" (+999 iguais nos últimos 5 s)"));
    }
}

}  // namespace
}  // namespace qv::powerhelper
