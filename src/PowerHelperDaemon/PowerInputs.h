#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QObject>

#include "PowerHelperCore/HelperEngine.h"
#include "PowerHelperCore/PowerSupplyReader.h"

namespace qv::powerhelper {

/// Feeds the engine the power source and the thermal state from sysfs. UPower's signals on the system bus
/// (its own and its devices' `PropertiesChanged`, `DeviceAdded`, `DeviceRemoved`) re-read the source at once;
/// Linux announces neither thermal changes nor every change of the battery level, and UPower may be absent, so
/// each tick reads both again and reports what differs from what was last reported. Lives on the main thread.
class PowerInputs final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<BootTime()>;

    PowerInputs(HelperEngine& engine, const QString& sysfsRoot, Clock clock,
                QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    /// Reports the current source and thermal state, then listens to UPower.
    void start();
    void tick();

private Q_SLOTS:
    // String-based, as QtDBus connects signals only so.
    void onUPowerSignal();

private:
    void reportSource();

    HelperEngine& m_engine;
    PowerSupplyReader m_power;
    ThermalReader m_thermal;
    Clock m_clock;
    QDBusConnection m_bus;
    std::optional<PowerReading> m_lastReading;
    std::optional<ThermalState> m_lastThermal;
};

}  // namespace qv::powerhelper
