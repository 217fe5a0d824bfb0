#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>

#include "Energy/LidPolicy.h"
#include "PowerHelperCore/BatteryKeepAwake.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::energy {

/// The user's keep-awake choices, JSON under `key()` in the suite domain. The floor is normalised on every way
/// in (construction, assignment, decoding), so no record holds a floor the daemon would read differently.
class EnergySettings final {
public:
    static QString key() { return QStringLiteral("energy.settings"); }

    EnergySettings() = default;
    EnergySettings(LidPolicy lidPolicyOnAC, bool stayAwakeOnBattery, qint64 batteryFloorPercent);

    LidPolicy lidPolicyOnAC() const { return m_policy; }
    void setLidPolicyOnAC(LidPolicy policy) { m_policy = policy; }
    bool stayAwakeOnBattery() const { return m_battery; }
    void setStayAwakeOnBattery(bool on) { m_battery = on; }
    qint64 batteryFloorPercent() const { return m_floor; }
    void setBatteryFloorPercent(qint64 percent);

    powerhelper::BatteryKeepAwake battery() const { return {m_battery, m_floor}; }

    /// "lidPolicyOnAC", "stayAwakeOnBattery", "batteryFloorPercent", in this order.
    QJsonValue toJson() const;
    /// Fails only when the value is not an object; each member is read leniently.
    static json::Decoded<EnergySettings> fromJson(const QJsonValue& value);

    friend bool operator==(const EnergySettings&, const EnergySettings&) = default;

private:
    LidPolicy m_policy = LidPolicy::sleep;
    bool m_battery = false;
    qint64 m_floor = powerhelper::BatteryKeepAwake::defaultFloor;
};

/// Whether one power situation means keeping the machine awake under a policy.
namespace LidPolicyEngine {
bool decide(LidPolicy policy, bool onAC, std::optional<qint64> batteryPercent,
            const powerhelper::BatteryKeepAwake& battery);
}  // namespace LidPolicyEngine

}  // namespace qv::energy
