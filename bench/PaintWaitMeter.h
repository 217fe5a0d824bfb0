#pragma once

// The longest time the paint window's thread goes without turning its event loop, for the benchmarks that report
// the longest wait of the window's thread during an operation.

#include <algorithm>

#include <QElapsedTimer>
#include <QTimer>

namespace qv::bench {

/// The longest gap between two turns of the window's event loop while it runs: a precise 1 ms timer, each late
/// firing measured (a zero timer would keep the thread busy and slow the work it waits for).
class PaintWaitMeter final {
public:
    PaintWaitMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop()
    {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

}  // namespace qv::bench
