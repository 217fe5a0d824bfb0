#include "PowerHelperCore/ThermalGate.h"

namespace qv::powerhelper {

void ThermalGate::update(ThermalState state, BootTime now)
{
    if (int(state) >= int(closingState)) {
        m_hot = true;
        m_coolSince.reset();
    } else if (m_hot) {
        m_hot = false;
        m_coolSince = now;
    }
}

bool ThermalGate::isClosed(BootTime now) const
{
    return m_hot || (m_coolSince && now - *m_coolSince < coolDown);
}

}  // namespace qv::powerhelper
