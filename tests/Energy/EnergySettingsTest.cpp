#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Energy/EnergySettings.h"
#include "Energy/PowerHelperRegistration.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::energy {
namespace {

using powerhelper::BatteryKeepAwake;

struct Store {
    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    SettingsStore settings{memory, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
};

TEST(EnergySettingsTest, storedRecordsDecodeLenientlyWithTheReadersLines)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        EnergySettings expected;
        QStringList lines;
    };
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, EnergySettings{}, {}},
        {"only the policy", R"({"lidPolicyOnAC":"stayAwake"})", {LidPolicy::stayAwake, false, 20}, {}},
        {"a misspelt policy",
         R"({"lidPolicyOnAC":"stayawake","stayAwakeOnBattery":true,"batteryFloorPercent":40})",
         {LidPolicy::sleep, true, 40},
         {QStringLiteral("preferência 'lidPolicyOnAC' ignorada: valor desconhecido 'stayawake'")}},
        {"a text for the battery choice", R"({"lidPolicyOnAC":"stayAwake","stayAwakeOnBattery":"yes"})",
         {LidPolicy::stayAwake, false, 20},
         {QStringLiteral("preferência 'stayAwakeOnBattery' ignorada: esperava booleano, encontrou texto")}},
        {"a fractional floor", R"({"batteryFloorPercent":22.5})", EnergySettings{},
         {QStringLiteral("preferência 'batteryFloorPercent' ignorada: número 22.5 não é inteiro")}},
        {"an array", R"([1,2])", EnergySettings{}, {}},
        {"a text", R"("stayAwake")", EnergySettings{}, {}},
        {"not JSON", "{", EnergySettings{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store store;
        if (c.stored) {
            ASSERT_TRUE(store.memory->set(*c.stored, EnergySettings::key()));
        }
        qv::test::LogCapture capture;
        EXPECT_EQ(store.settings.load(EnergySettings::key(), EnergySettings{}), c.expected);
        EXPECT_EQ(capture.messages(), c.lines);
    }
}

TEST(EnergySettingsTest, everyWayInNormalisesTheFloor)
{
    const std::vector<std::pair<qint64, qint64>> floors{{0, 15},  {17, 15}, {18, 20},  {22, 20},
                                                         {23, 25}, {95, 95}, {100, 95}, {-5, 15}};
    for (const auto& [given, normalised] : floors) {
        SCOPED_TRACE(given);
        Store store;
        ASSERT_TRUE(store.memory->set(QStringLiteral(R"({"batteryFloorPercent":%1})").arg(given).toUtf8(),
                                          EnergySettings::key()));
        EXPECT_EQ(store.settings.load(EnergySettings::key(), EnergySettings{}).batteryFloorPercent(), normalised);
        EnergySettings assigned;
        assigned.setBatteryFloorPercent(given);
        EXPECT_EQ(assigned.batteryFloorPercent(), normalised);
        EXPECT_EQ(EnergySettings(LidPolicy::stayAwake, true, given).batteryFloorPercent(), normalised);
        EXPECT_EQ(EnergySettings(LidPolicy::stayAwake, true, given).battery(), BatteryKeepAwake(true, normalised));
    }
}

TEST(EnergySettingsTest, storesItsMembersInTheirOrder)
{
    Store store;
    ASSERT_TRUE(store.settings.save(EnergySettings{}, EnergySettings::key()));
    EXPECT_EQ(store.memory->data(EnergySettings::key()),
              QByteArray(R"({"lidPolicyOnAC":"sleep","stayAwakeOnBattery":false,"batteryFloorPercent":20})"));
    ASSERT_TRUE(store.settings.save(EnergySettings(LidPolicy::stayAwake, true, 33), EnergySettings::key()));
    EXPECT_EQ(store.memory->data(EnergySettings::key()),
              QByteArray(R"({"lidPolicyOnAC":"stayAwake","stayAwakeOnBattery":true,"batteryFloorPercent":35})"));
    EXPECT_EQ(store.settings.load(EnergySettings::key(), EnergySettings{}),
              EnergySettings(LidPolicy::stayAwake, true, 35));
}

TEST(EnergySettingsTest, policiesAreReadFromTheirExactNames)
{
    EXPECT_EQ(enumFromString<LidPolicy>(u"sleep"), LidPolicy::sleep);
    EXPECT_EQ(enumFromString<LidPolicy>(u"stayAwake"), LidPolicy::stayAwake);
    EXPECT_EQ(enumFromString<LidPolicy>(u"StayAwake"), std::nullopt);
    EXPECT_EQ(enumFromString<LidPolicy>(u""), std::nullopt);
}

TEST(LidPolicyEngineTest, decidesByPolicyPowerAndFloor)
{
    struct Case {
        LidPolicy policy;
        bool onAC;
        std::optional<qint64> percent;
        BatteryKeepAwake battery;
        bool awake;
    };
    const BatteryKeepAwake on{true, 20};
    const BatteryKeepAwake off{false, 20};
    const std::vector<Case> cases{
        {LidPolicy::sleep, true, std::nullopt, on, false},  {LidPolicy::sleep, false, 90, on, false},
        {LidPolicy::stayAwake, true, std::nullopt, off, true}, {LidPolicy::stayAwake, false, 20, on, false},
        {LidPolicy::stayAwake, false, 21, on, true},         {LidPolicy::stayAwake, false, std::nullopt, on, false},
        {LidPolicy::stayAwake, false, 100, off, false},      {LidPolicy::stayAwake, false, 5, off, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << rawString(c.policy).toStdString() << " onAC=" << c.onAC << " percent="
                                        << c.percent.value_or(-1) << " battery=" << c.battery.enabled());
        EXPECT_EQ(LidPolicyEngine::decide(c.policy, c.onAC, c.percent, c.battery), c.awake);
    }
}

TEST(PowerHelperRegistrationTest, statusTextsAndRegistrationFailures)
{
    using S = PowerHelperRegistrationStatus;
    for (const S s : allCases<S>())
        EXPECT_EQ(PowerHelperRegistration::fromRaw(rawString(s)), s);
    for (const char* text : {"Enabled", "ENABLED", "notregistered", "", "approved"})
        EXPECT_EQ(PowerHelperRegistration::fromRaw(QString::fromLatin1(text)), std::nullopt) << text;

    const QString error = QStringLiteral("falhou");
    struct Case {
        std::optional<QString> thrown;
        S after;
        std::optional<QString> failure;
    };
    for (const Case& c : {Case{error, S::requiresApproval, std::nullopt}, Case{error, S::enabled, std::nullopt},
                          Case{error, S::notRegistered, error}, Case{error, S::notFound, error},
                          Case{std::nullopt, S::notFound, std::nullopt},
                          Case{std::nullopt, S::notRegistered, std::nullopt}}) {
        SCOPED_TRACE(rawString(c.after).toStdString());
        EXPECT_EQ(PowerHelperRegistration::failure(c.thrown, c.after), c.failure);
    }
    EXPECT_TRUE(PowerHelperRegistration::isRegistered(S::enabled));
    EXPECT_TRUE(PowerHelperRegistration::isRegistered(S::requiresApproval));
    EXPECT_FALSE(PowerHelperRegistration::isRegistered(S::notRegistered));
    EXPECT_FALSE(PowerHelperRegistration::isRegistered(S::notFound));
}

}  // namespace
}  // namespace qv::energy
