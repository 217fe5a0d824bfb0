#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/ChannelSignature.h"
#include "QuorvelleCore/Bus/NonceLedger.h"
#include "SettingsTestSupport.h"

namespace {

using namespace std::chrono_literals;
using qv::ChannelSignature;
using Rejection = ChannelSignature::Rejection;

const QString kName = QStringLiteral("app.quorvelle.preferencesChanged");

using qv::test::tokenOf;

qv::WallClock::time_point epochMs(qint64 ms)
{
    return qv::WallClock::time_point(
        std::chrono::duration_cast<qv::WallClock::duration>(std::chrono::milliseconds(ms)));
}

/// What the receiver gets: the user information after a trip through its JSON text.
QJsonObject transported(const QJsonObject& userInfo)
{
    return QJsonDocument::fromJson(QJsonDocument(userInfo).toJson(QJsonDocument::Compact)).object();
}

template <class T>
std::optional<Rejection> rejectionOf(const qv::Expected<T, Rejection>& result)
{
    return result ? std::nullopt : std::optional<Rejection>(result.error());
}

const qv::WallClock::time_point kSignedAt = epochMs(1'700'000'000'000);

TEST(ChannelSignatureTest, SignsTheDocumentedMessage)
{
    // Key 31 zero bytes and 0x01; message "n\nabc\n1000\n{}"; checked against an independent HMAC tool.
    QByteArray key(32, '\0');
    key[31] = 1;
    const auto signedInfo = ChannelSignature(*qv::SessionToken::fromBytes(key))
                                .sign(QStringLiteral("n"), {}, epochMs(1000), QStringLiteral("abc"));
    ASSERT_TRUE(signedInfo);
    EXPECT_EQ(*signedInfo,
              (QJsonObject{{QStringLiteral("nonce"), QStringLiteral("abc")},
                           {QStringLiteral("ts"), 1000},
                           {QStringLiteral("mac"),
                            QStringLiteral("83af45ef138cfc63c5d5b99c0447ba1ee13946edb80dae7a9e73f59f2f16c50d")}}));
}

TEST(ChannelSignatureTest, CanonicalFormIsCompactWithSortedKeysAtEveryLevel)
{
    const QJsonObject payload{
        {QStringLiteral("b"), 1},
        {QStringLiteral("a"),
         QJsonObject{{QStringLiteral("d"), 2.5},
                     {QStringLiteral("c"), QJsonArray{3, QJsonObject{{QStringLiteral("f"), true},
                                                                     {QStringLiteral("e"), QJsonValue::Null}}}}}},
        {QStringLiteral("é"), QStringLiteral("x\"y")}};
    EXPECT_EQ(ChannelSignature::canonicalForm(payload),
              QByteArray(R"({"a":{"c":[3,{"e":null,"f":true}],"d":2.5},"b":1,"é":"x\"y"})"));
    EXPECT_EQ(ChannelSignature::canonicalForm({}), QByteArray("{}"));
}

TEST(ChannelSignatureTest, RefusesToSignReservedKeysAndNumbersJsonCannotCarry)
{
    const ChannelSignature signature(tokenOf('k'));
    for (const QJsonObject& payload :
         {QJsonObject{{QStringLiteral("ts"), 1}}, QJsonObject{{QStringLiteral("nonce"), QStringLiteral("x")}},
          QJsonObject{{QStringLiteral("mac"), QStringLiteral("x")}},
          QJsonObject{{QStringLiteral("v"), QJsonArray{std::nan("")}}}, QJsonObject{{QStringLiteral("v"), HUGE_VAL}}}) {
        SCOPED_TRACE(QJsonDocument(payload).toJson().toStdString());
        EXPECT_EQ(signature.sign(kName, payload, kSignedAt, QStringLiteral("n")), std::nullopt);
    }
}

TEST(ChannelSignatureTest, NoncesAreThirtyTwoLowerCaseHexDigitsAndDistinct)
{
    const auto a = ChannelSignature::makeNonce();
    const auto b = ChannelSignature::makeNonce();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*a).hasMatch()) << qPrintable(*a);
    EXPECT_NE(*a, *b);
}

TEST(ChannelSignatureTest, TimestampRoundsHalvesAwayFromZero)
{
    using namespace std::chrono;
    auto at = [](nanoseconds ns) { return qv::WallClock::time_point(duration_cast<qv::WallClock::duration>(ns)); };
    EXPECT_EQ(ChannelSignature::timestamp(at(1'499'999ns)), 1);
    EXPECT_EQ(ChannelSignature::timestamp(at(1'500'000ns)), 2);
    EXPECT_EQ(ChannelSignature::timestamp(at(-1'500'000ns)), -2);
    EXPECT_EQ(ChannelSignature::timestamp(at(-1'499'999ns)), -1);
}

TEST(ChannelSignatureTest, HexDecoding)
{
    EXPECT_EQ(ChannelSignature::data(u"00ffAb"), QByteArray("\x00\xff\xab", 3));
    for (const char16_t* bad : {u"", u"abc", u"0g", u"zz", u"é0"})
        EXPECT_EQ(ChannelSignature::data(QStringView(bad)), std::nullopt) << QString::fromUtf16(bad).toStdString();
}

TEST(ChannelSignatureTest, OpeningRejectsInOrder)
{
    const ChannelSignature signature(tokenOf('k'));
    const QJsonObject good = *signature.sign(kName, {{QStringLiteral("keys"), QJsonArray{QStringLiteral("snap")}}},
                                             kSignedAt, QStringLiteral("n1"));
    auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject o = good;
        o.insert(key, value);
        return o;
    };
    auto without = [&](const QString& key) {
        QJsonObject o = good;
        o.remove(key);
        return o;
    };
    struct Case {
        const char* name;
        std::optional<QJsonObject> userInfo;
        qv::WallClock::time_point at;
        std::optional<Rejection> expected;
    };
    const qint64 ts = good.value(u"ts").toInteger();
    const Case cases[] = {
        {"none", std::nullopt, kSignedAt, Rejection::notSigned},
        {"no mac", without(QStringLiteral("mac")), kSignedAt, Rejection::notSigned},
        {"empty nonce", with(QStringLiteral("nonce"), QString()), kSignedAt, Rejection::malformed},
        {"nonce a number", with(QStringLiteral("nonce"), 5), kSignedAt, Rejection::malformed},
        {"ts as digits", with(QStringLiteral("ts"), QString::number(ts)), kSignedAt, Rejection::malformed},
        {"mac of 63 digits", with(QStringLiteral("mac"), good.value(u"mac").toString().left(63)), kSignedAt,
         Rejection::malformed},
        {"mac with a g",
         with(QStringLiteral("mac"), QString(QStringLiteral("g") + good.value(u"mac").toString().mid(1))), kSignedAt,
         Rejection::malformed},
        {"30 000 ms late", good, kSignedAt + 30'000ms, std::nullopt},
        {"30 000 ms early", good, kSignedAt - 30'000ms, std::nullopt},
        {"30 001 ms late", good, kSignedAt + 30'001ms, Rejection::stale},
        {"30 001 ms early", good, kSignedAt - 30'001ms, Rejection::stale},
        {"ts at the end of time", with(QStringLiteral("ts"), std::numeric_limits<qint64>::max()), kSignedAt,
         Rejection::stale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = ChannelSignature::open(c.userInfo, c.at);
        EXPECT_EQ(rejectionOf(opened), c.expected);
    }
}

TEST(ChannelSignatureTest, FractionalTimestampIsTruncated)
{
    QJsonObject info{{QStringLiteral("nonce"), QStringLiteral("n")},
                     {QStringLiteral("ts"), 1'700'000'000'000.9},
                     {QStringLiteral("mac"), QStringLiteral("00")}};
    const auto opened = ChannelSignature::open(info, kSignedAt);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->timestamp, 1'700'000'000'000);
}

TEST(ChannelSignatureTest, VerifiesOnlyAuthenticUnreplayedMessages)
{
    const ChannelSignature signature(tokenOf('k'));
    const QJsonObject payload{{QStringLiteral("keys"), QJsonArray{QStringLiteral("snap"), QStringLiteral("é")}},
                              {QStringLiteral("n"), 0.1}};
    const QJsonObject good = transported(*signature.sign(kName, payload, kSignedAt, QStringLiteral("nonce-1")));

    qv::NonceLedger ledger;
    EXPECT_EQ(signature.verify(kName, good, kSignedAt, ledger), payload);
    EXPECT_EQ(rejectionOf(signature.verify(kName, good, kSignedAt + 1s, ledger)), Rejection::replayed);
    qv::NonceLedger otherObserver;
    EXPECT_EQ(signature.verify(kName, good, kSignedAt, otherObserver), payload);

    auto forgedBy = [&](const char* name, QJsonObject info,
                        const ChannelSignature& verifier = ChannelSignature(tokenOf('k'))) {
        SCOPED_TRACE(name);
        qv::NonceLedger fresh;
        EXPECT_EQ(rejectionOf(verifier.verify(kName, info, kSignedAt, fresh)), Rejection::forged);
    };
    QJsonObject added = good;
    added.insert(QStringLiteral("extra"), 1);
    forgedBy("a key added after signing", added);
    forgedBy("another key", good, ChannelSignature(tokenOf('x')));
    QJsonObject shortMac = good;
    shortMac.insert(QStringLiteral("mac"), good.value(u"mac").toString().left(62));
    forgedBy("31 code bytes", shortMac);
    QJsonObject longMac = good;
    longMac.insert(QStringLiteral("mac"), QString(good.value(u"mac").toString() + QStringLiteral("00")));
    forgedBy("33 code bytes", longMac);
    qv::NonceLedger other;
    EXPECT_EQ(rejectionOf(signature.verify(QStringLiteral("app.quorvelle.showPreferences"), good, kSignedAt, other)),
              Rejection::forged);

    QJsonObject upper = good;
    upper.insert(QStringLiteral("mac"), good.value(u"mac").toString().toUpper());
    qv::NonceLedger third;
    EXPECT_EQ(signature.verify(kName, upper, kSignedAt, third), payload);
}

TEST(NonceLedgerTest, RemembersANonceForItsWindowOnly)
{
    qv::NonceLedger ledger;
    EXPECT_TRUE(ledger.admit(QStringLiteral("a"), kSignedAt, 60s));
    EXPECT_FALSE(ledger.admit(QStringLiteral("a"), kSignedAt + 59'999ms, 60s));
    EXPECT_TRUE(ledger.admit(QStringLiteral("a"), kSignedAt + 60s, 60s)) << "forgotten at the next admission";

    // Stamped ahead of the clock (the wall clock went back): kept.
    EXPECT_TRUE(ledger.admit(QStringLiteral("b"), kSignedAt + 1h, 60s));
    EXPECT_FALSE(ledger.admit(QStringLiteral("b"), kSignedAt + 2min, 60s));
}

TEST(NonceLedgerTest, ConcurrentDeliveriesOfOneNonceAdmitExactlyOne)
{
    qv::NonceLedger ledger;
    std::atomic<int> admitted = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (ledger.admit(QStringLiteral("same"), kSignedAt, 60s))
                ++admitted;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(admitted, 1);
}

}  // namespace
