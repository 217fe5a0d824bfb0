#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include <QString>

namespace qv {

/// Lets at most one line per key through every `window` (5 s), counting the lines held back. The times passed in
/// may come from any steady clock (the steady one, the boot clock, a test's), as long as one throttle always gets
/// the same one. Thread-safe.
class LogThrottle final {
public:
    static constexpr std::chrono::seconds window{5};

    /// Nothing when the line must be held back; otherwise how many lines of this key were held back
    /// since the last one let through.
    template <class Clock, class Duration>
    std::optional<int> admit(const QString& key, std::chrono::time_point<Clock, Duration> now)
    {
        return admitAt(key, std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()));
    }
    /// The same with the line as its own key: the line to log now, ending with how many like it were held back;
    /// nothing while it is held back. For lines that others can make this process write at will.
    template <class Clock, class Duration>
    std::optional<QString> admitLine(const QString& line, std::chrono::time_point<Clock, Duration> now)
    {
        return keyedLine(line, line, now);
    }
    /// `line` under `key`, for lines that differ in a detail (a pid) but repeat one event (a refusal of one uid).
    template <class Clock, class Duration>
    std::optional<QString> keyedLine(const QString& key, const QString& line,
                                     std::chrono::time_point<Clock, Duration> now)
    {
        const auto held = admit(key, now);
        if (!held)
            return std::nullopt;
        return line + heldBackSuffix(*held);
    }
    /// " (+N iguais nos últimos 5 s)" for N lines held back; empty for none.
    static QString heldBackSuffix(int held);
    /// Lines held back over all keys and not yet reported.
    int suppressed() const;

private:
    struct Entry {
        std::chrono::nanoseconds loggedAt;
        int suppressed = 0;
    };

    std::optional<int> admitAt(const QString& key, std::chrono::nanoseconds now);

    mutable std::mutex m_lock;
    std::map<QString, Entry> m_entries;
};

}  // namespace qv
