#include "Common/LogCapture.h"
#include "EnumeratorFixture.h"
#include "HandsetProvider/NoAgent.h"
#include "HandsetProvider/Once.h"
#include "PhonesXPC/PhoneErrorCode.h"

namespace qv::handsetprovider::test {
namespace {

const QString kRoot = QStringLiteral("NSFileProviderRootContainerItemIdentifier");
const QString kWorkingSet = QStringLiteral("NSFileProviderWorkingSetContainerItemIdentifier");
/// Finished, with no further page.
const std::optional<std::optional<QByteArray>> kLastPage{std::in_place};

std::vector<PhoneItemDTO> manyRecords(int count)
{
    std::vector<PhoneItemDTO> records;
    for (int i = 0; i < count; ++i)
        records.emplace_back(QStringLiteral("o%1").arg(i), kRoot, QStringLiteral("f%1").arg(i), false, i,
                             std::nullopt, std::nullopt, 3);
    return records;
}

class PhoneEnumeratorTest : public ChannelFixture {
protected:
    std::shared_ptr<TestAgent> agent = std::make_shared<TestAgent>();
    std::optional<AgentLink> link;
    std::shared_ptr<SyncAnchors> anchors = std::make_shared<SyncAnchors>();

    void connectAgent()
    {
        link.emplace(socketPath(), agent);
        ASSERT_TRUE(link->notice(QStringLiteral("S1")));
    }
    std::shared_ptr<PhoneEnumerator> enumerator(const QString& container)
    {
        return std::make_shared<PhoneEnumerator>(container, QStringLiteral("S1"), channel, anchors);
    }
    QStringList lines(const qv::test::LogCapture& capture)
    {
        return capture.messages(QStringLiteral("app.quorvelle.phones.extension"));
    }
};

TEST_F(PhoneEnumeratorTest, TheWorkingSetComesInPagesOfAThousandCutFromOneListing)
{
    qv::test::LogCapture capture;
    agent->all = manyRecords(2500);
    connectAgent();
    auto workingSet = enumerator(kWorkingSet);
    const struct {
        QByteArray page;
        int first;
        int count;
        std::optional<QByteArray> next;
    } pages[] = {
        {QByteArray(32, '\0'), 0, 1000, QByteArrayLiteral("p1000")},
        {QByteArrayLiteral("p1000"), 1000, 1000, QByteArrayLiteral("p2000")},
        {QByteArrayLiteral("p2000"), 2000, 500, std::nullopt},
        {QByteArrayLiteral("p2600"), 0, 0, std::nullopt},
    };
    for (const auto& page : pages) {
        const auto observer = runPage(*workingSet, page.page);
        const QStringList ids = observer->identifiers();
        ASSERT_EQ(ids.size(), page.count) << page.page.toStdString();
        if (page.count > 0) {
            EXPECT_EQ(ids.first(), QStringLiteral("o%1").arg(page.first));
            EXPECT_EQ(ids.last(), QStringLiteral("o%1").arg(page.first + page.count - 1));
        }
        EXPECT_EQ(observer->deliveries.size(), 1u);
        ASSERT_TRUE(observer->nextPage);
        EXPECT_EQ(*observer->nextPage, page.next);
    }
    EXPECT_EQ(agent->listAllCalls.count(), 1);
    EXPECT_EQ(lines(capture).filter(QStringLiteral("conjunto de trabalho")),
              QStringList{QStringLiteral("conjunto de trabalho: 2500 item(ns)")});

    // Tokens that are not ours start again from the agent.
    for (const QByteArray& token : {QByteArrayLiteral("q5"), QByteArrayLiteral("p-5"), QByteArrayLiteral("p"),
                                    QByteArrayLiteral("p99999999999999999999999"), QByteArray("\xff\xfe", 2)}) {
        const auto observer = runPage(*workingSet, token);
        EXPECT_EQ(observer->identifiers().size(), 1000) << token.toStdString();
    }
    EXPECT_EQ(agent->listAllCalls.count(), 6);

    // Invalidated, a later page lists again.
    workingSet->invalidate();
    EXPECT_EQ(runPage(*workingSet, QByteArrayLiteral("p1000"))->identifiers().size(), 1000);
    EXPECT_EQ(agent->listAllCalls.count(), 7);
}

TEST_F(PhoneEnumeratorTest, AThousandIsOnePageAndNothingIsAnEmptyPageCountedAsZero)
{
    qv::test::LogCapture capture;
    connectAgent();
    for (const int count : {1000, 0}) {
        {
            const std::lock_guard lock(agent->mutex);
            agent->all = manyRecords(count);
        }
        const auto observer = runPage(*enumerator(kWorkingSet), QByteArray());
        EXPECT_EQ(observer->identifiers().size(), count);
        ASSERT_EQ(observer->deliveries.size(), 1u);
        EXPECT_EQ(observer->nextPage, kLastPage);
    }
    EXPECT_TRUE(lines(capture).contains(QStringLiteral("conjunto de trabalho: 0 item(ns)")));
}

TEST(PhoneEnumeratorOffsetTest, PageTokens)
{
    const struct {
        QByteArray page;
        qsizetype offset;
    } cases[] = {
        {"p0", 0}, {"p1000", 1000}, {"p12", 12}, {"p", 0}, {"p-1", 0}, {"x10", 0}, {"", 0}, {"p1x", 0},
        {"p99999999999999999999", 0}, {QByteArray(32, '\0'), 0}, {QByteArray("p1\xff", 3), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneEnumerator::offset(c.page), c.offset) << c.page.toHex().toStdString();
    EXPECT_EQ(PhoneEnumerator::pageToken(2000), QByteArrayLiteral("p2000"));
}

TEST_F(PhoneEnumeratorTest, AnchorsEqualDifferentAndWithoutAgent)
{
    qv::test::LogCapture capture;
    auto root = enumerator(kRoot);
    // Nothing fetched yet and no agent: "sem-agente", and changes fail with the no-agent error.
    std::promise<QByteArray> early;
    root->currentSyncAnchor([&](QByteArray value) { early.set_value(value); });
    ASSERT_TRUE(sleeper->waitForPending(1));
    auto changes = std::make_shared<RecordingObserver>();
    root->enumerateChanges(changes, QByteArrayLiteral("run-1"));
    ASSERT_TRUE(sleeper->waitForPending(2));
    sleeper->fireAll();
    EXPECT_EQ(early.get_future().get(), QByteArrayLiteral("sem-agente"));
    ASSERT_TRUE(changes->done.waitFor(1));
    EXPECT_EQ(changes->error, (ProviderError{NoAgent::error(QStringList{QStringLiteral("en-US")}), std::nullopt}));

    connectAgent();
    EXPECT_EQ(currentAnchor(*root), QByteArrayLiteral("run-1"));
    const auto same = runChanges(*root, QByteArrayLiteral("run-1"));
    EXPECT_EQ(same->changesUpTo, QByteArrayLiteral("run-1"));
    EXPECT_EQ(same->error, std::nullopt);
    for (const QByteArray& old : {QByteArrayLiteral("run-0"), QByteArrayLiteral("sem-agente"), QByteArray()}) {
        const auto expired = runChanges(*root, old);
        ASSERT_TRUE(expired->error);
        EXPECT_EQ(expired->error->error.code, -1002);
        EXPECT_EQ(expired->error->error.domain, QStringLiteral("NSFileProviderErrorDomain"));
        EXPECT_EQ(expired->changesUpTo, std::nullopt);
    }
    EXPECT_EQ(lines(capture).filter(QStringLiteral("âncora velha")).size(), 3);

    // The agent gone, the last anchor fetched stands, whether the request met the dead link or waited.
    sleeper->fireAll();
    link.reset();
    for (int i = 0; i < 2000 && sleeper->pending() == 0; ++i) {
        auto probe = std::make_shared<std::promise<QByteArray>>();
        root->currentSyncAnchor([probe](QByteArray value) { probe->set_value(value); });
        if (sleeper->pending() == 0)
            EXPECT_EQ(probe->get_future().get(), QByteArrayLiteral("run-1"));
    }
    auto late = std::make_shared<std::promise<QByteArray>>();
    root->currentSyncAnchor([late](QByteArray value) { late->set_value(value); });
    ASSERT_TRUE(sleeper->waitForPending(1));
    sleeper->fireAll();
    EXPECT_EQ(late->get_future().get(), QByteArrayLiteral("run-1"));
}

TEST_F(PhoneEnumeratorTest, AFailedRootListingIsAnEmptyRootAndAFailedFolderListingTheTranslatedError)
{
    qv::test::LogCapture capture;
    {
        const std::lock_guard lock(agent->mutex);
        agent->listError = qv::SuiteError{phonesxpc::phoneErrorCodeDomain(), 7, QStringLiteral("sumiu")};
    }
    connectAgent();
    const auto root = runPage(*enumerator(kRoot), QByteArray());
    EXPECT_EQ(root->error, std::nullopt);
    EXPECT_EQ(root->identifiers(), QStringList());
    EXPECT_EQ(root->nextPage, kLastPage);

    const auto folder = runPage(*enumerator(QStringLiteral("o5")), QByteArray());
    ASSERT_TRUE(folder->error);
    EXPECT_EQ(folder->error->error.code, -1005);
    EXPECT_EQ(folder->error->error.message, QStringLiteral("sumiu"));
    EXPECT_EQ(folder->error->nonExistentItem, QStringLiteral("o5"));
    EXPECT_TRUE(folder->deliveries.empty());

    // Without an agent the folder fails with the translated no-agent error; the root is empty.
    channel.reset();
    channel = makeChannel(false, dir.filePath(QStringLiteral("alone/agent.sock")));
    auto lonely = std::make_shared<RecordingObserver>();
    enumerator(QStringLiteral("o5"))->enumerateItems(lonely, QByteArray());
    auto lonelyRoot = std::make_shared<RecordingObserver>();
    enumerator(kRoot)->enumerateItems(lonelyRoot, QByteArray());
    ASSERT_TRUE(sleeper->waitForPending(2));
    sleeper->fireAll();
    ASSERT_TRUE(lonely->done.waitFor(1));
    ASSERT_TRUE(lonelyRoot->done.waitFor(1));
    EXPECT_EQ(lonely->error->error.code, -1004);
    EXPECT_EQ(lonelyRoot->error, std::nullopt);
}

TEST_F(PhoneEnumeratorTest, FolderListingsGiveOneItemPerRecordInOrder)
{
    {
        const std::lock_guard lock(agent->mutex);
        agent->all = {PhoneItemDTO(QStringLiteral("o1"), kRoot, QStringLiteral("Interno"), true, std::nullopt,
                                   std::nullopt, std::nullopt, 127),
                      PhoneItemDTO(QStringLiteral("o3"), QStringLiteral("o1"), QStringLiteral("b.jpg"), false, 5,
                                   std::nullopt, std::nullopt, 127),
                      PhoneItemDTO(QStringLiteral("o2"), QStringLiteral("o1"), QStringLiteral("a.txt"), false, 5,
                                   std::nullopt, std::nullopt, 127)};
    }
    connectAgent();
    const auto folder = runPage(*enumerator(QStringLiteral("o1")), QByteArrayLiteral("p5"));
    EXPECT_EQ(folder->identifiers(), (QStringList{QStringLiteral("o3"), QStringLiteral("o2")}));
    EXPECT_EQ(folder->deliveries.size(), 1u);
    EXPECT_EQ(folder->finishes, 1);
}

TEST(OnceTest, OnlyTheFirstAnswerReachesTheHandler)
{
    std::vector<int> seen;
    Once<int> once([&](int value) { seen.push_back(value); });
    once(1);
    once(2);
    EXPECT_EQ(seen, std::vector<int>{1});

    std::atomic<int> calls = 0;
    Once<> racing([&] { ++calls; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { racing(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(calls, 1);
}

TEST_F(PhoneEnumeratorTest, ALateReplyAfterTheChannelsFailureIsDropped)
{
    qv::test::LogCapture capture;
    agent->holdAnchors = true;
    connectAgent();
    auto root = enumerator(kRoot);
    auto changes = std::make_shared<RecordingObserver>();
    root->enumerateChanges(changes, QByteArrayLiteral("run-1"));
    for (int i = 0; i < 4000; ++i) {
        {
            const std::lock_guard lock(agent->mutex);
            if (!agent->heldAnchors.empty())
                break;
        }
        std::this_thread::sleep_for(1ms);
    }
    // A second agent takes over: the first reply fails with the no-agent error, then its late answer comes.
    auto second = std::make_shared<TestAgent>();
    AgentLink other(socketPath(), second);
    ASSERT_TRUE(other.notice(QStringLiteral("S1")));
    ASSERT_TRUE(changes->done.waitFor(1));
    {
        const std::lock_guard lock(agent->mutex);
        for (auto& reply : agent->heldAnchors)
            reply(QStringLiteral("run-1"));
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(changes->finishes, 1);
    EXPECT_EQ(changes->error->error.code, -1004);
}

}  // namespace
}  // namespace qv::handsetprovider::test
