#pragma once

#include <chrono>
#include <optional>

#include "PowerHelperCore/PowerReading.h"
#include "QuorvelleCore/Foundation/BootClock.h"

namespace qv::powerhelper {

/// Closed while the machine is hot (serious or critical), and for five minutes after it cooled down.
class ThermalGate final {
public:
    static constexpr ThermalState closingState = ThermalState::serious;
    static constexpr std::chrono::seconds coolDown{300};

    void update(ThermalState state, BootTime now);
    bool isClosed(BootTime now) const;

    bool hot() const { return m_hot; }
    std::optional<BootTime> coolSince() const { return m_coolSince; }

private:
    bool m_hot = false;
    std::optional<BootTime> m_coolSince;
};

}  // namespace qv::powerhelper
