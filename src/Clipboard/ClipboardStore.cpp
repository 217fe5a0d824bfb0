#include "Clipboard/ClipboardStore.h"

#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::clipboard {

ClipboardStore::ClipboardStore(MemoryBudget budget, RetentionPolicy retention, quint64 physicalMemory,
                               OversizedReason oversizedReason)
    : m_budget(budget), m_retention(retention), m_physicalMemory(physicalMemory),
      m_oversizedReason(oversizedReason ? std::move(oversizedReason) : OversizedReason(defaultOversizedReason))
{
}

qint64 ClipboardStore::usedBytes() const
{
    qint64 total = 0;
    for (const ClipboardItem& item : m_items)
        total += item.byteSize();
    return total;
}

void ClipboardStore::insert(const ClipboardItem& item, const QDateTime& now)
{
    const qint64 size = item.byteSize();
    const qint64 limit = effectiveBudget();
    ClipboardItem candidate = size > limit ? item.oversized(m_oversizedReason(size, limit)) : item;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].contentKey() == candidate.contentKey()) {
            if (m_items[i].isPinned())
                candidate.setPinned(true);
            m_items.removeAt(i);
            break;
        }
    }
    m_items.prepend(std::move(candidate));
    prune(now);
}

void ClipboardStore::prune(const QDateTime& now)
{
    if (const auto seconds = interval(m_retention)) {
        // capturedAt + t < now, with one date computed instead of one per item.
        const QDateTime cutoff = now.addSecs(-*seconds);
        m_items.removeIf([&](const ClipboardItem& item) { return !item.isPinned() && item.capturedAt() < cutoff; });
    }
    // One sum per pass, lowered by each removal: re-summing after every removal is quadratic in a full store.
    const qint64 limit = effectiveBudget();
    qint64 total = usedBytes();
    qint64 pinned = 0;
    for (const ClipboardItem& item : m_items)
        pinned += item.isPinned() ? item.byteSize() : 0;
    if (pinned <= limit) {
        m_pinnedOverReported = false;
    } else if (!m_pinnedOverReported) {
        m_pinnedOverReported = true;
        qCWarning(lcClipboard).noquote()
            << QStringLiteral("os itens fixados somam %1 bytes, acima do orçamento de %2; ficam, com o mais novo")
                   .arg(pinned)
                   .arg(limit);
    }
    if (total <= limit)
        return;
    // The walk stops above the newest item, which stays whatever the total.
    qsizetype i = m_items.size() - 1;
    for (; i >= 1 && total > limit; --i) {
        if (!m_items[i].isPinned())
            total -= m_items[i].byteSize();
    }
    // The walked tail keeps only its pinned items, in order; what lies above it stays untouched.
    qsizetype kept = i + 1;
    for (qsizetype r = i + 1; r < m_items.size(); ++r) {
        if (!m_items[r].isPinned())
            continue;
        if (r != kept)
            m_items[kept] = std::move(m_items[r]);
        ++kept;
    }
    m_items.erase(m_items.begin() + kept, m_items.end());
}

void ClipboardStore::remove(const QUuid& id)
{
    m_items.removeIf([&](const ClipboardItem& item) { return item.id() == id; });
}

void ClipboardStore::setPinned(bool pinned, const QUuid& id)
{
    for (ClipboardItem& item : m_items) {
        if (item.id() == id) {
            item.setPinned(pinned);
            return;
        }
    }
}

void ClipboardStore::setBudget(const MemoryBudget& budget, const QDateTime& now)
{
    if (budget == m_budget)
        return;
    m_budget = budget;
    prune(now);
}

void ClipboardStore::setRetention(RetentionPolicy retention, const QDateTime& now)
{
    if (retention == m_retention)
        return;
    m_retention = retention;
    prune(now);
}

QString ClipboardStore::defaultOversizedReason(qint64 size, qint64 limit)
{
    const ByteUnits units{ByteUnits::kilobytes, ByteUnits::megabytes};
    return formatByteCount(size, units) + QStringLiteral(" excede o limite de ") + formatByteCount(limit, units);
}

}  // namespace qv::clipboard
