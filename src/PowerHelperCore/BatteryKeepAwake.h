#pragma once

#include <QtGlobal>

namespace qv::powerhelper {

/// Whether keep-awake may go on while the machine runs on its internal battery, and down to which level.
struct BatteryKeepAwake {
    static constexpr qint64 floorMin = 15;
    static constexpr qint64 floorMax = 95;
    static constexpr qint64 floorStep = 5;
    static constexpr qint64 defaultFloor = 20;

    BatteryKeepAwake() = default;
    BatteryKeepAwake(bool enabled, qint64 floorPercent) : m_enabled(enabled), m_floor(normalizedFloor(floorPercent)) {}
    static BatteryKeepAwake off() { return {}; }

    /// The one floor rule: clamped to 15…95 and rounded to the nearest step of 5.
    static qint64 normalizedFloor(qint64 value);

    bool enabled() const { return m_enabled; }
    /// Always normalised.
    qint64 floorPercent() const { return m_floor; }

    bool operator==(const BatteryKeepAwake&) const = default;

private:
    bool m_enabled = false;
    qint64 m_floor = defaultFloor;
};

}  // namespace qv::powerhelper
