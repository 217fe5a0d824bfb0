#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv {

/// Lets at most one line per key through every `window` (5 s), counting the lines held back. Thread-safe.
class LogThrottle final {
public:
    static constexpr std::chrono::seconds window{5};

    /// Nothing when the line must be held back; otherwise how many lines of this key were held back
    /// since the last one let through.
    std::optional<int> admit(const QString& key, SteadyClock::time_point now);
    /// The same with the line as its own key: the line to log now, ending with how many like it were held back;
    /// nothing while it is held back. For lines that others can make this process write at will.
    std::optional<QString> admitLine(const QString& line, SteadyClock::time_point now);
    /// " (+N iguais nos últimos 5 s)" for N lines held back; empty for none.
    static QString heldBackSuffix(int held);
    /// Lines held back over all keys and not yet reported.
    int suppressed() const;

private:
    struct Entry {
        SteadyClock::time_point loggedAt;
        int suppressed = 0;
    };

    mutable std::mutex m_lock;
    std::map<QString, Entry> m_entries;
};

}  // namespace qv
