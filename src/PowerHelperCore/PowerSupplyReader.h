#pragma once

#include <optional>

#include <QList>
#include <QVariantMap>

#include "PowerHelperCore/PowerReading.h"

namespace qv::powerhelper {

/// The power source and battery level from `class/power_supply` under a sysfs root ("/sys" in production).
/// Peripheral supplies (scope Device: mice, headsets) never count.
class PowerSupplyReader final {
public:
    struct Inputs {
        /// "AC Power", "Battery Power" or "UPS Power"; nothing when the folder cannot be read.
        std::optional<QString> providingType;
        /// One description per system battery, in name order.
        QList<QVariantMap> sources;
    };

    explicit PowerSupplyReader(QString sysfsRoot = QStringLiteral("/sys"));

    Inputs inputs() const;
    PowerReading read() const;

private:
    QString m_root;
};

/// The highest thermal state over `class/thermal/thermal_zone*`: a zone at a critical trip point is critical, at a
/// hot or passive one serious, at an active one fair. Trip points at or below 0 m°C are off; zones without a
/// readable temperature are skipped; no zone is nominal.
class ThermalReader final {
public:
    explicit ThermalReader(QString sysfsRoot = QStringLiteral("/sys"));

    ThermalState read() const;

private:
    QString m_root;
};

}  // namespace qv::powerhelper
