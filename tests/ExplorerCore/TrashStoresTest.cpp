// The two trash stores over a preferences double of this test: loading, ordered writes, outside changes, probes.
#include <deque>
#include <map>

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include "ExplorerCore/TrashAccessStore.h"
#include "ExplorerCore/TrashOriginsStore.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Settings/ChangeSubscribers.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

const QString kOrigins = QStringLiteral("explorer.trash.origins");
const QString kAccess = QStringLiteral("explorer.trash.access");

using qv::explorer::test::s;

/// Preferences in memory whose reads and writes the test may hold back, counting the writes of each key.
class HeldPreferences final : public qv::PreferencesProviding {
public:
    ~HeldPreferences() override { m_subscribers->finishAll(); }

    QFuture<std::optional<QByteArray>> data(const QString& key) override
    {
        if (!m_holdReads)
            return QtFuture::makeReadyFuture(stored(key));
        auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
        promise->start();
        m_heldReads.push_back({key, promise});
        return promise->future();
    }
    QFuture<bool> setData(const QByteArray& bytes, const QString& key) override
    {
        ++m_writes[key];
        if (!m_holdWrites) {
            store(key, bytes);
            return QtFuture::makeReadyFuture(true);
        }
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        m_heldWrites.push_back({key, bytes, promise});
        return promise->future();
    }
    qv::Subscription changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished) override
    {
        return m_subscribers->add(context, std::move(onKey), std::move(onFinished));
    }

    /// Another writer's change, announced.
    void store(const QString& key, const std::optional<QByteArray>& bytes)
    {
        if (bytes)
            m_storage.insert_or_assign(key, *bytes);
        else
            m_storage.erase(key);
        m_subscribers->send(key);
    }
    std::optional<QByteArray> stored(const QString& key) const
    {
        const auto it = m_storage.find(key);
        return it == m_storage.end() ? std::nullopt : std::optional(it->second);
    }
    int writes(const QString& key) const
    {
        const auto it = m_writes.find(key);
        return it == m_writes.end() ? 0 : it->second;
    }
    void holdReads(bool hold) { m_holdReads = hold; }
    void holdWrites(bool hold) { m_holdWrites = hold; }
    void releaseReads()
    {
        for (auto& [key, promise] : std::exchange(m_heldReads, {})) {
            promise->addResult(stored(key));
            promise->finish();
        }
    }
    void releaseWrites()
    {
        for (auto& held : std::exchange(m_heldWrites, {})) {
            store(held.key, held.bytes);
            held.promise->addResult(true);
            held.promise->finish();
        }
    }

private:
    struct HeldWrite {
        QString key;
        QByteArray bytes;
        std::shared_ptr<QPromise<bool>> promise;
    };

    std::shared_ptr<qv::ChangeSubscribers> m_subscribers = std::make_shared<qv::ChangeSubscribers>();
    std::map<QString, QByteArray> m_storage;
    std::map<QString, int> m_writes;
    bool m_holdReads = false;
    bool m_holdWrites = false;
    std::vector<std::pair<QString, std::shared_ptr<QPromise<std::optional<QByteArray>>>>> m_heldReads;
    std::vector<HeldWrite> m_heldWrites;
};

template <class T>
bool finishesSoon(const QFuture<T>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 5000);
}

TrashedItem item(const char* original, const char* inTrash)
{
    return TrashedItem{s(original), s(inTrash)};
}

QByteArray record(const QList<TrashedItem>& items)
{
    TrashOrigins origins;
    origins.record(items);
    return qv::RecordCoding::encode(origins).value();
}

QStringList inTrash(const TrashOrigins& origins)
{
    QStringList paths;
    for (const auto& p : origins.pairs())
        paths << p.inTrash;
    return paths;
}

TEST(TrashOriginsStoreTest, WithoutPreferencesTheRecordLivesInMemory)
{
    TrashOriginsStore store(nullptr);
    store.record({item("/a", "/T/files/a")});
    EXPECT_TRUE(store.settled().isFinished());
    EXPECT_EQ(store.origins().origin(s("/T/files/a")), s("/a"));
    EXPECT_FALSE(store.isFollowing());
}

TEST(TrashOriginsStoreTest, PairsRecordedDuringTheLoadComeAfterTheStoredOnesAndAreWrittenBack)
{
    auto preferences = std::make_shared<HeldPreferences>();
    preferences->store(kOrigins, record({item("/a", "/T/files/a"), item("/old-b", "/T/files/b")}));
    preferences->holdReads(true);
    TrashOriginsStore store(preferences);
    store.record({item("/b", "/T/files/b"), item("/c", "/T/files/c")});
    EXPECT_EQ(preferences->writes(kOrigins), 0) << "no write before the load";
    preferences->releaseReads();
    ASSERT_TRUE(finishesSoon(store.settled()));
    const QByteArray merged = record({item("/a", "/T/files/a"), item("/b", "/T/files/b"), item("/c", "/T/files/c")});
    EXPECT_EQ(qv::RecordCoding::encode(store.origins()).value(), merged);
    EXPECT_EQ(preferences->stored(kOrigins), merged);
}

TEST(TrashOriginsStoreTest, SavesOnlyWhatChangesTheRecordAsTheInterfaceSays)
{
    auto preferences = std::make_shared<HeldPreferences>();
    TrashOriginsStore store(preferences);
    ASSERT_TRUE(finishesSoon(store.settled()));
    struct Step {
        const char* name;
        std::function<void()> run;
        int writes;
    };
    const std::vector<Step> steps{
        {"record nothing", [&] { store.record({}); }, 0},
        {"forget nothing", [&] { store.forget({}); }, 0},
        {"remove all of nothing", [&] { store.removeAll(); }, 0},
        {"record two",
         [&] {
             store.record({item("/a", "/T/files/a"), item("/b", "/T/files/b")});
         },
         1},
        {"prune keeping b", [&] { store.prune({s("/T/files/b")}, {s("/T/files")}); }, 1},
        {"the same prune again", [&] { store.prune({s("/T/files/b")}, {s("/T/files")}); }, 0},
        {"prune keeping everything left", [&] { store.prune({s("/T/files/b")}); }, 0},
        {"remove all", [&] { store.removeAll(); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = preferences->writes(kOrigins);
        step.run();
        ASSERT_TRUE(finishesSoon(store.settled()));
        EXPECT_EQ(preferences->writes(kOrigins) - before, step.writes);
    }
    EXPECT_EQ(preferences->stored(kOrigins), QByteArray(R"({"pairs":[]})"));
}

TEST(TrashOriginsStoreTest, AdoptsAnOutsideRecordOnlyWhileNoOwnWriteIsPending)
{
    auto preferences = std::make_shared<HeldPreferences>();
    TrashOriginsStore store(preferences);
    ASSERT_TRUE(finishesSoon(store.settled()));
    preferences->holdWrites(true);
    store.record({item("/mine", "/T/files/mine")});
    preferences->store(kOrigins, record({item("/theirs", "/T/files/theirs")}));
    QTest::qWait(0);
    EXPECT_EQ(inTrash(store.origins()), QStringList{s("/T/files/mine")});
    preferences->releaseWrites();
    ASSERT_TRUE(finishesSoon(store.settled()));
    EXPECT_EQ(preferences->stored(kOrigins), record({item("/mine", "/T/files/mine")}));

    preferences->holdWrites(false);
    preferences->store(kOrigins, record({item("/x", "/T/files/x"), item("/y", "/T/files/y")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.origins().count() == 2; }, 5000));
    EXPECT_EQ(inTrash(store.origins()), (QStringList{s("/T/files/x"), s("/T/files/y")}));
    EXPECT_TRUE(store.isFollowing());
}

TEST(TrashOriginsStoreTest, ARecordRemovedOrUnreadableElsewhereEndsTheFollowing)
{
    for (const std::optional<QByteArray>& outside : {std::optional<QByteArray>(), std::optional(QByteArray("[1]"))}) {
        SCOPED_TRACE(outside ? "unreadable" : "removed");
        auto preferences = std::make_shared<HeldPreferences>();
        TrashOriginsStore store(preferences);
        store.record({item("/a", "/T/files/a")});
        ASSERT_TRUE(finishesSoon(store.settled()));
        preferences->store(kOrigins, outside);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !store.isFollowing(); }, 5000));
        EXPECT_EQ(inTrash(store.origins()), QStringList{s("/T/files/a")});
        preferences->store(kOrigins, record({item("/z", "/T/files/z")}));
        QTest::qWait(0);
        EXPECT_EQ(inTrash(store.origins()), QStringList{s("/T/files/a")});
        store.record({item("/b", "/T/files/b")});
        ASSERT_TRUE(finishesSoon(store.settled()));
        EXPECT_EQ(preferences->stored(kOrigins), record({item("/a", "/T/files/a"), item("/b", "/T/files/b")}));
    }
}

QByteArray accessRecord(bool granted, double checkedAt)
{
    return QStringLiteral(R"({"checkedAt":%1,"granted":%2})")
        .arg(checkedAt)
        .arg(granted ? s("true") : s("false"))
        .toUtf8();
}

struct ScriptedReader {
    std::shared_ptr<std::deque<std::optional<FileSystemError>>> answers =
        std::make_shared<std::deque<std::optional<FileSystemError>>>();
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

    TrashAccessStore::Reader reader() const
    {
        return [answers = answers, reads = reads](const QString&) -> qv::Expected<void, FileSystemError> {
            ++*reads;
            const auto answer = answers->empty() ? std::nullopt : answers->front();
            if (!answers->empty())
                answers->pop_front();
            if (answer)
                return qv::Unexpected(*answer);
            return {};
        };
    }
};

qv::WallClock::time_point at(double referenceSeconds)
{
    return *qv::fromReferenceSeconds(referenceSeconds);
}

TrashAccessStatus probed(TrashAccessStore& store)
{
    const auto future = store.probe();
    EXPECT_TRUE(finishesSoon(future));
    return future.isFinished() ? future.result() : TrashAccessStatus::unknown;
}

TEST(TrashAccessStoreTest, ProbesWriteOnlyChangesAndNoConclusionChangesNothing)
{
    auto preferences = std::make_shared<HeldPreferences>();
    preferences->store(kAccess, accessRecord(true, 100));
    ScriptedReader reader;
    *reader.answers = {FileSystemError::permissionDenied, FileSystemError::permissionDenied, FileSystemError::notFound,
                       FileSystemError::notADirectory, std::nullopt};
    double now = 700;
    TrashAccessStore store(s("/home/u/.local/share/Trash/files"), preferences, reader.reader(),
                           [&] { return at(now); });
    ASSERT_TRUE(finishesSoon(store.settled()));
    EXPECT_EQ(store.status(), TrashAccessStatus::granted);
    struct Step {
        TrashAccessStatus status;
        int writes;
        QByteArray stored;
    };
    const std::vector<Step> steps{
        {TrashAccessStatus::denied, 1, accessRecord(false, 700)},
        {TrashAccessStatus::denied, 0, accessRecord(false, 700)},
        {TrashAccessStatus::denied, 0, accessRecord(false, 700)},
        {TrashAccessStatus::denied, 0, accessRecord(false, 700)},
        {TrashAccessStatus::granted, 1, accessRecord(true, 704)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(int(&step - steps.data()));
        const int before = preferences->writes(kAccess);
        EXPECT_EQ(probed(store), step.status);
        ASSERT_TRUE(finishesSoon(store.settled()));
        EXPECT_EQ(preferences->writes(kAccess) - before, step.writes);
        EXPECT_EQ(preferences->stored(kAccess), step.stored);
        now += 1;
    }
    EXPECT_EQ(*reader.reads, 5);
}

TEST(TrashAccessStoreTest, AProbeBeforeTheLoadWinsAndIsWrittenAfterIt)
{
    auto preferences = std::make_shared<HeldPreferences>();
    preferences->store(kAccess, accessRecord(true, 100));
    preferences->holdReads(true);
    ScriptedReader reader;
    *reader.answers = {FileSystemError::permissionDenied};
    TrashAccessStore store(s("/trash"), preferences, reader.reader(), [] { return at(500); });
    EXPECT_EQ(probed(store), TrashAccessStatus::denied);
    EXPECT_EQ(preferences->writes(kAccess), 0);
    preferences->releaseReads();
    ASSERT_TRUE(finishesSoon(store.settled()));
    EXPECT_EQ(store.status(), TrashAccessStatus::denied);
    EXPECT_EQ(preferences->stored(kAccess), accessRecord(false, 500));
}

TEST(TrashAccessStoreTest, OutsideChangesSetTheStatusAndARemovedRecordMakesItUnknown)
{
    auto preferences = std::make_shared<HeldPreferences>();
    TrashAccessStore store(s("/trash"), preferences, ScriptedReader().reader());
    ASSERT_TRUE(finishesSoon(store.settled()));
    struct Step {
        std::optional<QByteArray> record;
        TrashAccessStatus status;
    };
    for (const Step& step :
         {Step{accessRecord(false, 1), TrashAccessStatus::denied},
          Step{accessRecord(true, 2), TrashAccessStatus::granted},
          Step{QByteArray(R"({"granted":true})"), TrashAccessStatus::unknown},
          Step{accessRecord(true, 3), TrashAccessStatus::granted}, Step{std::nullopt, TrashAccessStatus::unknown}}) {
        preferences->store(kAccess, step.record);
        EXPECT_TRUE(QTest::qWaitFor([&] { return store.status() == step.status; }, 5000))
            << (step.record ? step.record->constData() : "removed");
    }
    EXPECT_EQ(preferences->writes(kAccess), 0);
}

TEST(TrashAccessStoreTest, WithoutATrashOrPreferencesNothingIsReadOrStored)
{
    auto preferences = std::make_shared<HeldPreferences>();
    preferences->store(kAccess, accessRecord(false, 1));
    ScriptedReader reader;
    TrashAccessStore noTrash(std::nullopt, preferences, reader.reader());
    ASSERT_TRUE(finishesSoon(noTrash.settled()));
    EXPECT_EQ(probed(noTrash), TrashAccessStatus::denied);
    EXPECT_EQ(*reader.reads, 0);

    TrashAccessStore noPreferences(s("/trash"), nullptr, reader.reader());
    EXPECT_TRUE(noPreferences.settled().isFinished());
    EXPECT_EQ(probed(noPreferences), TrashAccessStatus::granted);
    EXPECT_EQ(*reader.reads, 1);
    EXPECT_EQ(preferences->writes(kAccess), 0);
}

}  // namespace
