#include "Phones/DeviceGate.h"

namespace qv::phones {

void DeviceGate::acquire()
{
    std::unique_lock lock(m_mutex);
    if (!m_busy) {
        m_busy = true;
        return;
    }
    const quint64 ticket = m_nextTicket++;
    m_waiters.push_back(ticket);
    // Only the holder releases, so one grant is outstanding at a time: it stays until its ticket takes it.
    m_handedOver.wait(lock, [&] { return m_granted && m_grantedTicket == ticket; });
    m_granted = false;
}

void DeviceGate::release()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        m_grantedTicket = m_waiters.front();
        m_waiters.pop_front();
        m_granted = true;
    }
    m_handedOver.notify_all();
}

bool DeviceGate::isBusy() const
{
    const std::lock_guard lock(m_mutex);
    return m_busy;
}

qsizetype DeviceGate::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return qsizetype(m_waiters.size());
}

}  // namespace qv::phones
