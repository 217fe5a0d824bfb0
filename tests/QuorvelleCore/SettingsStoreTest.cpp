#include <cmath>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "SettingsTestSupport.h"

namespace {

using qv::PreferencesChanged;
using qv::SettingsStore;

/// A small settings record decoded field by field, as every module's record is.
struct Sample {
    int size = 3;
    double ratio = 0.5;

    QJsonObject toJson() const { return {{QStringLiteral("size"), size}, {QStringLiteral("ratio"), ratio}}; }
    static qv::json::Decoded<Sample> fromJson(const QJsonValue& value)
    {
        if (!value.isObject())
            return qv::Unexpected(qv::json::typeMismatch("objeto", value));
        Sample s;
        s.size = qv::lenient<int>(value.toObject(), u"size").value_or(s.size);
        s.ratio = qv::lenient<double>(value.toObject(), u"ratio").value_or(s.ratio);
        return s;
    }
    bool operator==(const Sample&) const = default;
};

/// A record whose stored form fixes its order of keys.
struct OrderedSample {
    QString name = QStringLiteral("b");
    int count = 2;

    QJsonObject toJson() const
    {
        return qv::json::orderedObject({{QStringLiteral("name"), name}, {QStringLiteral("count"), count}});
    }
    static qv::json::Decoded<OrderedSample> fromJson(const QJsonValue& value)
    {
        auto name = qv::json::member<QString>(value.toObject(), u"name");
        auto count = qv::json::member<int>(value.toObject(), u"count");
        if (!name || !count)
            return qv::Unexpected(qv::json::DecodeError{QStringLiteral("incompleto")});
        return OrderedSample{*name, *count};
    }
    bool operator==(const OrderedSample&) const = default;
};

using qv::test::tokenOf;

class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStore storeOver(std::shared_ptr<qv::KeyValueStore> store)
    {
        return SettingsStore(std::move(store), PreferencesChanged::notificationName, signer);
    }
    int announcements() const { return int(center->posted().size()); }
    /// Runs the event loop until a notification posted now has reached its observers.
    void drainNotifications()
    {
        bool seen = false;
        auto sentinel = center->observe(QStringLiteral("sentinel"), QCoreApplication::instance(),
                                        [&](const QString&) { seen = true; });
        center->post(QStringLiteral("sentinel"), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }, 5000));
    }

    qv::test::PrivateFolders folders;
    std::shared_ptr<qv::LocalNotificationCenter> center = std::make_shared<qv::LocalNotificationCenter>();
    qv::SignedChannel signer = qv::SignedChannel::fixed(tokenOf('k'), center);
};

TEST_F(SettingsStoreTest, LoadGivesTheDefaultForWhatIsNotTheRecordWithoutALogLine)
{
    auto raw = std::make_shared<qv::InMemoryStore>();
    const auto settings = storeOver(raw);
    const Sample fallback{7, 0.25};
    qv::test::LogCapture capture;
    EXPECT_EQ(settings.load(QStringLiteral("k"), fallback), fallback);
    for (const char* bytes : {"not json", "[1,2]", "\"text\""}) {
        ASSERT_TRUE(raw->set(QByteArray(bytes), QStringLiteral("k")));
        EXPECT_EQ(settings.load(QStringLiteral("k"), fallback), fallback) << bytes;
    }
    ASSERT_TRUE(raw->set(QByteArray(R"({"size":9,"unknown":[1]})"), QStringLiteral("k")));
    EXPECT_EQ(settings.load(QStringLiteral("k"), fallback), (Sample{9, 0.5}));
    EXPECT_TRUE(capture.records().isEmpty());
}

TEST_F(SettingsStoreTest, InMemoryStoreSavesAndCallsHandlersButNeverAnnounces)
{
    auto settings = storeOver(std::make_shared<qv::InMemoryStore>());
    int calls = 0;
    int shared = 0;
    auto token = settings.observe(QStringLiteral("k"), [&] { ++calls; });
    auto domain = settings.observeSharedDomain([&] { ++shared; });
    ASSERT_TRUE(settings.save(Sample{5, 1.5}, QStringLiteral("k")));
    EXPECT_EQ(settings.load(QStringLiteral("k"), Sample{}), (Sample{5, 1.5}));
    EXPECT_EQ(calls, 1);
    signer.post(PreferencesChanged::notificationName, {{PreferencesChanged::keysKey, QJsonArray{QStringLiteral("k")}}});
    drainNotifications();
    EXPECT_EQ(announcements(), 2) << "the sentinel post and the one above, nothing from the store";
    EXPECT_EQ(shared, 0);
}

TEST_F(SettingsStoreTest, RecordsWriteTheirOwnKeyOrderAndOthersStaySorted)
{
    auto raw = std::make_shared<qv::InMemoryStore>();
    auto settings = storeOver(raw);
    ASSERT_TRUE(settings.save(OrderedSample{QStringLiteral("x"), 3}, QStringLiteral("ordered")));
    ASSERT_TRUE(settings.save(Sample{5, 1.5}, QStringLiteral("sorted")));
    EXPECT_EQ(raw->data(QStringLiteral("ordered")), QByteArray(R"({"name":"x","count":3})"));
    EXPECT_EQ(raw->data(QStringLiteral("sorted")), QByteArray(R"({"ratio":1.5,"size":5})"));
    EXPECT_EQ(settings.load(QStringLiteral("ordered"), OrderedSample{}), (OrderedSample{QStringLiteral("x"), 3}));
}

TEST_F(SettingsStoreTest, SavingTheSameValueTwiceWritesCallsAndAnnouncesTwice)
{
    auto defaults = qv::UserDefaults::open(qv::UserDefaults::rerurDomain);
    auto settings = storeOver(defaults);
    int calls = 0;
    int writes = 0;
    auto token = settings.observe(QStringLiteral("snap"), [&] { ++calls; });
    QObject::connect(defaults.get(), &qv::UserDefaults::didChange, QCoreApplication::instance(), [&] { ++writes; });
    ASSERT_TRUE(settings.save(Sample{}, QStringLiteral("snap")));
    ASSERT_TRUE(settings.save(Sample{}, QStringLiteral("snap")));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(announcements(), 2);
    for (const auto& [name, body] : center->posted()) {
        EXPECT_EQ(name, PreferencesChanged::notificationName);
        EXPECT_EQ(QJsonDocument::fromJson(body.toUtf8()).object().value(u"keys"), QJsonArray{QStringLiteral("snap")});
    }
    EXPECT_EQ(defaults->data(QStringLiteral("snap")), QByteArray(R"({"ratio":0.5,"size":3})"));
}

TEST_F(SettingsStoreTest, ARecordThatCannotBeEncodedChangesNothing)
{
    auto defaults = qv::UserDefaults::open(qv::UserDefaults::rerurDomain);
    auto settings = storeOver(defaults);
    int calls = 0;
    auto token = settings.observe(QStringLiteral("snap"), [&] { ++calls; });
    qv::test::LogCapture capture;
    EXPECT_EQ(settings.save(Sample{1, std::nan("")}, QStringLiteral("snap")).error(),
              QStringLiteral("falha ao codificar a chave snap: número não finito em /ratio"));
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
              QStringList{QStringLiteral("falha ao codificar a chave snap: número não finito em /ratio")});
    EXPECT_EQ(defaults->data(QStringLiteral("snap")), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(announcements(), 0);
}

TEST_F(SettingsStoreTest, AWriteTheStoreRefusesIsReportedAndNeitherCallsNorAnnounces)
{
    auto refusing = std::make_shared<qv::test::RefusableStore>();
    auto settings = storeOver(refusing);
    int calls = 0;
    int shared = 0;
    auto token = settings.observe(QStringLiteral("snap"), [&] { ++calls; });
    auto domain = settings.observeSharedDomain([&] { ++shared; });

    refusing->refuseWrites(true);
    EXPECT_EQ(settings.save(Sample{}, QStringLiteral("snap")).error(), QStringLiteral("a chave snap não foi gravada"));
    EXPECT_EQ(settings.saveJson(QJsonObject{}, QStringLiteral("snap")).error(),
              QStringLiteral("a chave snap não foi gravada"));
    drainNotifications();
    EXPECT_EQ(refusing->data(QStringLiteral("snap")), std::nullopt);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(announcements(), 1) << "the sentinel alone";

    // The same store, writing again: the save is called and announced.
    refusing->refuseWrites(false);
    ASSERT_TRUE(settings.save(Sample{}, QStringLiteral("snap")));
    drainNotifications();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(announcements(), 3);
    EXPECT_GE(shared, 1);
}

TEST_F(SettingsStoreTest, AHandlerCancelledDuringASaveStillRunsInThatSaveOnly)
{
    auto settings = storeOver(std::make_shared<qv::InMemoryStore>());
    int victimCalls = 0;
    qv::Subscription victim;
    auto killer = settings.observe(QStringLiteral("k"), [&] { victim.cancel(); });
    victim = settings.observe(QStringLiteral("k"), [&] { ++victimCalls; });
    ASSERT_TRUE(settings.save(Sample{}, QStringLiteral("k")));
    EXPECT_EQ(victimCalls, 1);
    ASSERT_TRUE(settings.save(Sample{}, QStringLiteral("k")));
    EXPECT_EQ(victimCalls, 1);
}

TEST_F(SettingsStoreTest, TwoStoresOverOneDomainShareOnlyTheDomainObservation)
{
    auto defaults = qv::UserDefaults::open(qv::UserDefaults::rerurDomain);
    auto writer = storeOver(defaults);
    auto other = storeOver(defaults);
    int keyCalls = 0;
    int domainCalls = 0;
    auto key = other.observe(QStringLiteral("snap"), [&] { ++keyCalls; });
    auto domain = other.observeSharedDomain([&] { ++domainCalls; });
    ASSERT_TRUE(writer.save(Sample{}, QStringLiteral("snap")));
    // The local write and the announcement both say the domain may have changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return domainCalls == 2; }, 5000));
    EXPECT_EQ(keyCalls, 0);

    domain.cancel();
    ASSERT_TRUE(writer.save(Sample{}, QStringLiteral("snap")));
    drainNotifications();
    EXPECT_EQ(domainCalls, 2);
}

}  // namespace
