#pragma once

#include <functional>
#include <set>
#include <utility>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

#include "Clipboard/ClipboardItem.h"
#include "Clipboard/MemoryBudget.h"
#include "Clipboard/RetentionPolicy.h"

namespace qv::clipboard {

/// The history, newest first, held in memory only and bounded by age and by a memory budget; pinned items are
/// exempt from both. Content is unique by key: a repeat moves to the top. Main thread only; every operation that
/// may drop items takes the current date from its caller. A copy costs O(log n) plus, for a repeat, the move of the
/// items above the earlier entry: the totals are kept as items come and go, content keys and ages are indexed.
class ClipboardStore final {
public:
    /// The reason text of a placeholder from the item's size and the effective budget, both in bytes.
    using OversizedReason = std::function<QString(qint64 size, qint64 limit)>;

    ClipboardStore(MemoryBudget budget, RetentionPolicy retention, quint64 physicalMemory,
                   OversizedReason oversizedReason = defaultOversizedReason);

    const QList<ClipboardItem>& items() const { return m_items; }
    const MemoryBudget& budget() const { return m_budget; }
    RetentionPolicy retention() const { return m_retention; }
    quint64 physicalMemory() const { return m_physicalMemory; }
    qint64 usedBytes() const { return m_usedBytes; }
    /// The bytes of every item that left the store since its creation (dropped, replaced by a repeat, removed or
    /// cleared), which the store no longer holds: what its owner may give back to the system.
    qint64 releasedBytes() const { return m_releasedBytes; }
    qint64 effectiveBudget() const { return m_budget.effectiveBytes(m_physicalMemory); }

    /// Content larger than the budget enters as its placeholder; a repeat replaces the earlier entry and keeps
    /// its pin; then the store prunes.
    void insert(const ClipboardItem& item, const QDateTime& now);
    /// Unpinned items past the retention interval, then the oldest unpinned items while over budget. The newest
    /// item always stays, pinned or not: what was just copied never vanishes. When the pinned items alone are
    /// over the budget, that is logged once, until they fit again.
    void prune(const QDateTime& now);
    /// Room for content on its way in whose item will count between `leastBytes` and `mostBytes`: when it will
    /// surely be held whole, the items its insertion would drop for the first `leastBytes` go now (after the age
    /// pass), oldest unpinned first, so that the history and the content never both stand in memory. Nothing when
    /// it may enter as a placeholder.
    void makeRoom(qint64 leastBytes, qint64 mostBytes, const QDateTime& now);
    void remove(const QUuid& id);
    void pin(const QUuid& id) { setPinned(true, id); }
    void unpin(const QUuid& id) { setPinned(false, id); }
    void setBudget(const MemoryBudget& budget, const QDateTime& now);
    void setRetention(RetentionPolicy retention, const QDateTime& now);
    void clear();

    /// "<size> excede o limite de <limit>", in kilobytes or megabytes of the user's locale.
    static QString defaultOversizedReason(qint64 size, qint64 limit);

private:
    void setPinned(bool pinned, const QUuid& id);
    qsizetype indexOfSequence(quint64 sequence) const;
    void track(const ClipboardItem& item, quint64 sequence);
    void untrack(const ClipboardItem& item, quint64 sequence);
    /// Removes the items at `sorted` (ascending indexes), moving only what lies below the first of them.
    void removeAt(const QList<qsizetype>& sorted);
    /// The oldest unpinned items, from the end up to `keepAbove`, until the total is at most `limit`.
    void dropOldestAbove(qint64 limit, qsizetype keepAbove);
    static qint64 ageKey(const QDateTime& capturedAt);

    QList<ClipboardItem> m_items;
    // Beside each item, the order it entered in: decreasing down the list, so an item is found by bisection.
    QList<quint64> m_sequences;
    quint64 m_nextSequence = 0;
    QHash<QString, quint64> m_sequenceByKey;
    // The unpinned items by capture date, oldest first: what retention drops is found without a walk.
    std::set<std::pair<qint64, quint64>> m_unpinnedByAge;
    qint64 m_usedBytes = 0;
    qint64 m_pinnedBytes = 0;
    qint64 m_releasedBytes = 0;
    MemoryBudget m_budget;
    RetentionPolicy m_retention;
    quint64 m_physicalMemory;
    OversizedReason m_oversizedReason;
    bool m_pinnedOverReported = false;
};

}  // namespace qv::clipboard
