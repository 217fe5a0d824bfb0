#include "Energy/EnergySettings.h"

#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"

namespace qv::energy {

using powerhelper::BatteryKeepAwake;

EnergySettings::EnergySettings(LidPolicy lidPolicyOnAC, bool stayAwakeOnBattery, qint64 batteryFloorPercent)
    : m_policy(lidPolicyOnAC), m_battery(stayAwakeOnBattery),
      m_floor(BatteryKeepAwake::normalizedFloor(batteryFloorPercent))
{
}

void EnergySettings::setBatteryFloorPercent(qint64 percent)
{
    m_floor = BatteryKeepAwake::normalizedFloor(percent);
}

QJsonValue EnergySettings::toJson() const
{
    return json::orderedObject({
        {QStringLiteral("lidPolicyOnAC"), rawString(m_policy)},
        {QStringLiteral("stayAwakeOnBattery"), m_battery},
        {QStringLiteral("batteryFloorPercent"), m_floor},
    });
}

json::Decoded<EnergySettings> EnergySettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    return EnergySettings(lenient<LidPolicy>(o, u"lidPolicyOnAC").value_or(LidPolicy::sleep),
                          lenient<bool>(o, u"stayAwakeOnBattery").value_or(false),
                          lenient<qint64>(o, u"batteryFloorPercent").value_or(BatteryKeepAwake::defaultFloor));
}

bool LidPolicyEngine::decide(LidPolicy policy, bool onAC, std::optional<qint64> batteryPercent,
                             const BatteryKeepAwake& battery)
{
    if (policy == LidPolicy::sleep)
        return false;
    if (onAC)
        return true;
    return battery.enabled() && batteryPercent && *batteryPercent > battery.floorPercent();
}

}  // namespace qv::energy
