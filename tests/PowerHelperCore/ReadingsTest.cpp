#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "PowerHelperCore/PowerSupplyReader.h"

namespace qv::powerhelper {
namespace {

using Files = QList<std::pair<QString, QString>>;
using Supplies = QList<std::pair<QString, Files>>;

/// A sysfs tree under a temporary folder: class/<subsystem>/<entry>/<attribute>.
void write(const QString& root, const QString& subsystem, const Supplies& entries)
{
    for (const auto& [entry, files] : entries) {
        const QString folder = root + QStringLiteral("/class/") + subsystem + QLatin1Char('/') + entry;
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const auto& [name, value] : files) {
            QFile file(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(value.toUtf8() + '\n');
        }
    }
}

Files mains(const char* online)
{
    return {{QStringLiteral("type"), QStringLiteral("Mains")}, {QStringLiteral("online"), QString::fromLatin1(online)}};
}

Files battery(const char* status, Files values)
{
    values.prepend({QStringLiteral("status"), QString::fromLatin1(status)});
    values.prepend({QStringLiteral("type"), QStringLiteral("Battery")});
    return values;
}

Files capacity(const char* percent)
{
    return {{QStringLiteral("capacity"), QString::fromLatin1(percent)}};
}

TEST(PowerSupplyReaderTest, sourceAndLevelFromFixtureTrees)
{
    const struct {
        const char* name;
        Supplies supplies;
        PowerReading expected;
    } cases[] = {
        {"laptop on mains",
         {{"AC", mains("1")}, {"BAT0", battery("Charging", capacity("40"))}},
         {PowerSource::ac, std::nullopt}},
        {"laptop on battery",
         {{"AC", mains("0")}, {"BAT0", battery("Discharging", capacity("63"))}},
         {PowerSource::internalBattery, 63}},
        {"charging without mains entry",
         {{"BAT0", battery("Charging", capacity("63"))}},
         {PowerSource::ac, std::nullopt}},
        {"held at a threshold",
         {{"AC", mains("0")}, {"BAT0", battery("Not charging", capacity("80"))}},
         {PowerSource::ac, std::nullopt}},
        {"two batteries",
         {{"BAT0", battery("Discharging", capacity("30"))}, {"BAT1", battery("Discharging", capacity("90"))}},
         {PowerSource::internalBattery, 30}},
        {"energy values only",
         {{"BAT0", battery("Discharging", {{QStringLiteral("energy_now"), QStringLiteral("25000000")},
                                           {QStringLiteral("energy_full"), QStringLiteral("50000000")}})}},
         {PowerSource::internalBattery, 50}},
        {"charge values only",
         {{"BAT0", battery("Discharging", {{QStringLiteral("charge_now"), QStringLiteral("1000")},
                                           {QStringLiteral("charge_full"), QStringLiteral("4000")}})}},
         {PowerSource::internalBattery, 25}},
        {"wireless mouse alone",
         {{"hidpp_battery_0", battery("Discharging", Files{{QStringLiteral("scope"), QStringLiteral("Device")},
                                                           {QStringLiteral("capacity"), QStringLiteral("5")}})}},
         {PowerSource::ac, std::nullopt}},
        {"mouse beside a discharging battery",
         {{"BAT0", battery("Discharging", capacity("44"))},
          {"hid-mouse", battery("Charging", Files{{QStringLiteral("scope"), QStringLiteral("Device")}})}},
         {PowerSource::internalBattery, 44}},
        {"desktop without supplies", {}, {PowerSource::ac, std::nullopt}},
        {"ups on battery",
         {{"ups",
           {{QStringLiteral("type"), QStringLiteral("UPS")},
            {QStringLiteral("status"), QStringLiteral("Discharging")}}}},
         {PowerSource::ups, std::nullopt}},
        {"battery absent",
         {{"BAT0", battery("Discharging", Files{{QStringLiteral("present"), QStringLiteral("0")}})}},
         {PowerSource::ac, std::nullopt}},
        // Bad values: the percent is absent, nothing breaks.
        {"non-numeric",
         {{"BAT0", battery("Discharging", capacity("lots"))}},
         {PowerSource::internalBattery, std::nullopt}},
        {"negative", {{"BAT0", battery("Discharging", capacity("-5"))}}, {PowerSource::internalBattery, std::nullopt}},
        {"empty", {{"BAT0", battery("Discharging", capacity(""))}}, {PowerSource::internalBattery, std::nullopt}},
        {"huge",
         {{"BAT0", battery("Discharging", capacity("99999999999999999999999"))}},
         {PowerSource::internalBattery, std::nullopt}},
        {"zero full",
         {{"BAT0", battery("Discharging", {{QStringLiteral("energy_now"), QStringLiteral("5")},
                                           {QStringLiteral("energy_full"), QStringLiteral("0")}})}},
         {PowerSource::internalBattery, std::nullopt}},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("class/power_supply"))));
        Supplies named;
        write(root.path(), QStringLiteral("power_supply"), c.supplies);
        EXPECT_EQ(PowerSupplyReader(root.path()).read(), c.expected) << c.name;
    }
    QTemporaryDir empty;
    EXPECT_EQ(PowerSupplyReader(empty.path()).inputs().providingType, std::nullopt);
    EXPECT_EQ(PowerSupplyReader(empty.path()).read(), (PowerReading{PowerSource::unknown, std::nullopt}));
}

Files zone(const char* temp, QList<std::pair<const char*, const char*>> trips)
{
    Files files{{QStringLiteral("temp"), QString::fromLatin1(temp)}};
    int n = 0;
    for (const auto& [type, at] : trips) {
        files.append({QStringLiteral("trip_point_%1_type").arg(n), QString::fromLatin1(type)});
        files.append({QStringLiteral("trip_point_%1_temp").arg(n), QString::fromLatin1(at)});
        ++n;
    }
    return files;
}

TEST(ThermalReaderTest, highestStateOverZones)
{
    const struct {
        const char* name;
        Supplies zones;
        ThermalState expected;
    } cases[] = {
        {"no zone", {}, ThermalState::nominal},
        {"below every trip",
         {{"thermal_zone0", zone("40000", {{"active", "50000"}, {"critical", "100000"}})}},
         ThermalState::nominal},
        {"active",
         {{"thermal_zone0", zone("55000", {{"active", "50000"}, {"critical", "100000"}})}},
         ThermalState::fair},
        {"passive", {{"thermal_zone0", zone("85000", {{"passive", "80000"}})}}, ThermalState::serious},
        {"hot", {{"thermal_zone0", zone("90000", {{"hot", "90000"}})}}, ThermalState::serious},
        {"critical",
         {{"thermal_zone0", zone("105000", {{"active", "50000"}, {"critical", "100000"}})}},
         ThermalState::critical},
        {"disabled trip",
         {{"thermal_zone0", zone("5000", {{"critical", "0"}, {"hot", "-273000"}})}},
         ThermalState::nominal},
        {"highest over zones",
         {{"thermal_zone0", zone("55000", {{"active", "50000"}})},
          {"thermal_zone1", zone("85000", {{"passive", "80000"}})}},
         ThermalState::serious},
        {"unreadable zone skipped",
         {{"thermal_zone0", zone("hot", {{"critical", "1"}})}, {"thermal_zone1", zone("55000", {{"active", "50000"}})}},
         ThermalState::fair},
        {"empty and huge",
         {{"thermal_zone0", zone("", {{"critical", "1"}})},
          {"thermal_zone1", zone("999999999999999999999", {{"critical", "1"}})}},
         ThermalState::nominal},
        {"bad trip value",
         {{"thermal_zone0", zone("55000", {{"critical", "soon"}, {"active", "50000"}})}},
         ThermalState::fair},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        write(root.path(), QStringLiteral("thermal"), c.zones);
        EXPECT_EQ(ThermalReader(root.path()).read(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace qv::powerhelper
