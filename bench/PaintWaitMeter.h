#pragma once

// The longest time the paint window's thread goes without turning its event loop, for the benchmarks that report
// the longest wait of the window's thread during an operation.

#include <algorithm>
#include <ctime>

#include <QElapsedTimer>
#include <QTimer>

namespace qv::bench {

/// The longest gap between two turns of the window's event loop while it runs: a precise 1 ms timer, each late
/// firing measured (a zero timer would keep the thread busy and slow the work it waits for). Beside it, the processor
/// time the window's thread used inside that gap and the most it used inside any one gap: a long gap with little of
/// it is the thread waiting for a processor on a busy machine rather than work of its own.
class PaintWaitMeter final {
public:
    PaintWaitMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { closeGap(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        closeGap();
    }
    double longestMs() const { return double(m_longest) / 1e6; }
    /// The processor time the thread used inside the longest gap.
    double longestGapCpuMs() const { return m_longestCpu; }
    /// The most processor time the thread used inside one gap.
    double mostGapCpuMs() const { return m_mostCpu; }

private:
    static double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    void closeGap()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestCpu = cpu - m_lastCpu;
        }
        m_mostCpu = std::max(m_mostCpu, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    double m_lastCpu = 0;
    double m_longestCpu = 0;
    double m_mostCpu = 0;
};

}  // namespace qv::bench
