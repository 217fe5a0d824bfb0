#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QtGlobal>

namespace qv::phones {

/// Hands one device to one operation at a time, first come first served. A caller that finds the device taken
/// waits in line; `release` passes the device straight to the longest-waiting caller, so the device stays taken
/// across the hand-over and no newcomer slips in between. Not re-entrant, no time-out. Any thread.
class DeviceGate final {
public:
    DeviceGate() = default;
    DeviceGate(const DeviceGate&) = delete;
    DeviceGate& operator=(const DeviceGate&) = delete;

    /// Blocks until the device is this caller's.
    void acquire();
    /// Gives the device to the next in line, or frees it.
    void release();
    bool isBusy() const;
    /// Callers waiting in line now.
    qsizetype waiting() const;

    /// Holds the device for one scope: released on every path.
    class Held final {
    public:
        explicit Held(DeviceGate& gate) : m_gate(gate) { m_gate.acquire(); }
        ~Held() { m_gate.release(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        DeviceGate& m_gate;
    };

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_handedOver;
    bool m_busy = false;
    std::deque<quint64> m_waiters;  ///< tickets, oldest first
    quint64 m_nextTicket = 0;
    quint64 m_grantedTicket = 0;
    bool m_granted = false;
};

}  // namespace qv::phones
