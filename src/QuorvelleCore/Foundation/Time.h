#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtGlobal>

namespace qv {

using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

/// Injected clocks: ages, time-outs and debounces use the steady one; wall time only where a date
/// is stored, shown or crosses processes.
using SteadyNow = std::function<SteadyClock::time_point()>;
using WallNow = std::function<WallClock::time_point()>;

SteadyNow systemSteadyNow();
WallNow systemWallNow();

/// Stored dates are seconds since 2001-01-01 00:00:00 UTC (978307200 s after the Unix epoch).
inline constexpr std::chrono::seconds kReferenceDateOffset{978307200};

double toReferenceSeconds(WallClock::time_point t);
/// None when the seconds are not finite or lie outside what a time point can hold: a stored date may be any
/// number, and a wrapped one would be a wrong date.
std::optional<WallClock::time_point> fromReferenceSeconds(double seconds);

/// Milliseconds since the Unix epoch: the form that crosses processes.
qint64 toEpochMilliseconds(WallClock::time_point t);

/// A manual clock for tests and simulations; `now()` returns the set time.
class ManualSteadyClock final {
public:
    SteadyClock::time_point now() const { return m_now; }
    void advance(SteadyClock::duration d) { m_now += d; }
    SteadyNow function()
    {
        return [this] { return m_now; };
    }

private:
    SteadyClock::time_point m_now{std::chrono::hours(1)};
};

}  // namespace qv
