#include "PowerHelperDaemon/PowerInputs.h"

namespace qv::powerhelper {

namespace {

const QString upower = QStringLiteral("org.freedesktop.UPower");

}  // namespace

PowerInputs::PowerInputs(HelperEngine& engine, const QString& sysfsRoot, Clock clock, QDBusConnection bus,
                         QObject* parent)
    : QObject(parent), m_engine(engine), m_power(sysfsRoot), m_thermal(sysfsRoot), m_clock(std::move(clock)),
      m_bus(std::move(bus))
{
}

void PowerInputs::start()
{
    reportSource();
    m_lastThermal = m_thermal.read();
    m_engine.thermalChanged(*m_lastThermal, m_clock());
    if (!m_bus.isConnected())
        return;  // the tick still finds every change
    // An empty path takes the signal from every object of UPower's: the daemon's and each device's.
    m_bus.connect(upower, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), this, SLOT(onUPowerSignal()));
    for (const char* member : {"DeviceAdded", "DeviceRemoved"})
        m_bus.connect(upower, QStringLiteral("/org/freedesktop/UPower"), upower, QLatin1String(member), this,
                      SLOT(onUPowerSignal()));
}

void PowerInputs::tick()
{
    if (m_power.read() != m_lastReading)
        reportSource();
    const ThermalState thermal = m_thermal.read();
    if (thermal != m_lastThermal) {
        m_lastThermal = thermal;
        m_engine.thermalChanged(thermal, m_clock());
    }
}

void PowerInputs::onUPowerSignal()
{
    reportSource();
}

void PowerInputs::reportSource()
{
    m_lastReading = m_power.read();
    m_engine.sourceChanged(m_lastReading->source, m_lastReading->batteryPercent);
}

}  // namespace qv::powerhelper

#include "moc_PowerInputs.cpp"
