#include <QCoreApplication>
#include <QJsonArray>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "SettingsTestSupport.h"

namespace {

using qv::PreferencesChanged;
using qv::SharedPreferences;

using qv::test::tokenOf;

/// A record written as a plain JSON object.
struct Note {
    QString text;
    QJsonObject toJson() const { return {{QStringLiteral("text"), text}}; }
    static qv::json::Decoded<Note> fromJson(const QJsonValue& v)
    {
        if (!v.isObject() || !v.toObject().value(u"text").isString())
            return qv::Unexpected(qv::json::DecodeError{QStringLiteral("not a note")});
        return Note{v.toObject().value(u"text").toString()};
    }
    bool operator==(const Note&) const = default;
};

template <class T>
T await(QFuture<T> future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
    return future.result();
}

/// Two "processes" in one: each has its own defaults object over the same file and its own provider;
/// announcements travel through an in-process center.
class SharedPreferencesTest : public ::testing::Test {
protected:
    std::unique_ptr<SharedPreferences> provider(std::shared_ptr<qv::KeyValueStore> store)
    {
        return std::make_unique<SharedPreferences>(std::move(store), PreferencesChanged::notificationName, signer);
    }
    std::shared_ptr<qv::UserDefaults> defaults() { return qv::UserDefaults::open(qv::UserDefaults::rerurDomain); }
    qv::Subscription collect(SharedPreferences& preferences, QStringList& keys)
    {
        return preferences.changes(QCoreApplication::instance(), [&keys](const QString& key) { keys.append(key); });
    }
    /// A change that every test's stream reports, so that whatever came before it has been judged.
    void settle(SharedPreferences& writer, QStringList& keys)
    {
        const qsizetype before = keys.size();
        await(writer.set(Note{QStringLiteral("tick %1").arg(++ticks)}, QStringLiteral("sentinel")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return keys.size() > before && keys.last() == QStringLiteral("sentinel"); }, 5000));
        keys.removeLast();
    }

    qv::test::PrivateFolders folders;
    std::shared_ptr<qv::LocalNotificationCenter> center = std::make_shared<qv::LocalNotificationCenter>();
    qv::SignedChannel signer = qv::SignedChannel::fixed(tokenOf('k'), center);
    int ticks = 0;
};

TEST_F(SharedPreferencesTest, AnotherWriterIsReportedOnceAndOnlyWhenTheBytesChanged)
{
    auto a = provider(defaults());
    auto b = provider(defaults());
    QStringList keys;
    auto stream = collect(*a, keys);
    EXPECT_EQ(await(a->value<Note>(QStringLiteral("notes.settings"))), std::nullopt);
    await(a->data(QStringLiteral("sentinel")));

    await(b->set(Note{QStringLiteral("one")}, QStringLiteral("notes.settings")));
    settle(*b, keys);
    EXPECT_EQ(keys, QStringList{QStringLiteral("notes.settings")});

    keys.clear();
    await(b->set(Note{QStringLiteral("one")}, QStringLiteral("notes.settings")));  // the same bytes
    await(b->set(Note{QStringLiteral("x")}, QStringLiteral("never.read")));        // a key A never touched
    settle(*b, keys);
    EXPECT_TRUE(keys.isEmpty()) << qPrintable(keys.join(u' '));
    EXPECT_EQ(await(a->value<Note>(QStringLiteral("notes.settings"))), Note{QStringLiteral("one")});
}

TEST_F(SharedPreferencesTest, OwnWriteOfATrackedKeyIsReportedOnce)
{
    auto a = provider(defaults());
    QStringList keys;
    auto stream = collect(*a, keys);
    await(a->data(QStringLiteral("sentinel")));
    await(a->set(Note{QStringLiteral("mine")}, QStringLiteral("rerur")));
    settle(*a, keys);
    EXPECT_EQ(keys, QStringList{QStringLiteral("rerur")}) << "the local change and the announcement are one change";
}

TEST_F(SharedPreferencesTest, AnnouncementWithoutKeysComparesEveryTrackedKey)
{
    auto a = provider(defaults());
    QStringList keys;
    auto stream = collect(*a, keys);
    await(a->data(QStringLiteral("snap")));
    await(a->data(QStringLiteral("clipboard")));
    // Written behind A's back: its own defaults object says nothing.
    ASSERT_TRUE(defaults()->set(QByteArray(R"({"text":"s"})"), QStringLiteral("snap")));
    signer.post(PreferencesChanged::notificationName, {{QStringLiteral("other"), 1}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys.isEmpty(); }, 5000));
    EXPECT_EQ(keys, QStringList{QStringLiteral("snap")});
}

TEST_F(SharedPreferencesTest, TheFirstStreamHearsOfWhatAnotherWriterChangedBeforeItWasAskedFor)
{
    const struct {
        const char* name;
        bool byAnother;
        QStringList heard;
    } cases[] = {
        {"another process's write", true, {QStringLiteral("paint.settings")}},
        {"this provider's own write", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = provider(defaults());
        auto b = provider(defaults());
        const QString written = QStringLiteral("%1 %2").arg(QString::fromUtf8(c.name)).arg(++ticks);
        (void)await(a->data(QStringLiteral("paint.settings")));
        (void)await(a->data(QStringLiteral("sentinel")));
        SharedPreferences& writer = c.byAnother ? *b : *a;
        ASSERT_TRUE(await(writer.set(Note{written}, QStringLiteral("paint.settings"))));

        QStringList keys;
        auto stream = collect(*a, keys);
        settle(*b, keys);
        EXPECT_EQ(keys, c.heard);
        EXPECT_EQ(await(a->value<Note>(QStringLiteral("paint.settings"))), Note{written});
    }
}

TEST_F(SharedPreferencesTest, WithAStoreOfItsOwnWritesShowAtOnceAndNothingElseIsSeen)
{
    auto store = std::make_shared<qv::InMemoryStore>();
    auto a = provider(store);
    EXPECT_FALSE(a->isCrossProcess());
    QStringList keys;
    auto stream = collect(*a, keys);
    await(a->data(QStringLiteral("k")));
    ASSERT_TRUE(store->set(QByteArray(R"({"text":"behind"})"), QStringLiteral("k")));
    await(a->set(Note{QStringLiteral("mine")}, QStringLiteral("k")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !keys.isEmpty(); }, 5000));
    EXPECT_EQ(keys, QStringList{QStringLiteral("k")});
    EXPECT_TRUE(center->posted().isEmpty());
}

TEST_F(SharedPreferencesTest, AWriteTheStoreRefusesGivesFalseAndIsNeitherAnnouncedNorReported)
{
    const struct {
        const char* name;
        bool shared;
    } cases[] = {{"shared across processes", true}, {"of its own", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype postedBefore = center->posted().size();
        auto store = std::make_shared<qv::test::RefusableStore>(qv::test::RefusableStore::Traits{c.shared, true});
        auto a = provider(store);
        ASSERT_EQ(a->isCrossProcess(), c.shared);
        QStringList keys;
        auto stream = collect(*a, keys);
        await(a->data(QStringLiteral("k")));

        store->refuseWrites(true);
        EXPECT_FALSE(await(a->set(Note{QStringLiteral("lost")}, QStringLiteral("k"))));
        EXPECT_FALSE(await(a->setData("{}", QStringLiteral("k"))));
        store->refuseWrites(false);
        settle(*a, keys);
        EXPECT_TRUE(keys.isEmpty()) << qPrintable(keys.join(u' '));
        EXPECT_EQ(center->posted().size() - postedBefore, c.shared ? 1 : 0) << "the sentinel's announcement alone";
        EXPECT_EQ(await(a->data(QStringLiteral("k"))), std::nullopt);
    }
}

TEST_F(SharedPreferencesTest, UndecodableRecordGivesNothing)
{
    auto store = std::make_shared<qv::InMemoryStore>();
    ASSERT_TRUE(store->set(QByteArray("[1]"), QStringLiteral("k")));
    auto a = provider(store);
    EXPECT_EQ(await(a->value<Note>(QStringLiteral("k"))), std::nullopt);
}

TEST_F(SharedPreferencesTest, ReleasingTheProviderEndsEveryStream)
{
    std::vector<std::unique_ptr<qv::PreferencesProviding>> providers;
    providers.push_back(provider(defaults()));
    providers.push_back(std::make_unique<qv::InProcessPreferences>());
    int finished = 0;
    std::vector<qv::Subscription> streams;
    for (auto& preferences : providers) {
        streams.push_back(preferences->changes(
            QCoreApplication::instance(), [](const QString&) {}, [&] { ++finished; }));
        streams.push_back(preferences->changes(
            QCoreApplication::instance(), [](const QString&) {}, [&] { ++finished; }));
        preferences.reset();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 4; }, 5000));
}

/// A provider whose writes finish only when the test says so.
class GatedPreferences final : public qv::PreferencesProviding {
public:
    QFuture<std::optional<QByteArray>> data(const QString&) override
    {
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    }
    QFuture<bool> setData(const QByteArray& bytes, const QString& key) override
    {
        written.append(key + u'=' + QString::fromUtf8(bytes));
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        gates.append(promise);
        return promise->future();
    }
    qv::Subscription changes(QObject*, KeyHandler, std::function<void()>) override { return {}; }

    /// Finishes write `index`, stored or (as a refusing store would) not.
    void open(int index, bool stored = true)
    {
        gates.at(index)->addResult(stored);
        gates.at(index)->finish();
    }

    QStringList written;
    QList<std::shared_ptr<QPromise<bool>>> gates;
};

class PreferenceWriterTest : public ::testing::Test {
protected:
    bool waitForWrites(qsizetype count)
    {
        return QTest::qWaitFor([&] { return gated->written.size() == count; }, 5000);
    }
    std::shared_ptr<GatedPreferences> gated = std::make_shared<GatedPreferences>();
    std::unique_ptr<qv::PreferenceWriter> writer = std::make_unique<qv::PreferenceWriter>(gated);
};

TEST_F(PreferenceWriterTest, ANewerRecordReplacesTheOneStillWaiting)
{
    writer->set(Note{QStringLiteral("1")}, QStringLiteral("k"));
    writer->set(Note{QStringLiteral("2")}, QStringLiteral("k"));
    writer->set(Note{QStringLiteral("3")}, QStringLiteral("k"));
    EXPECT_EQ(gated->written, QStringList{QStringLiteral(R"(k={"text":"1"})")});
    EXPECT_EQ(writer->pendingCount(QStringLiteral("k")), 2);
    EXPECT_EQ(writer->pendingCount(), 2);
    gated->open(0);
    ASSERT_TRUE(waitForWrites(2));
    EXPECT_EQ(gated->written.last(), QStringLiteral(R"(k={"text":"3"})"));
    EXPECT_EQ(writer->pendingCount(QStringLiteral("k")), 1);
    gated->open(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->pendingCount() == 0; }, 5000));
    EXPECT_EQ(gated->written.size(), 2);
}

TEST_F(PreferenceWriterTest, AnOperationIsNeverReplaced)
{
    writer->set(Note{QStringLiteral("first")}, QStringLiteral("k"));
    writer->write(QStringLiteral("k"),
                  [](qv::PreferencesProviding& p) { return p.setData("op", QStringLiteral("k")); });
    writer->set(Note{QStringLiteral("third")}, QStringLiteral("k"));
    writer->set(Note{QStringLiteral("last")}, QStringLiteral("k"));
    EXPECT_EQ(writer->pendingCount(QStringLiteral("k")), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitForWrites(i + 1));
        gated->open(i);
    }
    EXPECT_EQ(gated->written, (QStringList{QStringLiteral(R"(k={"text":"first"})"), QStringLiteral("k=op"),
                                           QStringLiteral(R"(k={"text":"last"})")}));
}

TEST_F(PreferenceWriterTest, KeysRunIndependentlyAndFlushWaitsForAllOfThem)
{
    EXPECT_TRUE(writer->flush().isFinished()) << "nothing pending: at once";
    writer->set(Note{QStringLiteral("a")}, QStringLiteral("a"));
    writer->set(Note{QStringLiteral("b")}, QStringLiteral("b"));
    writer->set(Note{QStringLiteral("a2")}, QStringLiteral("a"));
    EXPECT_EQ(gated->written.size(), 2) << "a second key does not wait for the first";
    auto flushed = writer->flush();
    gated->open(0);
    ASSERT_TRUE(waitForWrites(3));
    gated->open(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->pendingCount() == 1; }, 5000));
    EXPECT_FALSE(flushed.isFinished());
    gated->open(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return flushed.isFinished(); }, 5000));
    EXPECT_EQ(writer->pendingCount(), 0);
}

TEST_F(PreferenceWriterTest, AWriteThatStoredNothingIsReportedWithItsKey)
{
    QSignalSpy failed(writer.get(), &qv::PreferenceWriter::writeFailed);
    writer->set(Note{QStringLiteral("refused")}, QStringLiteral("k"));
    writer->write(QStringLiteral("k"),
                  [](qv::PreferencesProviding& p) { return p.setData("op", QStringLiteral("k")); });
    writer->set(Note{QStringLiteral("stored")}, QStringLiteral("other"));
    gated->open(0, false);
    gated->open(1);
    ASSERT_TRUE(waitForWrites(3));
    gated->open(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer->pendingCount() == 0; }, 5000));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("k"));
}

TEST_F(PreferenceWriterTest, AReleasedWriterStartsNoQueuedWrite)
{
    writer->set(Note{QStringLiteral("1")}, QStringLiteral("k"));
    writer->write(QStringLiteral("k"),
                  [](qv::PreferencesProviding& p) { return p.setData("op", QStringLiteral("k")); });
    writer.reset();
    gated->open(0);
    // Give a wrongly surviving chain every chance to start the queued write.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(gated->written.size(), 1);
}

}  // namespace
