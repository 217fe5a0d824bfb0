#pragma once

#include <QCborMap>

#include "PowerHelperCore/BatteryKeepAwake.h"

namespace qv::powerhelper {

/// A client's keep-awake lease request. Its floor is always normalised and its lease always within 30…120 s, however
/// it was built or whatever a peer sent.
class KeepAwakeRequest final {
public:
    static constexpr qint64 leaseMin = 30;
    static constexpr qint64 leaseMax = 120;

    KeepAwakeRequest(bool allowBattery, qint64 batteryFloorPercent, qint64 leaseSeconds);

    static qint64 clampedLease(qint64 value);

    bool allowBattery() const { return m_allowBattery; }
    qint64 batteryFloorPercent() const { return m_floor; }
    qint64 leaseSeconds() const { return m_lease; }
    BatteryKeepAwake battery() const { return {m_allowBattery, m_floor}; }

    /// "allowBattery" (Bool), "batteryFloorPercent", "leaseSeconds" (integers), in this order.
    QCborMap toCbor() const;
    /// Never fails: a missing key, a value of another CBOR type or an integer outside 64 bits reads as false or 0,
    /// and the result is normalised as the constructor does.
    static KeepAwakeRequest fromCbor(const QCborMap& map);

    bool operator==(const KeepAwakeRequest&) const = default;

private:
    bool m_allowBattery;
    qint64 m_floor;
    qint64 m_lease;
};

size_t qHash(const KeepAwakeRequest& request, size_t seed = 0);

}  // namespace qv::powerhelper
