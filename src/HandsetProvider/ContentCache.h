#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace qv::handsetprovider {

/// The fetched contents of a domain's files: one file per item and content version, kept while the version holds,
/// within a byte budget, the least recently used going first; a file that is open is never removed. Thread-safe.
class ContentCache final {
public:
    static constexpr qint64 kDefaultBudget = qint64(1) << 30;

    explicit ContentCache(qint64 budget = kDefaultBudget);

    /// The file of the item at this version, pinned until `unpin`; none when there is none.
    std::optional<QString> pin(const QString& identifier, const QByteArray& version);
    /// Takes a fetched file in, pinned; older versions of the item go when nobody has them open.
    void insertPinned(const QString& identifier, const QByteArray& version, const QString& file, qint64 size);
    void unpin(const QString& file);
    /// Every file held; their bytes in all.
    qint64 heldBytes() const;

private:
    struct Entry {
        QString identifier;
        QByteArray version;
        QString file;
        qint64 size = 0;
        int pins = 0;
        quint64 used = 0;
        bool stale = false;
    };
    void evictLocked(std::vector<QString>& doomed);

    const qint64 m_budget;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    quint64 m_clock = 0;
};

}  // namespace qv::handsetprovider
