#include "PowerHelperCore/KeepAwakeRequest.h"

#include <algorithm>

#include <QHashFunctions>

#include "PowerHelperCore/CborFields.h"

namespace qv::powerhelper {

KeepAwakeRequest::KeepAwakeRequest(bool allowBattery, qint64 batteryFloorPercent, qint64 leaseSeconds)
    : m_allowBattery(allowBattery), m_floor(BatteryKeepAwake::normalizedFloor(batteryFloorPercent)),
      m_lease(clampedLease(leaseSeconds))
{
}

qint64 KeepAwakeRequest::clampedLease(qint64 value)
{
    return std::clamp(value, leaseMin, leaseMax);
}

QCborMap KeepAwakeRequest::toCbor() const
{
    QCborMap map;
    map.insert(QStringLiteral("allowBattery"), m_allowBattery);
    map.insert(QStringLiteral("batteryFloorPercent"), m_floor);
    map.insert(QStringLiteral("leaseSeconds"), m_lease);
    return map;
}

KeepAwakeRequest KeepAwakeRequest::fromCbor(const QCborMap& map)
{
    return {cbor::boolAt(map, QStringLiteral("allowBattery")).value_or(false),
            cbor::int64At(map, QStringLiteral("batteryFloorPercent")).value_or(0),
            cbor::int64At(map, QStringLiteral("leaseSeconds")).value_or(0)};
}

size_t qHash(const KeepAwakeRequest& request, size_t seed)
{
    return qHashMulti(seed, request.allowBattery(), request.batteryFloorPercent(), request.leaseSeconds());
}

}  // namespace qv::powerhelper
