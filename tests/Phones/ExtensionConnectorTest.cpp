#include <gtest/gtest.h>

#include <sys/socket.h>

#include <mutex>

#include <QCoreApplication>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "Phones/ExtensionConnector.h"
#include "Phones/PhonesService.h"
#include "Phones/RecordingServiceOpener.h"
#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"

namespace qv::phones {
namespace {

using namespace std::chrono_literals;

struct Peer {
    std::shared_ptr<RecordingProcessEnd> end = std::make_shared<RecordingProcessEnd>();
    std::unique_ptr<platform::XpcConnection> connection;
};

/// Records every open; the test completes each one, with a connection over a socket pair or with a failure.
class RecordingOpener final : public ExtensionServiceOpening {
public:
    struct Open {
        QString serial;
        QString displayName;
        Completion completion;
    };
    std::vector<Open> opens;

    void open(const QString& serial, const QString& displayName, Completion completion) override
    {
        opens.push_back({serial, displayName, std::move(completion)});
    }

    /// Completes open `index` with a connection; the other end is served by a recording extension end.
    std::shared_ptr<Peer> succeed(size_t index)
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        auto agent = platform::XpcConnection::adopt(fds[0], phonesxpc::PhonesXPCInterface::agentLimits());
        auto extension = platform::XpcConnection::adopt(fds[1], phonesxpc::PhonesXPCInterface::limits());
        auto peer = std::make_shared<Peer>();
        peer->connection = std::make_unique<platform::XpcConnection>(std::move(*extension));
        peer->connection->setExportedObject(phonesxpc::exportHandsetProvider(peer->end));
        peer->connection->resume();
        opens.at(index).completion(std::make_shared<XPCConnectionBox>(std::move(*agent)), std::nullopt);
        return peer;
    }
    void fail(size_t index)
    {
        opens.at(index).completion(nullptr, SuiteError{QStringLiteral("NSFileProviderErrorDomain"), -1004, QString()});
    }
};

class ExtensionConnectorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualSchedule timers;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<PhonesService> service = std::make_shared<PhonesService>(
        IdentityStore(dir.filePath(QStringLiteral("ids"))), dir.filePath(QStringLiteral("transfer")),
        ThumbnailRendering::none());
    std::vector<std::pair<QString, QString>> signals;
    std::unique_ptr<ExtensionConnector> connector;
    qv::test::LogCapture capture;

    void SetUp() override { make(nullptr); }

    void make(std::shared_ptr<ExtensionLaunchObserving> observer)
    {
        connector = std::make_unique<ExtensionConnector>(
            service, opener, timers.schedule(),
            [this](const QString& serial, const QString& name) { signals.emplace_back(serial, name); },
            std::move(observer));
    }

    /// How many changes the phones service counted for the serial.
    int serviceChanges(const QString& serial) const { return service->anchor(serial).section(u'-', 1).toInt(); }

    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(ExtensionConnectorTest, ASuccessfulOpenServesTheServiceAndSendsTheCatalogueNoticeFirst)
{
    connector->connect(QStringLiteral("S1"), QStringLiteral("Telefone ç"));
    ASSERT_EQ(opener->opens.size(), 1u);
    EXPECT_EQ(opener->opens[0].displayName, QStringLiteral("Telefone ç"));
    EXPECT_FALSE(connector->isConnected(QStringLiteral("S1")));
    EXPECT_TRUE(connector->connectedSerials().isEmpty());
    const auto peer = opener->succeed(0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !peer->end->received().isEmpty(); }, 20s));
    EXPECT_EQ(peer->end->received(), QStringList{QStringLiteral("S1")});
    EXPECT_EQ(connector->connectedSerials(), QStringList{QStringLiteral("S1")});
    EXPECT_TRUE(timers.requested().empty());
}

TEST_F(ExtensionConnectorTest, ChangesOfABurstMakeOnePushHalfASecondAfterTheFirst)
{
    EXPECT_EQ(serviceChanges(QStringLiteral("S1")), 0);
    connector->catalogChanged(QStringLiteral("S1"));
    EXPECT_TRUE(timers.requested().empty()) << "no entry, nothing scheduled";

    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    const auto peer = opener->succeed(0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return peer->end->received().size() == 1; }, 20s));
    connector->catalogChanged(QStringLiteral("S1"));
    timers.advance(200ms);
    connector->catalogChanged(QStringLiteral("S1"));
    timers.advance(200ms);
    connector->catalogChanged(QStringLiteral("S1"));
    EXPECT_EQ(timers.requested(), (std::vector<std::chrono::nanoseconds>{500ms}));
    timers.advance(99ms);
    EXPECT_EQ(serviceChanges(QStringLiteral("S1")), 0);
    timers.advance(1ms);
    EXPECT_EQ(serviceChanges(QStringLiteral("S1")), 1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return peer->end->received().size() == 2; }, 20s));

    // A change after the flush starts a new delay of its own.
    connector->catalogChanged(QStringLiteral("S1"));
    EXPECT_EQ(timers.pending(), (std::vector<std::chrono::nanoseconds>{timers.now() + 500ms}));
    timers.advance(500ms);
    EXPECT_EQ(serviceChanges(QStringLiteral("S1")), 2);
    EXPECT_TRUE(signals.empty());
}

TEST_F(ExtensionConnectorTest, ADisconnectDuringTheDelayCancelsThePush)
{
    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    const auto peer = opener->succeed(0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return peer->end->received().size() == 1; }, 20s));
    connector->catalogChanged(QStringLiteral("S1"));
    connector->disconnect(QStringLiteral("S1"));
    timers.advance(1s);
    EXPECT_EQ(serviceChanges(QStringLiteral("S1")), 0);
    EXPECT_TRUE(signals.empty());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !peer->connection->isValid(); }, 20s));
    EXPECT_EQ(peer->end->received(), QStringList{QStringLiteral("S1")});
}

TEST_F(ExtensionConnectorTest, AFlushWithoutALinkCallsTheServiceThenSignalsAndOpensAtOnce)
{
    // Idle: connected once, then the link dropped.
    connector->connect(QStringLiteral("S1"), QStringLiteral("Telefone ç"));
    auto peer = opener->succeed(0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    peer->connection->invalidate();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !connector->isConnected(QStringLiteral("S1")); }, 20s));
    EXPECT_TRUE(timers.requested().empty()) << "a dropped link is not retried on a timer";
    connector->catalogChanged(QStringLiteral("S1"));
    timers.advance(500ms);
    EXPECT_EQ(serviceChanges(QStringLiteral("S1")), 1);
    EXPECT_EQ(signals,
              (std::vector<std::pair<QString, QString>>{{QStringLiteral("S1"), QStringLiteral("Telefone ç")}}));
    ASSERT_EQ(opener->opens.size(), 2u);
    // The counter started again: a failure now waits the first delay.
    opener->fail(1);
    settle();
    EXPECT_EQ(timers.requested().back(), 1s);

    // Waiting for that retry: the flush opens at once too.
    connector->catalogChanged(QStringLiteral("S1"));
    timers.advance(500ms);
    ASSERT_EQ(opener->opens.size(), 3u);
    // Opening: the flush only calls the service and signals; the retry then finds the open in flight.
    connector->catalogChanged(QStringLiteral("S1"));
    timers.advance(500ms);
    EXPECT_EQ(serviceChanges(QStringLiteral("S1")), 3);
    EXPECT_EQ(signals.size(), 3u);
    EXPECT_EQ(opener->opens.size(), 3u);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.phones"))
                  .filter(QStringLiteral("catálogo mudou sem conexão; o agente sinaliza e conecta"))
                  .size(),
              3);
}

// Anyone on the session bus may post the program's start notice: thousands of them make one line per window, the
// next telling how many were held back.
TEST_F(ExtensionConnectorTest, RepeatedStartNoticesLogOneLinePerWindow)
{
    ManualSteadyClock clock;
    connector = std::make_unique<ExtensionConnector>(service, opener, timers.schedule(), nullptr, nullptr, nullptr,
                                                     clock.function());
    for (int i = 0; i < 4000; ++i)
        connector->extensionDidLaunch();
    clock.advance(LogThrottle::window);
    connector->extensionDidLaunch();
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.phones")),
              (QStringList{QStringLiteral("aviso da extensão dos celulares recebido"),
                           QStringLiteral("aviso da extensão dos celulares recebido (+3999 iguais nos últimos 5 s)")}));
}

TEST_F(ExtensionConnectorTest, FailedOpensWaitOneTwoFiveFifteenThenThirtySeconds)
{
    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    const std::vector<std::chrono::nanoseconds> expected{1s, 2s, 5s, 15s, 30s, 30s, 30s};
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(opener->opens.size(), i + 1);
        opener->fail(i);
        settle();
        ASSERT_EQ(timers.requested().size(), i + 1);
        EXPECT_EQ(timers.requested()[i], expected[i]) << "failure " << i + 1;
        timers.advance(expected[i] - 1ms);
        EXPECT_EQ(opener->opens.size(), i + 1);
        timers.advance(1ms);
    }
    // A success resets the counter.
    const auto peer = opener->succeed(expected.size());
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    peer->connection->invalidate();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !connector->isConnected(QStringLiteral("S1")); }, 20s));
    connector->extensionDidLaunch();
    opener->fail(expected.size() + 1);
    settle();
    EXPECT_EQ(timers.requested().back(), 1s);
}

TEST_F(ExtensionConnectorTest, AStartWhileARetryWaitsOpensAtOnceAndTheRetryThenOpensNothing)
{
    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    opener->fail(0);
    settle();
    ASSERT_EQ(timers.requested().size(), 1u);
    timers.advance(1s);
    ASSERT_EQ(opener->opens.size(), 2u);
    opener->fail(1);
    settle();
    EXPECT_EQ(timers.requested().back(), 2s);

    connector->extensionDidLaunch();
    ASSERT_EQ(opener->opens.size(), 3u);
    // Its failure schedules no second retry while one waits.
    opener->fail(2);
    settle();
    EXPECT_EQ(timers.requested().size(), 2u);
    timers.advance(2s);
    ASSERT_EQ(opener->opens.size(), 4u);
    const auto peer = opener->succeed(3);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));

    // Another start while connected leaves the link alone.
    connector->extensionDidLaunch();
    EXPECT_EQ(opener->opens.size(), 4u);
}

TEST_F(ExtensionConnectorTest, AnAnnouncementAfterARetryWasScheduledResetsTheCounterAndTheRetryIsHarmless)
{
    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    opener->fail(0);
    settle();
    timers.advance(1s);
    opener->fail(1);
    settle();
    ASSERT_EQ(timers.requested().back(), 2s);
    connector->extensionDidLaunch();
    ASSERT_EQ(opener->opens.size(), 3u);
    const auto peer = opener->succeed(2);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    timers.advance(2s);
    EXPECT_EQ(opener->opens.size(), 3u);
    EXPECT_TRUE(connector->isConnected(QStringLiteral("S1")));
}

TEST_F(ExtensionConnectorTest, ConnectingAgainReplacesTheEntryAndStaleEndsAndCompletionsCloseTheirConnection)
{
    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    const auto first = opener->succeed(0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));

    connector->connect(QStringLiteral("S1"), QStringLiteral("Dois"));
    EXPECT_FALSE(connector->isConnected(QStringLiteral("S1")));
    ASSERT_TRUE(qv::test::waitUntil([&] { return !first->connection->isValid(); }, 20s));
    ASSERT_EQ(opener->opens.size(), 2u);
    EXPECT_EQ(opener->opens[1].displayName, QStringLiteral("Dois"));

    // Replaced while still opening: the late completion of that open closes what it brings.
    connector->connect(QStringLiteral("S1"), QStringLiteral("Três"));
    ASSERT_EQ(opener->opens.size(), 3u);
    const auto late = opener->succeed(1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !late->connection->isValid(); }, 20s));
    EXPECT_TRUE(late->end->received().isEmpty());
    EXPECT_FALSE(connector->isConnected(QStringLiteral("S1")));

    const auto current = opener->succeed(2);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    // A completion for a serial that has no entry closes its connection too.
    connector->connect(QStringLiteral("S2"), QStringLiteral("Outro"));
    connector->disconnect(QStringLiteral("S2"));
    const auto orphan = opener->succeed(3);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !orphan->connection->isValid(); }, 20s));
    EXPECT_EQ(connector->connectedSerials(), QStringList{QStringLiteral("S1")});
    EXPECT_TRUE(current->connection->isValid());
}

TEST_F(ExtensionConnectorTest, ConnectedSerialsListsOnlyLinksThatStand)
{
    connector->connect(QStringLiteral("A"), QStringLiteral("a"));
    connector->connect(QStringLiteral("B"), QStringLiteral("b"));
    connector->connect(QStringLiteral("C"), QStringLiteral("c"));
    const auto a = opener->succeed(0);
    opener->fail(1);  // B waits for a retry; C is still opening
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("A")); }, 20s));
    EXPECT_EQ(connector->connectedSerials(), QStringList{QStringLiteral("A")});
    connector->disconnectAll();
    EXPECT_TRUE(connector->connectedSerials().isEmpty());
    ASSERT_TRUE(qv::test::waitUntil([&] { return !a->connection->isValid(); }, 20s));
}

TEST_F(ExtensionConnectorTest, TheLaunchObserverRegistersOnceAndItsNoticeReopensDroppedLinks)
{
    auto center = std::make_shared<LocalNotificationCenter>();
    auto observer =
        std::make_shared<DarwinLaunchObserver>(phonesxpc::PhonesXPCInterface::extensionUpNotificationText(), center);
    int calls = 0;
    observer->start([&] { ++calls; });
    EXPECT_TRUE(observer->isRegistered());
    make(observer);  // a second start: still the first registration only
    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    auto peer = opener->succeed(0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    peer->connection->invalidate();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !connector->isConnected(QStringLiteral("S1")); }, 20s));

    ASSERT_TRUE(center->post(phonesxpc::PhonesXPCInterface::extensionUpNotificationText(), QString()));
    ASSERT_TRUE(qv::test::waitUntil([&] { return calls == 1; }, 20s));
    EXPECT_EQ(opener->opens.size(), 1u) << "the connector's action was never registered";
}

TEST_F(ExtensionConnectorTest, TheConnectorsObserverReopensADroppedLinkAtTheNotice)
{
    auto center = std::make_shared<LocalNotificationCenter>();
    make(std::make_shared<DarwinLaunchObserver>(phonesxpc::PhonesXPCInterface::extensionUpNotificationText(), center));
    connector->connect(QStringLiteral("S1"), QStringLiteral("Um"));
    auto peer = opener->succeed(0);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    peer->connection->invalidate();
    ASSERT_TRUE(qv::test::waitUntil([&] { return !connector->isConnected(QStringLiteral("S1")); }, 20s));
    EXPECT_EQ(opener->opens.size(), 1u);
    ASSERT_TRUE(center->post(phonesxpc::PhonesXPCInterface::extensionUpNotificationText(), QString()));
    ASSERT_TRUE(qv::test::waitUntil([&] { return opener->opens.size() == 2u; }, 20s));
    const auto again = opener->succeed(1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return connector->isConnected(QStringLiteral("S1")); }, 20s));
    EXPECT_TRUE(capture.messages(QStringLiteral("app.quorvelle.phones"))
                    .contains(QStringLiteral(
                        "conexão com a extensão dos celulares caiu; espera o aviso dela para reconectar")));
}

}  // namespace
}  // namespace qv::phones
