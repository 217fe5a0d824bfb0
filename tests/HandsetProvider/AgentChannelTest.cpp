#include <thread>

#include "ChannelFixture.h"
#include "Common/LogCapture.h"
#include "HandsetProvider/FileProviderErrors.h"
#include "HandsetProvider/NoAgent.h"

namespace qv::handsetprovider::test {
namespace {

/// One request that asks the agent for the anchor and records how it ended.
struct AnchorRequest {
    std::mutex mutex;
    std::optional<QString> anchor;
    std::optional<qv::SuiteError> failure;
    int bodies = 0;
    Counter ended;

    void start(AgentClient& client)
    {
        client.withAgent(
            [this](const qv::SuiteError& error) {
                {
                    const std::lock_guard lock(mutex);
                    failure = error;
                }
                ended.add();
            },
            [this](const std::shared_ptr<AgentProxy>& agent) {
                {
                    const std::lock_guard lock(mutex);
                    ++bodies;
                }
                agent->calls().syncAnchor(
                    QStringLiteral("S1"),
                    [this](QString text) {
                        {
                            const std::lock_guard lock(mutex);
                            anchor = text;
                        }
                        ended.add();
                    },
                    agent->onError());
            });
    }
};

qv::SuiteError noAgentIn(const QString& language)
{
    return NoAgent::error(QStringList{language});
}

QStringList channelLines(const qv::test::LogCapture& capture)
{
    return capture.messages(QStringLiteral("app.quorvelle.phones.extension"));
}

using AgentChannelTest = ChannelFixture;

TEST_F(AgentChannelTest, RequestsWaitingBeforeTheAgentRunAtItsFirstMessageAndTheirTimersDoNothing)
{
    qv::test::LogCapture capture;
    AnchorRequest requests[3];
    for (auto& request : requests)
        request.start(*channel);
    ASSERT_TRUE(sleeper->waitForPending(3));
    EXPECT_EQ(requests[0].ended.count(), 0);

    AgentLink agent(socketPath(), std::make_shared<TestAgent>());
    ASSERT_TRUE(agent.notice(QStringLiteral("S1")));
    for (auto& request : requests) {
        ASSERT_TRUE(request.ended.waitFor(1));
        EXPECT_EQ(request.anchor, QStringLiteral("run-1"));
    }
    // The time-outs still run; they find their requests delivered.
    EXPECT_EQ(sleeper->fireAll(), 3);
    QThreadPool::globalInstance()->waitForDone();
    for (auto& request : requests) {
        EXPECT_EQ(request.failure, std::nullopt);
        EXPECT_EQ(request.bodies, 1);
    }
    EXPECT_EQ(channelLines(capture).filter(QStringLiteral("agente conectado")),
              QStringList{QStringLiteral("agente conectado; 3 pedido(s) pendente(s)")});
}

TEST_F(AgentChannelTest, ASecondMessageOnTheLinkPromotesNothingAndEachNoticeRunsItsDomainsHandler)
{
    qv::test::LogCapture capture;
    Counter s1;
    Counter s2;
    channel->setCatalogHandler(QStringLiteral("S1"), [&] { s1.add(); });
    channel->setCatalogHandler(QStringLiteral("S2"), [&] { s2.add(); });
    AgentLink agent(socketPath(), std::make_shared<TestAgent>());
    ASSERT_TRUE(agent.notice(QStringLiteral("S1")));
    ASSERT_TRUE(agent.notice(QStringLiteral("S1")));
    ASSERT_TRUE(agent.notice(QStringLiteral("S2")));
    ASSERT_TRUE(s2.waitFor(1));
    channel->removeCatalogHandler(QStringLiteral("S2"));
    ASSERT_TRUE(agent.notice(QStringLiteral("S2")));
    ASSERT_TRUE(agent.notice(QStringLiteral("S1")));
    ASSERT_TRUE(s1.waitFor(3));
    EXPECT_EQ(s2.count(), 1);
    EXPECT_EQ(channelLines(capture).filter(QStringLiteral("agente conectado")).size(), 1);
}

TEST_F(AgentChannelTest, ASecondConnectionReplacesTheFirstFailingWhatWasInFlightOnIt)
{
    qv::test::LogCapture capture;
    auto first = std::make_shared<TestAgent>();
    first->holdAnchors = true;
    AgentLink a(socketPath(), first);
    ASSERT_TRUE(a.notice(QStringLiteral("S1")));
    AnchorRequest inFlight;
    inFlight.start(*channel);
    for (int i = 0; i < 2000; ++i) {
        {
            const std::lock_guard lock(first->mutex);
            if (!first->heldAnchors.empty())
                break;
        }
        std::this_thread::sleep_for(5ms);
    }

    auto second = std::make_shared<TestAgent>();
    second->anchor = QStringLiteral("run-2");
    AgentLink b(socketPath(), second);
    ASSERT_TRUE(b.notice(QStringLiteral("S1")));
    ASSERT_TRUE(inFlight.ended.waitFor(1));
    EXPECT_EQ(inFlight.failure, noAgentIn(QStringLiteral("en-US")));
    EXPECT_EQ(inFlight.anchor, std::nullopt);

    AnchorRequest later;
    later.start(*channel);
    ASSERT_TRUE(later.ended.waitFor(1));
    EXPECT_EQ(later.anchor, QStringLiteral("run-2"));
}

TEST_F(AgentChannelTest, AfterTheLinkEndsRequestsWaitAgainAndFailAtTheirTimeOut)
{
    qv::test::LogCapture capture;
    {
        AgentLink agent(socketPath(), std::make_shared<TestAgent>());
        ASSERT_TRUE(agent.notice(QStringLiteral("S1")));
        AnchorRequest first;
        first.start(*channel);
        ASSERT_TRUE(first.ended.waitFor(1));
        EXPECT_EQ(first.anchor, QStringLiteral("run-1"));
    }
    // Time-outs of requests the first message delivered do nothing.
    sleeper->fireAll();
    // The channel sees the end on its own thread: until then a request goes out on the dead link and fails; after
    // it, requests wait on a timer again.
    std::vector<std::unique_ptr<AnchorRequest>> probes;
    AnchorRequest* waiting = nullptr;
    for (int i = 0; i < 2000 && !waiting; ++i) {
        auto probe = std::make_unique<AnchorRequest>();
        probe->start(*channel);
        if (sleeper->pending() > 0) {
            waiting = probe.get();
        } else {
            ASSERT_TRUE(probe->ended.waitFor(1));
            EXPECT_EQ(probe->failure, noAgentIn(QStringLiteral("en-US")));
        }
        probes.push_back(std::move(probe));
    }
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->ended.count(), 0);
    sleeper->fireAll();
    ASSERT_TRUE(waiting->ended.waitFor(1));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(waiting->failure, noAgentIn(QStringLiteral("en-US")));
    EXPECT_EQ(waiting->bodies, 0);
    EXPECT_TRUE(channelLines(capture).contains(QStringLiteral("agente não conectou no prazo; serverUnreachable")));
}

TEST_F(AgentChannelTest, ATimeOutAndAPromotionRacingForOneWaiterLetExactlyOneWin)
{
    qv::test::LogCapture capture;
    int bodies = 0;
    int failures = 0;
    for (int run = 0; run < 40; ++run) {
        channel.reset();
        const QString path = dir.filePath(QStringLiteral("race%1/agent.sock").arg(run));
        channel = makeChannel(false, path);
        ASSERT_TRUE(channel);
        AgentLink agent(path, std::make_shared<TestAgent>());
        std::atomic<int> bodyRuns = 0;
        std::atomic<int> failureRuns = 0;
        channel->withAgent([&](const qv::SuiteError&) { ++failureRuns; },
                           [&](const std::shared_ptr<AgentProxy>&) { ++bodyRuns; });
        ASSERT_TRUE(sleeper->waitForPending(1));
        std::thread timer([&] { sleeper->fireAll(); });
        ASSERT_TRUE(agent.notice(QStringLiteral("S1")));
        timer.join();
        for (int i = 0; i < 4000 && bodyRuns + failureRuns == 0; ++i)
            std::this_thread::sleep_for(1ms);
        // Give the agent's notice time to land even when the timer won, so that a loser that also ran is seen.
        AnchorRequest after;
        after.start(*channel);
        ASSERT_TRUE(after.ended.waitFor(1));
        QThreadPool::globalInstance()->waitForDone();
        ASSERT_EQ(bodyRuns + failureRuns, 1) << "run " << run;
        bodies += bodyRuns;
        failures += failureRuns;
    }
    EXPECT_EQ(bodies + failures, 40);
}

TEST_F(AgentChannelTest, TheStartNoticeIsPostedOnlyWhenAskedFor)
{
    qv::test::LogCapture capture;
    EXPECT_TRUE(notices->posted().isEmpty());
    channel.reset();
    channel = makeChannel(true, dir.filePath(QStringLiteral("announced/agent.sock")));
    ASSERT_TRUE(channel);
    const auto posted = notices->posted();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].first, phonesxpc::PhonesXPCInterface::extensionUpNotificationText());
    EXPECT_EQ(posted[0].second, QString());
    EXPECT_TRUE(channelLines(capture).contains(QStringLiteral("canal criado; aviso ao agente postado (status 0)")));
}

TEST(NoAgentTest, TheMessageFollowsTheFirstPreferredLanguage)
{
    const QString pt = QStringLiteral("O dispositivo foi desconectado.");
    const QString en = QStringLiteral("The device was disconnected.");
    const struct {
        QStringList languages;
        QString message;
    } cases[] = {
        {{QStringLiteral("pt-BR")}, pt},       {{QStringLiteral("PT-pt")}, pt},
        {{QStringLiteral("pt")}, pt},          {{QStringLiteral("en-US"), QStringLiteral("pt-BR")}, en},
        {{QStringLiteral("fr")}, en},          {{}, en},
        {{QStringLiteral("")}, en},
    };
    for (const auto& c : cases) {
        const qv::SuiteError error = NoAgent::error(c.languages);
        EXPECT_EQ(error.message, c.message) << c.languages.join(u',').toStdString();
        EXPECT_EQ(error.domain, QStringLiteral("NSFileProviderErrorDomain"));
        EXPECT_EQ(error.code, -1004);
    }
}

TEST_F(AgentChannelTest, TheNoAgentErrorIsMadeInTheLanguagesPreferredWhenItIsMade)
{
    qv::test::LogCapture capture;
    AnchorRequest request;
    request.start(*channel);
    ASSERT_TRUE(sleeper->waitForPending(1));
    {
        const std::lock_guard lock(languagesMutex);
        languages = QStringList{QStringLiteral("pt-PT")};
    }
    sleeper->fireAll();
    ASSERT_TRUE(request.ended.waitFor(1));
    EXPECT_EQ(request.failure->message, QStringLiteral("O dispositivo foi desconectado."));
}

}  // namespace
}  // namespace qv::handsetprovider::test
