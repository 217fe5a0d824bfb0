#include "PhonesCore/Sleeper.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QPointer>
#include <QtGlobal>

namespace qv::phonescore {

namespace {

// The heap's order: a later deadline (or a later arrival at the same one) sinks.
bool sleeperWaitsLater(BootTime aDeadline, quint64 aOrder, BootTime bDeadline, quint64 bOrder)
{
    return aDeadline != bDeadline ? aDeadline > bDeadline : aOrder > bOrder;
}

BootTime sleeperDeadline(Sleeper::Duration duration)
{
    const BootTime now = BootClock::now();
    if (duration <= Sleeper::Duration::zero())
        return now;
    if (duration > BootTime::max() - now)
        return BootTime::max();
    return now + duration;
}

void drainSleeperFd(int fd)
{
    quint64 count = 0;
    while (::read(fd, &count, sizeof count) > 0) {}
}

}  // namespace

void Sleeper::sleep(Duration duration, QObject* receiver, Callback done)
{
    sleep(duration, [guard = QPointer<QObject>(receiver), done = std::move(done)](WaitEnd end) mutable {
        if (QObject* target = guard.data())
            QMetaObject::invokeMethod(target, [guard, done = std::move(done), end] {
                if (guard)
                    done(end);
            });
    });
}

ContinuousSleeper::ContinuousSleeper()
{
    m_timerFd = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without them no wait could ever end: a failure here is a broken system, not a state to carry on in.
    if (m_timerFd < 0 || m_wakeFd < 0)
        qFatal("ContinuousSleeper: timerfd or eventfd: errno %d", errno);
}

ContinuousSleeper::~ContinuousSleeper()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        wake();
        m_thread.join();
    }
    std::vector<Wait> left;
    {
        std::lock_guard lock(m_mutex);
        left.swap(m_waits);
    }
    std::sort(left.begin(), left.end(),
              [](const Wait& a, const Wait& b) { return sleeperWaitsLater(b.deadline, b.order, a.deadline, a.order); });
    for (Wait& wait : left)
        wait.done(WaitEnd::cancelled);
    ::close(m_timerFd);
    ::close(m_wakeFd);
}

std::shared_ptr<ContinuousSleeper> ContinuousSleeper::shared()
{
    static const std::shared_ptr<ContinuousSleeper> instance = std::make_shared<ContinuousSleeper>();
    return instance;
}

void ContinuousSleeper::sleep(Duration duration, Callback done)
{
    const BootTime deadline = sleeperDeadline(duration);
    std::lock_guard lock(m_mutex);
    m_waits.push_back(Wait{deadline, m_arrivals++, std::move(done)});
    std::push_heap(m_waits.begin(), m_waits.end(), [](const Wait& a, const Wait& b) {
        return sleeperWaitsLater(a.deadline, a.order, b.deadline, b.order);
    });
    // The serving thread starts with the first wait (a process that never waits keeps no thread for it); it sleeps
    // on the earliest deadline, and a new earliest one wakes it to sleep anew.
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
    else if (m_waits.front().order == m_arrivals - 1)
        wake();
}

void ContinuousSleeper::wake()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void ContinuousSleeper::serve(std::stop_token stop)
{
    const auto later = [](const Wait& a, const Wait& b) {
        return sleeperWaitsLater(a.deadline, a.order, b.deadline, b.order);
    };
    while (!stop.stop_requested()) {
        std::vector<Wait> due;
        {
            std::lock_guard lock(m_mutex);
            const BootTime now = BootClock::now();
            while (!m_waits.empty() && m_waits.front().deadline <= now) {
                std::pop_heap(m_waits.begin(), m_waits.end(), later);
                due.push_back(std::move(m_waits.back()));
                m_waits.pop_back();
            }
            itimerspec spec{};
            if (!m_waits.empty() && m_waits.front().deadline != BootTime::max()) {
                const auto since = m_waits.front().deadline.time_since_epoch();
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
                spec.it_value.tv_sec = time_t(seconds.count());
                spec.it_value.tv_nsec = long((since - seconds).count());
                if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
                    spec.it_value.tv_nsec = 1;  // zero would disarm the timer
            }
            ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
        }
        for (Wait& wait : due)
            wait.done(WaitEnd::elapsed);
        if (!due.empty())
            continue;
        pollfd fds[2] = {{m_timerFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            qFatal("ContinuousSleeper: poll: errno %d", errno);
        drainSleeperFd(m_timerFd);
        drainSleeperFd(m_wakeFd);
    }
}

void ManualSleeper::sleep(Duration, Callback done)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(done));
    }
    m_arrived.notify_all();
}

qsizetype ManualSleeper::pending() const
{
    std::lock_guard lock(m_mutex);
    return qsizetype(m_waiting.size());
}

qsizetype ManualSleeper::fireAll()
{
    return releaseAll(WaitEnd::elapsed);
}

qsizetype ManualSleeper::cancelAll()
{
    return releaseAll(WaitEnd::cancelled);
}

bool ManualSleeper::fireOldest()
{
    Callback oldest;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.empty())
            return false;
        oldest = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
    }
    oldest(WaitEnd::elapsed);
    return true;
}

qsizetype ManualSleeper::releaseAll(WaitEnd end)
{
    std::vector<Callback> taken;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_waiting);
    }
    for (Callback& done : taken)
        done(end);
    return qsizetype(taken.size());
}

bool ManualSleeper::waitForPending(qsizetype count, std::chrono::milliseconds bound) const
{
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, bound, [&] { return qsizetype(m_waiting.size()) >= count; });
}

}  // namespace qv::phonescore
