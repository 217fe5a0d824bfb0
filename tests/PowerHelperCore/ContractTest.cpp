#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborValue>

#include "PowerHelperCore/HelperStatus.h"
#include "PowerHelperCore/KeepAwakeRequest.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "PowerHelperCore/PowerReading.h"

namespace qv::powerhelper {
namespace {

using K = HelperReason::Kind;
namespace PHI = PowerHelperInterface;

TEST(BatteryKeepAwakeTest, floorRuleGivesAStepWithinTheRange)
{
    const struct {
        qint64 in;
        qint64 out;
    } cases[] = {{0, 15},
                 {-40, 15},
                 {17, 15},
                 {18, 20},
                 {22, 20},
                 {23, 25},
                 {95, 95},
                 {96, 95},
                 {200, 95},
                 {std::numeric_limits<qint64>::min(), 15},
                 {std::numeric_limits<qint64>::max(), 95}};
    for (const auto& c : cases) {
        EXPECT_EQ(BatteryKeepAwake::normalizedFloor(c.in), c.out) << c.in;
        EXPECT_EQ(BatteryKeepAwake(true, c.in).floorPercent(), c.out) << c.in;
    }
    EXPECT_EQ(BatteryKeepAwake::off(), BatteryKeepAwake(false, 20));
}

TEST(KeepAwakeRequestTest, floorAndLeaseAreNormalisedWhenBuiltAndWhenDecoded)
{
    const struct {
        qint64 floor;
        qint64 expectedFloor;
        qint64 lease;
        qint64 expectedLease;
    } cases[] = {{0, 15, 0, 30},   {17, 15, 29, 30},   {18, 20, 30, 30},
                 {23, 25, 60, 60}, {96, 95, 121, 120}, {1000, 95, 10000, 120}};
    for (const auto& c : cases) {
        const KeepAwakeRequest built(true, c.floor, c.lease);
        EXPECT_EQ(built.batteryFloorPercent(), c.expectedFloor);
        EXPECT_EQ(built.leaseSeconds(), c.expectedLease);
        QCborMap raw;
        raw.insert(QStringLiteral("allowBattery"), true);
        raw.insert(QStringLiteral("batteryFloorPercent"), c.floor);
        raw.insert(QStringLiteral("leaseSeconds"), c.lease);
        EXPECT_EQ(KeepAwakeRequest::fromCbor(raw), built);
    }
}

TEST(KeepAwakeRequestTest, roundTripsInTheKeyOrderOfTheWire)
{
    const KeepAwakeRequest request(true, 35, 60);
    const QCborMap map = request.toCbor();
    ASSERT_EQ(map.size(), 3);
    EXPECT_EQ(map.keys(), (QList<QCborValue>{QStringLiteral("allowBattery"), QStringLiteral("batteryFloorPercent"),
                                             QStringLiteral("leaseSeconds")}));
    EXPECT_TRUE(map.value(QStringLiteral("allowBattery")).isBool());
    EXPECT_TRUE(map.value(QStringLiteral("leaseSeconds")).isInteger());
    const QByteArray bytes = map.toCborValue().toCbor();
    EXPECT_EQ(KeepAwakeRequest::fromCbor(QCborValue::fromCbor(bytes).toMap()), request);
}

// Each field read strictly: another CBOR type, or an integer outside 64 bits, is missing (false or 0) and then
// normalised like any other value.
TEST(KeepAwakeRequestTest, mistypedOrMissingFieldsReadAsFalseOrZero)
{
    const auto hugeUnsigned = QCborValue::fromCbor(QByteArray::fromHex("1bffffffffffffffff"));
    const struct {
        const char* name;
        QCborValue allow;
        QCborValue floor;
        QCborValue lease;
    } cases[] = {
        {"empty", QCborValue(), QCborValue(), QCborValue()},
        {"text everywhere", QStringLiteral("true"), QStringLiteral("50"), QStringLiteral("90")},
        {"integer for a Bool, Bool for integers", 1, true, true},
        {"doubles", QCborValue(), 50.0, 90.0},
        {"past 64 bits", QCborValue(), hugeUnsigned, hugeUnsigned},
        {"arrays", QCborArray{true}, QCborArray{50}, QCborArray{90}},
    };
    for (const auto& c : cases) {
        QCborMap map;
        if (!c.allow.isUndefined())
            map.insert(QStringLiteral("allowBattery"), c.allow);
        if (!c.floor.isUndefined())
            map.insert(QStringLiteral("batteryFloorPercent"), c.floor);
        if (!c.lease.isUndefined())
            map.insert(QStringLiteral("leaseSeconds"), c.lease);
        EXPECT_EQ(KeepAwakeRequest::fromCbor(map), KeepAwakeRequest(false, 15, 30)) << c.name;
    }
}

TEST(HelperStatusTest, onlyARefusalCarriesACode)
{
    for (const K kind : qv::allCases<K>()) {
        const HelperReason reason = kind == K::mechanismRefused ? HelperReason::refused(-2) : HelperReason::of(kind);
        const HelperStatus status(reason.holds(), reason, HelperMechanism::pmset, QStringLiteral("42"));
        const QCborMap map = status.toCbor();
        QList<QCborValue> keys{QStringLiteral("engaged"), QStringLiteral("reason")};
        if (kind == K::mechanismRefused)
            keys.append(QStringLiteral("code"));
        keys << QStringLiteral("mechanism") << QStringLiteral("build");
        EXPECT_EQ(map.keys(), keys) << reason.archiveName().toStdString();
        if (kind == K::mechanismRefused) {
            EXPECT_EQ(map.value(QStringLiteral("code")).toInteger(), -2);
        }
        const auto back = HelperStatus::fromCbor(QCborValue::fromCbor(map.toCborValue().toCbor()).toMap());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, status);
    }
}

TEST(HelperStatusTest, reasonsByArchiveNameAndHolds)
{
    for (const K kind : qv::allCases<K>()) {
        const HelperReason r = HelperReason::fromArchiveName(qv::rawString(kind), 7);
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.holds(), kind == K::onAC || kind == K::batteryAboveFloor);
    }
    EXPECT_EQ(HelperReason::fromArchiveName(QString(), 3), HelperReason::of(K::noRequest));
    EXPECT_EQ(HelperReason::fromArchiveName(QStringLiteral("OnAC"), 3), HelperReason::of(K::noRequest));
    EXPECT_EQ(HelperReason::fromArchiveName(QStringLiteral("mechanismRefused"), -3), HelperReason::refused(-3));
    EXPECT_NE(HelperReason::refused(-1), HelperReason::refused(-2));
    EXPECT_FALSE(HelperReason::refused(0).holds());
    EXPECT_FALSE(HelperReason::refused(5).holds());
}

QCborMap statusMap(std::initializer_list<std::pair<const char*, QCborValue>> entries)
{
    QCborMap map;
    for (const auto& [key, value] : entries)
        map.insert(QString::fromLatin1(key), value);
    return map;
}

TEST(HelperStatusTest, decodingRules)
{
    const QCborValue tooBig = qint64(std::numeric_limits<qint32>::max()) + 1;
    const QCborValue tooSmall = qint64(std::numeric_limits<qint32>::min()) - 1;
    const struct {
        const char* name;
        QCborMap map;
        std::optional<HelperStatus> expected;
    } cases[] = {
        {"no mechanism",
         statusMap({{"engaged", true}, {"reason", QStringLiteral("onAC")}, {"build", QStringLiteral("1")}}),
         std::nullopt},
        {"unknown mechanism", statusMap({{"mechanism", QStringLiteral("logind")}}), std::nullopt},
        {"mechanism in another case", statusMap({{"mechanism", QStringLiteral("PMSET")}}), std::nullopt},
        {"mechanism as bytes", statusMap({{"mechanism", QByteArray("pmset")}}), std::nullopt},
        {"mechanism as integer", statusMap({{"mechanism", 2}}), std::nullopt},
        {"only a mechanism", statusMap({{"mechanism", QStringLiteral("rootDomain")}}),
         HelperStatus(false, HelperReason::of(K::noRequest), HelperMechanism::rootDomain, QString())},
        {"unknown reason", statusMap({{"reason", QStringLiteral("sleepy")}, {"mechanism", QStringLiteral("pmset")}}),
         HelperStatus(false, HelperReason::of(K::noRequest), HelperMechanism::pmset, QString())},
        {"refusal without code",
         statusMap({{"reason", QStringLiteral("mechanismRefused")}, {"mechanism", QStringLiteral("assertion")}}),
         HelperStatus(false, HelperReason::refused(0), HelperMechanism::assertion, QString())},
        {"code past 32 bits",
         statusMap({{"reason", QStringLiteral("mechanismRefused")},
                    {"code", tooBig},
                    {"mechanism", QStringLiteral("pmset")}}),
         HelperStatus(false, HelperReason::refused(0), HelperMechanism::pmset, QString())},
        {"code below 32 bits",
         statusMap({{"reason", QStringLiteral("mechanismRefused")},
                    {"code", tooSmall},
                    {"mechanism", QStringLiteral("pmset")}}),
         HelperStatus(false, HelperReason::refused(0), HelperMechanism::pmset, QString())},
        {"code as text",
         statusMap({{"reason", QStringLiteral("mechanismRefused")},
                    {"code", QStringLiteral("-2")},
                    {"mechanism", QStringLiteral("pmset")}}),
         HelperStatus(false, HelperReason::refused(0), HelperMechanism::pmset, QString())},
        {"code on another reason",
         statusMap({{"engaged", true},
                    {"reason", QStringLiteral("onAC")},
                    {"code", 9},
                    {"mechanism", QStringLiteral("pmset")}}),
         HelperStatus(true, HelperReason::of(K::onAC), HelperMechanism::pmset, QString())},
        {"mistyped engaged, reason and build",
         statusMap({{"engaged", 1}, {"reason", 3}, {"mechanism", QStringLiteral("pmset")}, {"build", 12}}),
         HelperStatus(false, HelperReason::of(K::noRequest), HelperMechanism::pmset, QString())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelperStatus::fromCbor(c.map), c.expected) << c.name;
}

TEST(PowerHelperInterfaceTest, callsAndTheirRecords)
{
    using R = PHI::Record;
    const auto& calls = PHI::make();
    ASSERT_EQ(calls.size(), 4u);
    const struct {
        const char* selector;
        PHI::Call call;
        R argument;
        R reply;
    } expected[] = {{"hold:reply:", PHI::Call::hold, R::request, R::status},
                    {"releaseWithReply:", PHI::Call::release, R::none, R::status},
                    {"statusWithReply:", PHI::Call::status, R::none, R::status},
                    {"versionWithReply:", PHI::Call::version, R::none, R::version}};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].selector, expected[i].selector);
        EXPECT_EQ(calls[i].call, expected[i].call);
        EXPECT_EQ(calls[i].argument, expected[i].argument);
        EXPECT_EQ(calls[i].reply, expected[i].reply);
        EXPECT_EQ(PHI::specFor(QString::fromLatin1(expected[i].selector))->call, expected[i].call);
    }
    EXPECT_FALSE(PHI::specFor(QStringLiteral("hold")).has_value());
    EXPECT_EQ(PHI::protocolVersion, 1);
    EXPECT_EQ(PHI::socketPath, "/run/quorvelle/power-helper.sock");
    EXPECT_FALSE(PHI::limits().problem().has_value());
}

TEST(PowerHelperInterfaceTest, argumentSchemas)
{
    const KeepAwakeRequest request(true, 40, 60);
    EXPECT_EQ(PHI::readHoldArguments(PHI::holdArguments(request)), request);
    QCborMap extra = PHI::holdArguments(request);
    extra.insert(QStringLiteral("more"), 1);
    EXPECT_FALSE(PHI::readHoldArguments(extra).has_value());
    EXPECT_FALSE(PHI::readHoldArguments(QCborMap{{QStringLiteral("request"), QCborArray{}}}).has_value());
    EXPECT_FALSE(PHI::readHoldArguments(QCborMap{}).has_value());
    // The record inside never fails: an empty one is the clamped default.
    EXPECT_EQ(PHI::readHoldArguments(QCborMap{{QStringLiteral("request"), QCborMap{}}}), KeepAwakeRequest(false, 0, 0));

    const HelperStatus status(true, HelperReason::of(K::onAC), HelperMechanism::pmset, QStringLiteral("7"));
    EXPECT_EQ(PHI::readStatusArguments(PHI::statusArguments(status)), status);
    EXPECT_FALSE(PHI::readStatusArguments(QCborMap{{QStringLiteral("status"), QCborMap{}}}).has_value());
    EXPECT_FALSE(PHI::readStatusArguments(QCborMap{}).has_value());

    const auto version = PHI::readVersionArguments(PHI::versionArguments(1, QStringLiteral("b")));
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->version, 1);
    EXPECT_EQ(version->build, QStringLiteral("b"));
    EXPECT_FALSE(PHI::readVersionArguments(QCborMap{{QStringLiteral("version"), 1}}).has_value());
    EXPECT_FALSE(PHI::readVersionArguments(QCborMap{{QStringLiteral("version"), QStringLiteral("1")},
                                                    {QStringLiteral("build"), QStringLiteral("b")}})
                     .has_value());
    EXPECT_TRUE(PHI::areEmptyArguments(QCborMap{}));
    EXPECT_FALSE(PHI::areEmptyArguments(QCborMap{{QStringLiteral("x"), 1}}));
}

TEST(PowerReadingTest, providingTypeAndInternalPercent)
{
    auto battery = [](QVariant current, QVariant max, QString type = QStringLiteral("InternalBattery")) {
        return QVariantMap{{QStringLiteral("Type"), type},
                           {QStringLiteral("Current Capacity"), current},
                           {QStringLiteral("Max Capacity"), max}};
    };
    const struct {
        const char* name;
        std::optional<QString> type;
        QList<QVariantMap> sources;
        PowerReading expected;
    } cases[] = {
        {"mains", QStringLiteral("AC Power"), {battery(50, 100)}, {PowerSource::ac, std::nullopt}},
        {"ups", QStringLiteral("UPS Power"), {}, {PowerSource::ups, std::nullopt}},
        {"none", std::nullopt, {}, {PowerSource::unknown, std::nullopt}},
        {"other text", QStringLiteral("Solar"), {battery(50, 100)}, {PowerSource::unknown, std::nullopt}},
        {"battery", QStringLiteral("Battery Power"), {battery(50, 100)}, {PowerSource::internalBattery, 50}},
        {"rounded half away", QStringLiteral("Battery Power"), {battery(1, 8)}, {PowerSource::internalBattery, 13}},
        {"not clamped", QStringLiteral("Battery Power"), {battery(150, 100)}, {PowerSource::internalBattery, 150}},
        {"skips unqualified",
         QStringLiteral("Battery Power"),
         {battery(50, 0), battery(QStringLiteral("5"), 10), battery(10, 20, QStringLiteral("UPS")), battery(3, 4)},
         {PowerSource::internalBattery, 75}},
        {"none qualifies",
         QStringLiteral("Battery Power"),
         {battery(5, -1), battery(5.0, 10)},
         {PowerSource::internalBattery, std::nullopt}},
        {"past 64 bits",
         QStringLiteral("Battery Power"),
         {battery(std::numeric_limits<qint64>::max(), 1)},
         {PowerSource::internalBattery, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PowerReading::fromProvidingType(c.type, c.sources), c.expected) << c.name;
}

}  // namespace
}  // namespace qv::powerhelper
