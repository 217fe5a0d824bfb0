#include <cmath>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/NonceLedger.h"
#include "QuorvelleCore/Bus/SessionTokenSource.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/LogThrottle.h"
#include "SettingsTestSupport.h"

namespace {

using namespace std::chrono_literals;
using qv::SessionKeychain;
using qv::SignedChannel;

const QString kChannelName = QStringLiteral("app.quorvelle.test");
using qv::test::kSecurity;
using qv::test::tokenOf;

QString body(const QJsonObject& userInfo)
{
    return QString::fromUtf8(QJsonDocument(userInfo).toJson(QJsonDocument::Compact));
}

QString discarded(const QString& reason, const QString& suffix = {})
{
    return QStringLiteral("canal %1: aviso descartado — %2%3").arg(kChannelName, reason, suffix);
}

/// A channel on hand-moved clocks over an in-process center, with a key the test can replace.
class SignedChannelTest : public ::testing::Test {
protected:
    SignedChannel channel(std::chrono::milliseconds refreshInterval = 200ms)
    {
        auto tokens = std::make_shared<qv::SessionTokenSource>(1000ms, 30s, refreshInterval, [this] {
            ++reads;
            return key ? SessionKeychain::Reading::withToken(*key) : SessionKeychain::Reading::missing();
        });
        return SignedChannel(tokens, center, wall.function(), steady.function());
    }
    /// What another process holding `token` would post now.
    QString signedBy(const qv::SessionToken& token, const QJsonObject& payload, std::chrono::milliseconds age = 0ms)
    {
        return body(*SignedChannel(qv::SessionTokenSource::fixed(token), center)
                         .sign(kChannelName, payload, {wall.now() - age, steady.now()}));
    }
    SignedChannel::Moment now() const { return {wall.now(), steady.now()}; }

    std::shared_ptr<qv::LocalNotificationCenter> center = std::make_shared<qv::LocalNotificationCenter>();
    qv::test::ManualWallClock wall;
    qv::ManualSteadyClock steady;
    std::optional<qv::SessionToken> key = tokenOf('a');
    int reads = 0;
    qv::test::LogCapture capture;
};

TEST_F(SignedChannelTest, EveryObservationReceivesAPostedPayloadOnce)
{
    const auto sender = channel();
    const auto receiver = channel();
    QList<QJsonObject> first;
    QList<QJsonObject> second;
    auto a =
        receiver.observe(kChannelName, QCoreApplication::instance(), [&](const QJsonObject& p) { first.append(p); });
    auto b =
        receiver.observe(kChannelName, QCoreApplication::instance(), [&](const QJsonObject& p) { second.append(p); });
    const QJsonObject payload{{QStringLiteral("keys"), QJsonArray{QStringLiteral("snap")}}};
    ASSERT_TRUE(sender.post(kChannelName, payload));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.size() == 1 && second.size() == 1; }, 5000));
    EXPECT_EQ(first.first(), payload);
    EXPECT_EQ(second.first(), payload);
    EXPECT_TRUE(capture.records().isEmpty());

    // Delivered again, it is a replay for both observations; the second line falls in the throttle.
    center->post(kChannelName, center->posted().first().second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.suppressedDiscards() == 1; }, 5000));
    EXPECT_EQ(capture.messages(kSecurity), QStringList{discarded(QStringLiteral("nonce repetido"))});
    EXPECT_EQ(first.size(), 1);
    EXPECT_EQ(second.size(), 1);
}

TEST_F(SignedChannelTest, WithoutAKeyNothingIsPostedAndEverythingIsDiscarded)
{
    key.reset();
    const auto mute = channel();
    EXPECT_FALSE(mute.post(kChannelName, {{QStringLiteral("keys"), QJsonArray{}}}));
    EXPECT_TRUE(center->posted().isEmpty());
    qv::NonceLedger ledger;
    EXPECT_EQ(mute.verifyBody(kChannelName, signedBy(tokenOf('a'), {}), now(), ledger), std::nullopt);
    EXPECT_EQ(capture.messages(kSecurity),
              (QStringList{QStringLiteral("canal %1: sem token de sessão, aviso não postado").arg(kChannelName),
                           discarded(QStringLiteral("sem token de sessão"))}));
}

TEST_F(SignedChannelTest, PayloadsThatCannotBeSignedAreNotPosted)
{
    const auto sender = channel();
    for (const QJsonObject& payload :
         {QJsonObject{{QStringLiteral("ts"), 1}}, QJsonObject{{QStringLiteral("v"), std::nan("")}},
          QJsonObject{{QStringLiteral("big"), QString(70 * 1024, u'x')}}}) {
        capture.clear();
        EXPECT_FALSE(sender.post(kChannelName, payload));
        EXPECT_EQ(
            capture.messages(kSecurity),
            QStringList{QStringLiteral("canal %1: carga que não se assina, aviso não postado").arg(kChannelName)});
    }
    EXPECT_TRUE(center->posted().isEmpty());
}

TEST_F(SignedChannelTest, EachRefusalIsLoggedWithItsReason)
{
    const auto receiver = channel();
    const QJsonObject payload{{QStringLiteral("pane"), QStringLiteral("notes")}};
    const QString valid = signedBy(tokenOf('a'), payload);
    QJsonObject emptyNonce = QJsonDocument::fromJson(valid.toUtf8()).object();
    emptyNonce.insert(QStringLiteral("nonce"), QString());
    struct Case {
        const char* name;
        QString body;
        QString reason;
    };
    const Case cases[] = {
        {"nothing", QString(), QStringLiteral("sem assinatura")},
        {"no signature", body(payload), QStringLiteral("sem assinatura")},
        {"not JSON", QStringLiteral("{nope"), QStringLiteral("assinatura malformada")},
        {"not an object", QStringLiteral("[1]"), QStringLiteral("assinatura malformada")},
        {"over 64 KiB", QStringLiteral("{\"x\":\"%1\"}").arg(QString(64 * 1024, u'y')),
         QStringLiteral("assinatura malformada")},
        {"empty nonce", body(emptyNonce), QStringLiteral("assinatura malformada")},
        {"31 s old", signedBy(tokenOf('a'), payload, 31s), QStringLiteral("relógio fora da tolerância")},
        {"another key", signedBy(tokenOf('z'), payload), QStringLiteral("MAC não confere")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        steady.advance(10s);  // past the throttle window: every line shows
        qv::NonceLedger ledger;
        EXPECT_EQ(receiver.verifyBody(kChannelName, c.body, now(), ledger), std::nullopt);
        EXPECT_EQ(capture.messages(kSecurity), QStringList{discarded(c.reason)});
    }
    capture.clear();
    qv::NonceLedger ledger;
    EXPECT_EQ(receiver.verifyBody(kChannelName, valid, now(), ledger), payload);
    EXPECT_EQ(receiver.verifyBody(kChannelName, valid, now(), ledger), std::nullopt);
    EXPECT_EQ(capture.messages(kSecurity), QStringList{discarded(QStringLiteral("nonce repetido"))});
}

// The bound is on the body's UTF-8 bytes, however few characters carry them.
TEST_F(SignedChannelTest, TheBodyBoundCountsBytesNotCharacters)
{
    const auto receiver = channel();
    auto padded = [&](const QString& pad) { return signedBy(tokenOf('a'), {{QStringLiteral("pad"), pad}}); };
    const qsizetype room = SignedChannel::maximumBodySize - padded(QString()).toUtf8().size();
    const QString exact = QString(room / 2, u'é') + QString(room % 2, u'a');
    const struct {
        const char* name;
        QString pad;
        bool admitted;
    } cases[] = {{"exactly 64 KiB", exact, true}, {"one byte more", exact + u'a', false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        steady.advance(10s);
        const QString body = padded(c.pad);
        ASSERT_LT(body.size(), SignedChannel::maximumBodySize) << "fewer characters than bytes";
        qv::NonceLedger ledger;
        EXPECT_EQ(receiver.verifyBody(kChannelName, body, now(), ledger).has_value(), c.admitted);
        EXPECT_EQ(capture.messages(kSecurity),
                  c.admitted ? QStringList() : QStringList{discarded(QStringLiteral("assinatura malformada"))});
    }
}

TEST_F(SignedChannelTest, ThrottleFoldsRepeatsPerNameAndReason)
{
    const auto receiver = channel(0ms);
    qv::NonceLedger ledger;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(receiver.verifyBody(kChannelName, signedBy(tokenOf('z'), {}), now(), ledger), std::nullopt);
        steady.advance(400ms);
    }
    EXPECT_EQ(capture.messages(kSecurity), QStringList{discarded(QStringLiteral("MAC não confere"))});
    EXPECT_EQ(receiver.suppressedDiscards(), 9);

    // Another reason of the same name is a line of its own within the window.
    const QString valid = signedBy(tokenOf('a'), {});
    receiver.verifyBody(kChannelName, valid, now(), ledger);
    receiver.verifyBody(kChannelName, valid, now(), ledger);
    EXPECT_EQ(capture.messages(kSecurity).size(), 2);
    EXPECT_EQ(capture.messages(kSecurity).last(), discarded(QStringLiteral("nonce repetido")));

    steady.advance(5s);
    receiver.verifyBody(kChannelName, signedBy(tokenOf('z'), {}), now(), ledger);
    EXPECT_EQ(capture.messages(kSecurity).last(),
              discarded(QStringLiteral("MAC não confere"), QStringLiteral(" (+9 iguais nos últimos 5 s)")));
    EXPECT_EQ(receiver.suppressedDiscards(), 0);
}

TEST_F(SignedChannelTest, AMismatchRereadsTheKeyOnceAfterTheAgentReplacedIt)
{
    const auto receiver = channel();
    qv::NonceLedger ledger;
    EXPECT_TRUE(receiver.verifyBody(kChannelName, signedBy(tokenOf('a'), {}), now(), ledger));
    EXPECT_EQ(reads, 1);

    key = tokenOf('b');  // the agent restarted
    steady.advance(500ms);
    EXPECT_TRUE(receiver.verifyBody(kChannelName, signedBy(tokenOf('b'), {}), now(), ledger));
    EXPECT_EQ(reads, 2);

    // A second mismatch within 0.2 s of that reread does not read again.
    key = tokenOf('c');
    steady.advance(100ms);
    EXPECT_FALSE(receiver.verifyBody(kChannelName, signedBy(tokenOf('c'), {}), now(), ledger));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(capture.messages(kSecurity), QStringList{discarded(QStringLiteral("MAC não confere"))});
}

// The agent rotates the key at launch and a module saves at once: the save must reach a process that
// reads the key from disk, whether it started after the rotation or held the old key.
TEST_F(SignedChannelTest, ASaveRightAfterARotationReachesEveryObserver)
{
    qv::test::PrivateFolders folders;
    const struct {
        const char* name;
        bool observerHeldTheOldKey;
    } cases[] = {{"observer started after the rotation", false}, {"observer that held the old key", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.clear();
        ASSERT_TRUE(SessionKeychain::rotate());
        const SignedChannel signer(qv::SessionTokenSource::keyFile(), center, wall.function(), steady.function());
        std::optional<SignedChannel> observer;
        qv::NonceLedger ledger;
        ASSERT_TRUE(signer.post(kChannelName, {{QStringLiteral("save"), 1}}));
        if (c.observerHeldTheOldKey) {
            observer.emplace(qv::SessionTokenSource::keyFile(), center, wall.function(), steady.function());
            ASSERT_TRUE(observer->verifyBody(kChannelName, center->posted().last().second, now(), ledger));
        }

        ASSERT_TRUE(SessionKeychain::rotate());
        ASSERT_TRUE(signer.post(kChannelName, {{QStringLiteral("save"), 2}}));
        if (!observer)
            observer.emplace(qv::SessionTokenSource::keyFile(), center, wall.function(), steady.function());
        EXPECT_EQ(observer->verifyBody(kChannelName, center->posted().last().second, now(), ledger),
                  (QJsonObject{{QStringLiteral("save"), 2}}));
        EXPECT_TRUE(capture.messages(kSecurity).isEmpty()) << qPrintable(capture.messages(kSecurity).join(u'\n'));
    }
}

TEST(LogThrottleTest, CountsWhatItHoldsBack)
{
    qv::LogThrottle throttle;
    const qv::SteadyClock::time_point t0{std::chrono::hours(1)};
    EXPECT_EQ(throttle.admit(QStringLiteral("a"), t0), 0);
    EXPECT_EQ(throttle.admit(QStringLiteral("a"), t0 + 4999ms), std::nullopt);
    EXPECT_EQ(throttle.admit(QStringLiteral("b"), t0 + 1s), 0);
    EXPECT_EQ(throttle.suppressed(), 1);
    EXPECT_EQ(throttle.admit(QStringLiteral("a"), t0 + 5s), 1);
    EXPECT_EQ(throttle.suppressed(), 0);
}

}  // namespace
