#pragma once

#include <optional>

#include <QHash>
#include <QString>

namespace qv {

/// The document applications the agent asked to quit so it can start them again when their process
/// ends. Keeps no clock: the owner times out entries with `expire`. Main thread only.
class SatelliteRelaunchTracker {
public:
    struct Entry {
        qint32 pid = 0;
        QString url;   ///< the bundle folder to start again
        QString name;  ///< for messages and log lines

        bool operator==(const Entry&) const = default;
    };

    bool isEmpty() const { return m_entries.isEmpty(); }
    bool isTracking(qint32 pid) const { return m_entries.contains(pid); }
    /// Replaces an entry with the same pid.
    void track(const Entry& entry) { m_entries.insert(entry.pid, entry); }
    std::optional<Entry> didTerminate(qint32 pid) { return take(pid); }
    void cancel(qint32 pid) { m_entries.remove(pid); }
    std::optional<Entry> expire(qint32 pid) { return take(pid); }

private:
    std::optional<Entry> take(qint32 pid)
    {
        const auto it = m_entries.constFind(pid);
        if (it == m_entries.constEnd())
            return std::nullopt;
        Entry e = *it;
        m_entries.erase(it);
        return e;
    }

    QHash<qint32, Entry> m_entries;
};

}  // namespace qv
