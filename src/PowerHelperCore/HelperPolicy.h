#pragma once

#include <map>
#include <optional>

#include "PowerHelperCore/HelperStatus.h"
#include "PowerHelperCore/KeepAwakeRequest.h"
#include "PowerHelperCore/PowerReading.h"
#include "PowerHelperCore/ThermalGate.h"
#include "QuorvelleCore/Foundation/BootClock.h"

namespace qv::powerhelper {

/// Decides from the leases, the power source, the battery level and the thermal state whether sleep must be
/// blocked. Pure logic: every timed operation is given its time, and each returns at most one action for the
/// engine to carry out. The clock never moves back; only timed events expire leases.
class HelperPolicy final {
public:
    enum class Action { engage, release };

    HelperPolicy(HelperMechanism mechanism, QString build);

    std::optional<Action> requestArrived(qint64 connection, const KeepAwakeRequest& request, BootTime now);
    std::optional<Action> requestWithdrawn(qint64 connection);
    std::optional<Action> connectionClosed(qint64 connection) { return requestWithdrawn(connection); }
    std::optional<Action> tick(BootTime now);
    std::optional<Action> sourceChanged(PowerSource source, std::optional<qint64> batteryPercent);
    std::optional<Action> thermalChanged(ThermalState state, BootTime now);
    /// A refused engage: the next decision that says hold engages again.
    void engageFailed(qint32 code);

    HelperStatus status() const;
    bool engaged() const { return m_engaged; }
    HelperMechanism mechanism() const { return m_mechanism; }
    const QString& build() const { return m_build; }

private:
    struct Lease {
        KeepAwakeRequest request;
        BootTime expires;
    };

    void moveClock(BootTime now);
    void expireLeases(BootTime now);
    bool thermalClosed() const;
    bool shouldHold() const;
    std::optional<Action> decide();
    HelperReason reason() const;

    HelperMechanism m_mechanism;
    QString m_build;
    std::map<qint64, Lease> m_leases;  // ordered by connection id: the oldest connection first
    PowerSource m_source = PowerSource::unknown;
    std::optional<qint64> m_batteryPercent;
    ThermalGate m_thermal;
    BootTime m_lastNow = BootClock::distantPast();
    bool m_leaseLapsed = false;
    std::optional<qint32> m_refusal;
    bool m_engaged = false;
};

}  // namespace qv::powerhelper

template <>
struct qv::EnumTraits<qv::powerhelper::HelperPolicy::Action> {
    using A = qv::powerhelper::HelperPolicy::Action;
    static constexpr std::array<EnumEntry<A, std::string_view>, 2> entries{{
        {A::engage, "engage"},
        {A::release, "release"},
    }};
};
