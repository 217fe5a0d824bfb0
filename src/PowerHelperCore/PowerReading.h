#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QList>
#include <QVariantMap>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::powerhelper {

enum class PowerSource { ac, internalBattery, ups, unknown };

/// What powers the machine, and the internal battery's level when that is the source.
struct PowerReading {
    PowerSource source = PowerSource::unknown;
    std::optional<qint64> batteryPercent;

    /// From the providing type ("AC Power", "Battery Power", "UPS Power"; anything else or none is unknown) and
    /// one description per source. The percent, for the battery only, is the first description whose "Type" is
    /// "InternalBattery" with integer "Current Capacity" and "Max Capacity" > 0: current × 100 / max, rounded,
    /// halves away from zero, not clamped.
    static PowerReading fromProvidingType(const std::optional<QString>& providingType,
                                          const QList<QVariantMap>& sources);

    bool operator==(const PowerReading&) const = default;
};

/// The thermal states the daemon reads, nominal to critical.
enum class ThermalState { nominal = 0, fair = 1, serious = 2, critical = 3 };

}  // namespace qv::powerhelper

template <>
struct qv::EnumTraits<qv::powerhelper::PowerSource> {
    using S = qv::powerhelper::PowerSource;
    static constexpr std::array<EnumEntry<S, std::string_view>, 4> entries{{
        {S::ac, "ac"},
        {S::internalBattery, "internalBattery"},
        {S::ups, "ups"},
        {S::unknown, "unknown"},
    }};
};

template <>
struct qv::EnumTraits<qv::powerhelper::ThermalState> {
    using T = qv::powerhelper::ThermalState;
    static constexpr std::array<EnumEntry<T, int>, 4> entries{{
        {T::nominal, 0},
        {T::fair, 1},
        {T::serious, 2},
        {T::critical, 3},
    }};
};
