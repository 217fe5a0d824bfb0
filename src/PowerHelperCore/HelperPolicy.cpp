#include "PowerHelperCore/HelperPolicy.h"

#include <vector>

#include "PowerHelperCore/KeepAwakeRule.h"

namespace qv::powerhelper {

HelperPolicy::HelperPolicy(HelperMechanism mechanism, QString build) : m_mechanism(mechanism), m_build(std::move(build))
{
}

void HelperPolicy::moveClock(BootTime now)
{
    m_lastNow = std::max(m_lastNow, now);
}

void HelperPolicy::expireLeases(BootTime now)
{
    std::vector<qint64> expired;
    for (const auto& [connection, lease] : m_leases) {
        if (lease.expires <= now)
            expired.push_back(connection);
    }
    for (const qint64 connection : expired)
        m_leases.erase(connection);
    if (!expired.empty() && m_leases.empty())
        m_leaseLapsed = true;
}

bool HelperPolicy::thermalClosed() const
{
    return m_thermal.isClosed(m_lastNow);
}

bool HelperPolicy::shouldHold() const
{
    if (thermalClosed())
        return false;
    for (const auto& [connection, lease] : m_leases) {
        if (KeepAwakeRule::shouldHold(m_source, m_batteryPercent, lease.request))
            return true;
    }
    return false;
}

std::optional<HelperPolicy::Action> HelperPolicy::decide()
{
    if (shouldHold()) {
        if (m_engaged)
            return std::nullopt;
        m_engaged = true;
        m_refusal.reset();
        return Action::engage;
    }
    m_refusal.reset();
    if (!m_engaged)
        return std::nullopt;
    m_engaged = false;
    return Action::release;
}

std::optional<HelperPolicy::Action> HelperPolicy::requestArrived(qint64 connection, const KeepAwakeRequest& request,
                                                                 BootTime now)
{
    moveClock(now);
    expireLeases(now);
    m_leases.insert_or_assign(connection, Lease{request, now + std::chrono::seconds(request.leaseSeconds())});
    m_leaseLapsed = false;
    return decide();
}

std::optional<HelperPolicy::Action> HelperPolicy::requestWithdrawn(qint64 connection)
{
    if (m_leases.erase(connection) == 0)
        return std::nullopt;
    m_leaseLapsed = false;
    return decide();
}

std::optional<HelperPolicy::Action> HelperPolicy::tick(BootTime now)
{
    moveClock(now);
    expireLeases(now);
    return decide();
}

std::optional<HelperPolicy::Action> HelperPolicy::sourceChanged(PowerSource source,
                                                                std::optional<qint64> batteryPercent)
{
    m_source = source;
    m_batteryPercent = batteryPercent;
    return decide();
}

std::optional<HelperPolicy::Action> HelperPolicy::thermalChanged(ThermalState state, BootTime now)
{
    moveClock(now);
    expireLeases(now);
    m_thermal.update(state, now);
    return decide();
}

void HelperPolicy::engageFailed(qint32 code)
{
    m_engaged = false;
    m_refusal = code;
}

HelperReason HelperPolicy::reason() const
{
    using K = HelperReason::Kind;
    if (m_leases.empty())
        return HelperReason::of(m_leaseLapsed ? K::leaseExpired : K::noRequest);
    if (thermalClosed())
        return HelperReason::of(K::thermal);
    std::optional<HelperReason> first;
    for (const auto& [connection, lease] : m_leases) {
        const HelperReason r = KeepAwakeRule::reason(m_source, m_batteryPercent, lease.request.battery());
        if (r.holds())
            return m_refusal ? HelperReason::refused(*m_refusal) : r;
        if (!first)
            first = r;
    }
    return *first;
}

HelperStatus HelperPolicy::status() const
{
    return HelperStatus(m_engaged, reason(), m_mechanism, m_build);
}

}  // namespace qv::powerhelper
