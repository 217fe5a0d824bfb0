#include "PowerHelperCore/PowerSupplyReader.h"

#include <QDir>
#include <QFile>

namespace qv::powerhelper {

namespace {

// Sysfs attributes are one short line; anything longer is not one of them.
std::optional<QString> attribute(const QString& folder, const QString& name)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(4096);
    if (bytes.size() >= 4096)
        return std::nullopt;
    return QString::fromUtf8(bytes).trimmed();
}

/// A non-negative integer below 2^62, so later products stay in range; anything else is unreadable.
std::optional<qint64> count(const QString& folder, const QString& name)
{
    const auto text = attribute(folder, name);
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok || value < 0 || value >= (qint64(1) << 62))
        return std::nullopt;
    return value;
}

std::optional<qint64> signedValue(const QString& folder, const QString& name)
{
    const auto text = attribute(folder, name);
    if (!text || text->isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok || value <= -(qint64(1) << 62) || value >= (qint64(1) << 62))
        return std::nullopt;
    return value;
}

bool isSystemScope(const QString& folder)
{
    return attribute(folder, QStringLiteral("scope")).value_or(QString()) != QLatin1String("Device");
}

QVariantMap batteryDescription(const QString& folder)
{
    QVariantMap description{{QStringLiteral("Type"), QStringLiteral("InternalBattery")}};
    std::optional<qint64> current;
    std::optional<qint64> max;
    if (const auto capacity = count(folder, QStringLiteral("capacity"))) {
        current = *capacity;
        max = 100;
    } else if (count(folder, QStringLiteral("energy_full"))) {
        current = count(folder, QStringLiteral("energy_now"));
        max = count(folder, QStringLiteral("energy_full"));
    } else {
        current = count(folder, QStringLiteral("charge_now"));
        max = count(folder, QStringLiteral("charge_full"));
    }
    if (current)
        description.insert(QStringLiteral("Current Capacity"), *current);
    if (max)
        description.insert(QStringLiteral("Max Capacity"), *max);
    return description;
}

}  // namespace

PowerSupplyReader::PowerSupplyReader(QString sysfsRoot) : m_root(std::move(sysfsRoot)) {}

PowerSupplyReader::Inputs PowerSupplyReader::inputs() const
{
    const QDir dir(m_root + QStringLiteral("/class/power_supply"));
    if (!dir.exists() || !dir.isReadable())
        return {};
    Inputs inputs;
    bool upsDischarging = false;
    bool mainsOnline = false;
    bool batteryCharging = false;
    bool anyBattery = false;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString folder = dir.filePath(name);
        if (!isSystemScope(folder))
            continue;
        const QString type = attribute(folder, QStringLiteral("type")).value_or(QString());
        const QString status = attribute(folder, QStringLiteral("status")).value_or(QString());
        if (type == QLatin1String("UPS")) {
            upsDischarging = upsDischarging || status == QLatin1String("Discharging");
        } else if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
            mainsOnline = mainsOnline || count(folder, QStringLiteral("online")) == 1;
        } else if (type == QLatin1String("Battery")) {
            if (count(folder, QStringLiteral("present")).value_or(1) != 1)
                continue;
            anyBattery = true;
            batteryCharging = batteryCharging || status == QLatin1String("Charging") || status == QLatin1String("Full")
                              || status == QLatin1String("Not charging");
            inputs.sources.append(batteryDescription(folder));
        }
    }
    if (upsDischarging)
        inputs.providingType = QStringLiteral("UPS Power");
    else if (mainsOnline || batteryCharging || !anyBattery)
        inputs.providingType = QStringLiteral("AC Power");
    else
        inputs.providingType = QStringLiteral("Battery Power");
    return inputs;
}

PowerReading PowerSupplyReader::read() const
{
    const Inputs in = inputs();
    return PowerReading::fromProvidingType(in.providingType, in.sources);
}

ThermalReader::ThermalReader(QString sysfsRoot) : m_root(std::move(sysfsRoot)) {}

ThermalState ThermalReader::read() const
{
    const QDir dir(m_root + QStringLiteral("/class/thermal"));
    ThermalState highest = ThermalState::nominal;
    const QStringList zones =
        dir.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& zone : zones) {
        const QString folder = dir.filePath(zone);
        const auto temperature = signedValue(folder, QStringLiteral("temp"));
        if (!temperature)
            continue;
        const QDir zoneDir(folder);
        for (const QString& typeFile :
             zoneDir.entryList({QStringLiteral("trip_point_*_type")}, QDir::Files | QDir::System)) {
            const QString tempFile = typeFile.left(typeFile.size() - 4) + QStringLiteral("temp");
            const auto trip = signedValue(folder, tempFile);
            if (!trip || *trip <= 0 || *temperature < *trip)
                continue;
            const QString type = attribute(folder, typeFile).value_or(QString());
            ThermalState state = ThermalState::nominal;
            if (type == QLatin1String("critical"))
                state = ThermalState::critical;
            else if (type == QLatin1String("hot") || type == QLatin1String("passive"))
                state = ThermalState::serious;
            else if (type == QLatin1String("active"))
                state = ThermalState::fair;
            highest = std::max(highest, state);
        }
    }
    return highest;
}

}  // namespace qv::powerhelper
