#include "Clipboard/ClipboardStore.h"

#include <algorithm>
#include <limits>

#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::clipboard {

ClipboardStore::ClipboardStore(MemoryBudget budget, RetentionPolicy retention, quint64 physicalMemory,
                               OversizedReason oversizedReason)
    : m_budget(budget), m_retention(retention), m_physicalMemory(physicalMemory),
      m_oversizedReason(oversizedReason ? std::move(oversizedReason) : OversizedReason(defaultOversizedReason))
{
}

qint64 ClipboardStore::ageKey(const QDateTime& capturedAt)
{
    // An item without a date counts as older than any cutoff, as it compares before any valid date.
    return capturedAt.isValid() ? capturedAt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

qsizetype ClipboardStore::indexOfSequence(quint64 sequence) const
{
    const auto at = std::lower_bound(m_sequences.cbegin(), m_sequences.cend(), sequence, std::greater<>());
    Q_ASSERT(at != m_sequences.cend() && *at == sequence);
    return at - m_sequences.cbegin();
}

void ClipboardStore::track(const ClipboardItem& item, quint64 sequence)
{
    m_usedBytes += item.byteSize();
    m_sequenceByKey.insert(item.contentKey(), sequence);
    if (item.isPinned())
        m_pinnedBytes += item.byteSize();
    else
        m_unpinnedByAge.emplace(ageKey(item.capturedAt()), sequence);
}

void ClipboardStore::untrack(const ClipboardItem& item, quint64 sequence)
{
    m_usedBytes -= item.byteSize();
    m_sequenceByKey.remove(item.contentKey());
    if (item.isPinned())
        m_pinnedBytes -= item.byteSize();
    else
        m_unpinnedByAge.erase({ageKey(item.capturedAt()), sequence});
}

void ClipboardStore::removeAt(const QList<qsizetype>& sorted)
{
    if (sorted.isEmpty())
        return;
    qsizetype kept = sorted.front();
    qsizetype next = 0;
    for (qsizetype r = sorted.front(); r < m_items.size(); ++r) {
        if (next < sorted.size() && sorted[next] == r) {
            ++next;
            m_releasedBytes += m_items[r].byteSize();
            untrack(m_items[r], m_sequences[r]);
            continue;
        }
        m_items[kept] = std::move(m_items[r]);
        m_sequences[kept] = m_sequences[r];
        ++kept;
    }
    m_items.erase(m_items.begin() + kept, m_items.end());
    m_sequences.erase(m_sequences.begin() + kept, m_sequences.end());
}

void ClipboardStore::insert(const ClipboardItem& item, const QDateTime& now)
{
    const qint64 size = item.byteSize();
    const qint64 limit = effectiveBudget();
    ClipboardItem candidate = size > limit ? item.oversized(m_oversizedReason(size, limit)) : item;
    const quint64 sequence = m_nextSequence++;
    if (const auto repeat = m_sequenceByKey.constFind(candidate.contentKey()); repeat != m_sequenceByKey.cend()) {
        // The earlier entry moves to the top and is replaced there: only the items above it move.
        const qsizetype at = indexOfSequence(*repeat);
        m_releasedBytes += m_items[at].byteSize();
        untrack(m_items[at], m_sequences[at]);
        if (m_items[at].isPinned())
            candidate.setPinned(true);
        std::rotate(m_items.begin(), m_items.begin() + at, m_items.begin() + at + 1);
        std::rotate(m_sequences.begin(), m_sequences.begin() + at, m_sequences.begin() + at + 1);
        m_items.front() = std::move(candidate);
        m_sequences.front() = sequence;
    } else {
        m_items.prepend(std::move(candidate));
        m_sequences.prepend(sequence);
    }
    track(m_items.front(), sequence);
    prune(now);
}

void ClipboardStore::prune(const QDateTime& now)
{
    if (const auto seconds = interval(m_retention)) {
        // capturedAt + t < now, with one date computed instead of one per item.
        const QDateTime cutoff = now.addSecs(-*seconds);
        if (cutoff.isValid()) {
            const qint64 before = cutoff.toMSecsSinceEpoch();
            QList<qsizetype> expired;
            for (auto it = m_unpinnedByAge.cbegin(); it != m_unpinnedByAge.cend() && it->first < before; ++it)
                expired.append(indexOfSequence(it->second));
            std::sort(expired.begin(), expired.end());
            removeAt(expired);
        }
    }
    const qint64 limit = effectiveBudget();
    if (m_pinnedBytes <= limit) {
        m_pinnedOverReported = false;
    } else if (!m_pinnedOverReported) {
        m_pinnedOverReported = true;
        qCWarning(lcClipboard).noquote()
            << QStringLiteral("os itens fixados somam %1 bytes, acima do orçamento de %2; ficam, com o mais novo")
                   .arg(m_pinnedBytes)
                   .arg(limit);
    }
    // The newest item stays whatever the total.
    dropOldestAbove(limit, 1);
}

void ClipboardStore::dropOldestAbove(qint64 limit, qsizetype keepAbove)
{
    if (m_usedBytes <= limit)
        return;
    // The walked tail keeps only its pinned items, in order.
    qint64 total = m_usedBytes;
    QList<qsizetype> dropped;
    for (qsizetype i = m_items.size() - 1; i >= keepAbove && total > limit; --i) {
        if (!m_items[i].isPinned()) {
            total -= m_items[i].byteSize();
            dropped.append(i);
        }
    }
    std::reverse(dropped.begin(), dropped.end());
    removeAt(dropped);
}

void ClipboardStore::makeRoom(qint64 leastBytes, qint64 mostBytes, const QDateTime& now)
{
    const qint64 limit = effectiveBudget();
    // Content past the budget enters as a placeholder, which needs no room; the sizes come from another program.
    if (leastBytes <= 0 || mostBytes < leastBytes || mostBytes > limit)
        return;
    prune(now);
    // Once the content is the newest item, every item here may go for it; what a repeat of one of them would give
    // back is not known before the content is whole.
    dropOldestAbove(limit - leastBytes, 0);
}

void ClipboardStore::remove(const QUuid& id)
{
    QList<qsizetype> matching;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].id() == id)
            matching.append(i);
    removeAt(matching);
}

void ClipboardStore::setPinned(bool pinned, const QUuid& id)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        ClipboardItem& item = m_items[i];
        if (item.id() == id) {
            untrack(item, m_sequences[i]);
            item.setPinned(pinned);
            track(item, m_sequences[i]);
            return;
        }
    }
}

void ClipboardStore::clear()
{
    m_items.clear();
    m_sequences.clear();
    m_sequenceByKey.clear();
    m_unpinnedByAge.clear();
    m_releasedBytes += m_usedBytes;
    m_usedBytes = 0;
    m_pinnedBytes = 0;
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
