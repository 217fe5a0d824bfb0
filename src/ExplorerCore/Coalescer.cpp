#include "ExplorerCore/Coalescer.h"

#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QTimer>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

Coalescer::Coalescer(std::chrono::nanoseconds window, Now now, Schedule schedule, std::function<void()> emit)
    : m_window(std::chrono::duration<double>(window).count()), m_emit(std::move(emit)), m_now(std::move(now)),
      m_schedule(std::move(schedule)), m_self(std::make_shared<Coalescer*>(this))
{
}

Coalescer::~Coalescer() = default;

Coalescer::Now Coalescer::systemNow()
{
    return [clock = systemSteadyNow()] { return std::chrono::duration<double>(clock().time_since_epoch()).count(); };
}

Coalescer::Schedule Coalescer::mainQueueSchedule()
{
    return [](double delay, std::function<void()> action) {
        // A timer takes whole milliseconds up to INT_MAX; anything outside (or not a number) is bounded first.
        const double ms = std::isfinite(delay) ? std::ceil(delay * 1000.0) : 0.0;
        const int bounded = int(std::clamp(ms, 0.0, double(std::numeric_limits<int>::max())));
        QTimer::singleShot(bounded, QCoreApplication::instance(), std::move(action));
    };
}

void Coalescer::signal(double time)
{
    if (!m_pendingSince || time < *m_pendingSince)
        m_pendingSince = m_pendingSince ? std::min(*m_pendingSince, time) : time;
    if (m_scheduled)
        return;
    m_scheduled = true;
    double delay = *m_pendingSince + m_window - m_now();
    if (!(delay > 0))
        delay = 0;
    scheduleFlush(delay);
}

void Coalescer::scheduleFlush(double delay)
{
    m_schedule(delay, [weak = std::weak_ptr<Coalescer*>(m_self)] {
        if (const auto self = weak.lock())
            (*self)->scheduledFlush();
    });
}

void Coalescer::scheduledFlush()
{
    if (!m_pendingSince) {
        m_scheduled = false;
        return;
    }
    const double now = m_now();
    if (now - *m_pendingSince >= m_window) {
        m_pendingSince.reset();
        m_scheduled = false;
        m_emit();
        return;
    }
    scheduleFlush(*m_pendingSince + m_window - now);
}

void Coalescer::flushIfDue(double time)
{
    if (!m_pendingSince || time - *m_pendingSince < m_window)
        return;
    m_pendingSince.reset();
    m_scheduled = false;
    m_emit();
}

void Coalescer::cancel()
{
    m_pendingSince.reset();
    m_scheduled = false;
}

}  // namespace qv::explorer
