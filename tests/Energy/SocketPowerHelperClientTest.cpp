#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include "Common/LogCapture.h"
#include "Energy/SocketPowerHelperClient.h"
#include "ManualScheduler.h"
#include "PowerHelperCore/PowerHelperInterface.h"

namespace qv::energy {
namespace {

using namespace std::chrono_literals;
using powerhelper::HelperMechanism;
using powerhelper::HelperReason;
using powerhelper::HelperStatus;
using powerhelper::KeepAwakeRequest;
using test::ManualScheduler;
namespace PHI = powerhelper::PowerHelperInterface;
using EventKind = PowerHelperClientEvent::Kind;

const HelperStatus onAC{true, HelperReason::of(HelperReason::Kind::onAC), HelperMechanism::pmset, QStringLiteral("7")};

/// The daemon's end of a socketpair, driven step by step from the test's thread.
class ScriptedDaemon {
public:
    explicit ScriptedDaemon(int fd) : m_fd(fd), m_reader(SocketPowerHelperClient::limits()) {}
    ~ScriptedDaemon() { ::close(m_fd); }

    /// The next frame the client sent; nothing at the end of the stream or after 10 s.
    std::optional<platform::XpcEnvelope> next()
    {
        for (;;) {
            auto envelope = m_reader.next();
            if (!envelope)
                return std::nullopt;
            if (*envelope)
                return std::move(**envelope);
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return std::nullopt;
            m_reader.append(buffer, n);
        }
    }
    /// The operations of every frame until the client closes its end.
    QStringList rest()
    {
        QStringList ops;
        while (auto e = next())
            ops << e->op;
        return ops;
    }
    void reply(qint64 id, const QCborMap& args)
    {
        platform::XpcEnvelope e;
        e.kind = platform::XpcEnvelope::Kind::reply;
        e.id = id;
        e.args = args;
        const auto frame = platform::encodeXpcFrame(e, SocketPowerHelperClient::limits());
        ASSERT_TRUE(frame);
        ASSERT_EQ(::send(m_fd, frame->constData(), size_t(frame->size()), MSG_NOSIGNAL), frame->size());
    }
    /// Reads the version question and the hold and answers both.
    void answerOpening(const HelperStatus& status = onAC)
    {
        const auto version = next();
        const auto hold = next();
        ASSERT_TRUE(version && hold);
        ASSERT_EQ(version->op, PHI::selector(PHI::Call::version));
        ASSERT_EQ(hold->op, PHI::selector(PHI::Call::hold));
        reply(version->id, PHI::versionArguments(1, QStringLiteral("7")));
        reply(hold->id, PHI::statusArguments(status));
    }
    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }

private:
    int m_fd;
    platform::XpcFrameReader m_reader;
};

class SocketPowerHelperClientTest : public ::testing::Test {
protected:
    SocketPowerHelperClientTest()
    {
        auto owned = std::make_unique<ManualScheduler>();
        scheduler = owned.get();
        client = std::make_unique<SocketPowerHelperClient>(
            [this]() -> Expected<platform::XpcConnection, QString> {
                ++connects;
                if (refuse)
                    return Unexpected(QStringLiteral("par recusado"));
                int fds[2];
                if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
                    return Unexpected(QStringLiteral("socketpair"));
                daemons.push_back(std::make_unique<ScriptedDaemon>(fds[1]));
                return platform::XpcConnection::adopt(fds[0], SocketPowerHelperClient::limits());
            },
            std::move(owned));
        QObject::connect(client.get(), &PowerHelperClienting::eventOccurred,
                         [this](const PowerHelperClientEvent& e) { events.push_back(e); });
    }

    bool waitForEvents(size_t n)
    {
        return QTest::qWaitFor([&] { return events.size() >= n; }, 10000);
    }
    std::vector<EventKind> kinds() const
    {
        std::vector<EventKind> out;
        for (const auto& e : events)
            out.push_back(e.kind);
        return out;
    }
    ScriptedDaemon& daemon() { return *daemons.back(); }

    ManualScheduler* scheduler = nullptr;
    std::vector<std::unique_ptr<ScriptedDaemon>> daemons;
    int connects = 0;
    bool refuse = false;
    std::vector<PowerHelperClientEvent> events;
    std::unique_ptr<SocketPowerHelperClient> client;
};

TEST_F(SocketPowerHelperClientTest, asksTheVersionThenHoldsOnOneConnectionAndRenewsEveryThirdOfTheLease)
{
    client->hold(KeepAwakeRequest(true, 40, 60));
    EXPECT_TRUE(client->isHolding());
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(daemons.size(), 1u);
    const auto version = daemon().next();
    const auto hold = daemon().next();
    ASSERT_TRUE(version && hold);
    EXPECT_EQ(version->op, QStringLiteral("versionWithReply:"));
    EXPECT_EQ(hold->op, QStringLiteral("hold:reply:"));
    EXPECT_EQ(PHI::readHoldArguments(hold->args), KeepAwakeRequest(true, 40, 60));
    EXPECT_EQ(scheduler->everyIntervals(), std::vector<std::chrono::milliseconds>{20s});

    daemon().reply(version->id, PHI::versionArguments(1, QStringLiteral("7")));
    daemon().reply(hold->id, PHI::statusArguments(onAC));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events[0], PowerHelperClientEvent::ofVersion(1, QStringLiteral("7")));
    EXPECT_EQ(events[1], PowerHelperClientEvent::ofStatus(onAC));

    // Each renewal is one hold on the same connection.
    scheduler->advance(40s);
    for (int renewal = 0; renewal < 2; ++renewal) {
        const auto again = daemon().next();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->op, QStringLiteral("hold:reply:"));
    }
    client->release();
    EXPECT_EQ(connects, 1);
    EXPECT_FALSE(client->isHolding());
}

TEST_F(SocketPowerHelperClientTest, aSecondHoldSendsOnlyWhatChanged)
{
    struct Case {
        const char* name;
        KeepAwakeRequest second;
        /// Holds the daemon sees after the first, through one renewal tick of 20 s.
        int holds;
        std::vector<std::chrono::milliseconds> intervals;
    };
    const KeepAwakeRequest first(false, 20, 60);
    const std::vector<Case> cases{
        {"an equal request", first, 1, {20s}},
        {"another floor, the same lease", KeepAwakeRequest(false, 50, 60), 2, {20s}},
        {"another lease", KeepAwakeRequest(false, 20, 30), 1 + 2, {20s, 10s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<ManualScheduler>();
        ManualScheduler* s = owned.get();
        std::unique_ptr<ScriptedDaemon> end;
        SocketPowerHelperClient one(
            [&end]() -> Expected<platform::XpcConnection, QString> {
                int fds[2];
                if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
                    return Unexpected(QStringLiteral("socketpair"));
                end = std::make_unique<ScriptedDaemon>(fds[1]);
                return platform::XpcConnection::adopt(fds[0], SocketPowerHelperClient::limits());
            },
            std::move(owned));
        one.hold(first);
        ASSERT_TRUE(end);
        end->answerOpening();
        one.hold(c.second);
        s->advance(20s);
        // A request of its own marks the end of what the two holds and the tick sent.
        const KeepAwakeRequest marker(true, 90, c.second.leaseSeconds());
        one.hold(marker);
        int holds = 0;
        for (auto e = end->next(); e && PHI::readHoldArguments(e->args) != marker; e = end->next())
            ++holds;
        one.release();
        EXPECT_EQ(holds, c.holds);
        EXPECT_EQ(s->everyIntervals(), c.intervals);
    }
}

TEST_F(SocketPowerHelperClientTest, aReplyThatArrivesAfterTheReleaseIsDropped)
{
    client->hold(KeepAwakeRequest(false, 20, 60));
    const auto version = daemon().next();
    const auto hold = daemon().next();
    ASSERT_TRUE(version && hold);
    daemon().reply(hold->id, PHI::statusArguments(onAC));
    daemon().shutdownWrite();
    // The client has read the reply once it has closed its end after the end of the stream.
    EXPECT_EQ(daemon().rest(), QStringList{});
    client->release();
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
}

TEST_F(SocketPowerHelperClientTest, oneLossIsReportedOnceAndRetriedWithTheBackOff)
{
    qv::test::LogCapture capture;
    client->hold(KeepAwakeRequest(false, 20, 60));
    daemon().answerOpening();
    ASSERT_TRUE(waitForEvents(2));
    // A renewal is in flight when the daemon goes: its failure and the connection's end are one loss.
    scheduler->advance(20s);
    ASSERT_TRUE(daemon().next());
    daemons.back().reset();
    ASSERT_TRUE(waitForEvents(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(kinds(), (std::vector<EventKind>{EventKind::version, EventKind::status, EventKind::unreachable}));
    EXPECT_EQ(events[2].reason, QStringLiteral("conexão caiu"));
    EXPECT_EQ(scheduler->onceDelays(), std::vector<std::chrono::milliseconds>{1s});
    EXPECT_EQ(
        capture.messages(QStringLiteral("app.quorvelle.energy")),
        (QStringList{QStringLiteral("conectando ao ajudante"), QStringLiteral("ajudante inalcançável: conexão caiu")}));

    // The reconnect holds the same request again on a new connection.
    scheduler->advance(1s);
    EXPECT_EQ(connects, 2);
    daemon().answerOpening();
    ASSERT_TRUE(waitForEvents(5));
    EXPECT_EQ(events[4], PowerHelperClientEvent::ofStatus(onAC));
}

TEST_F(SocketPowerHelperClientTest, successiveLossesBackOffUntilAStatusResetsIt)
{
    qv::test::LogCapture capture;
    refuse = true;
    client->hold(KeepAwakeRequest(false, 20, 60));
    EXPECT_TRUE(events.empty());
    for (int loss = 1; loss <= 7; ++loss) {
        ASSERT_TRUE(waitForEvents(size_t(loss)));
        scheduler->advance(scheduler->onceDelays().back());
    }
    EXPECT_EQ(scheduler->onceDelays(), (std::vector<std::chrono::milliseconds>{1s, 2s, 5s, 10s, 20s, 30s, 30s}));
    EXPECT_EQ(connects, 8);

    refuse = false;
    ASSERT_TRUE(waitForEvents(8));
    scheduler->advance(30s);
    daemon().answerOpening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.back().kind == EventKind::status; }, 10000));
    daemons.back().reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.back().kind == EventKind::unreachable; }, 10000));
    EXPECT_EQ(scheduler->onceDelays().back(), 1s);
}

TEST_F(SocketPowerHelperClientTest, whileDisconnectedRenewalsSendNothingAndAReleaseEndsTheWait)
{
    qv::test::LogCapture capture;
    refuse = true;
    client->hold(KeepAwakeRequest(false, 20, 60));
    // Reconnects at 1, 3, 8 and 18 s; the renewal at 20 s finds no connection.
    for (int loss = 1; loss <= 4; ++loss) {
        ASSERT_TRUE(waitForEvents(size_t(loss)));
        scheduler->advance(scheduler->onceDelays().back());
    }
    ASSERT_TRUE(waitForEvents(5));
    scheduler->advance(2s);
    EXPECT_EQ(connects, 5);
    client->release();
    EXPECT_EQ(scheduler->liveOnce(), 0);
    EXPECT_TRUE(scheduler->liveIntervals().empty());
    scheduler->advance(120s);
    QCoreApplication::processEvents();
    EXPECT_EQ(connects, 5);
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(SocketPowerHelperClientTest, aReleaseOfAnIdleClientDoesNothing)
{
    qv::test::LogCapture capture;
    client->release();
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(capture.records().isEmpty());
}

TEST_F(SocketPowerHelperClientTest, aReplyOutsideTheProtocolIsALostConnection)
{
    QCborMap noMechanism;
    noMechanism.insert(QStringLiteral("status"), QCborMap{{QStringLiteral("engaged"), true}});
    struct Case {
        const char* name;
        std::function<void(ScriptedDaemon&, qint64 holdId)> answer;
        QString channelLine;
    };
    const std::vector<Case> cases{
        {"a status without a mechanism", [&](ScriptedDaemon& d, qint64 id) { d.reply(id, noMechanism); },
         QStringLiteral("canal: conexão encerrada: resposta 2 fora do esquema")},
        {"a serial of no call", [](ScriptedDaemon& d, qint64) { d.reply(99, PHI::statusArguments(onAC)); },
         QStringLiteral("canal: conexão encerrada: resposta 99 sem chamada")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::LogCapture capture;
        events.clear();
        client->hold(KeepAwakeRequest(false, 20, 60));
        const auto version = daemon().next();
        const auto hold = daemon().next();
        ASSERT_TRUE(version && hold);
        c.answer(daemon(), hold->id);
        ASSERT_TRUE(waitForEvents(1));
        QCoreApplication::processEvents();
        EXPECT_EQ(kinds(), std::vector<EventKind>{EventKind::unreachable});
        EXPECT_EQ(scheduler->onceDelays().back(), 1s);
        EXPECT_TRUE(capture.messages().contains(c.channelLine)) << capture.messages().join(u'\n').toStdString();
        scheduler->advance(1s);
        daemon().answerOpening();
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.back().kind == EventKind::status; }, 10000));
        client->release();
    }
}

TEST(ReconnectBackoffTest, delaysGrowToThirtySeconds)
{
    ReconnectBackoff b;
    std::vector<std::chrono::milliseconds> delays;
    for (int i = 0; i < 8; ++i)
        delays.push_back(b.next());
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{1s, 2s, 5s, 10s, 20s, 30s, 30s, 30s}));
    EXPECT_EQ(b.attempt, 8);
    EXPECT_EQ(renewalInterval(KeepAwakeRequest(false, 20, 60)), 20s);
    EXPECT_EQ(renewalInterval(KeepAwakeRequest(false, 20, 10)), 10s);
    EXPECT_EQ(renewalInterval(KeepAwakeRequest(false, 20, 1000)), 40s);
}

}  // namespace
}  // namespace qv::energy
