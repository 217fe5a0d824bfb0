#include "ExplorerCore/StatusSummary.h"

#include <limits>

#include <QSet>

#include "ExplorerCore/ByteCountText.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

StatusSummary::Selection StatusSummary::selection(const QList<FileEntry>& entries, const std::set<qint64>& indices,
                                                  bool deduplicating)
{
    Selection result;
    QSet<QString> seen;
    for (qint64 index : indices) {
        if (index < 0 || index >= entries.size())
            continue;
        const FileEntry& entry = entries[qsizetype(index)];
        if (deduplicating) {
            if (seen.contains(entry.id))
                continue;
            seen.insert(entry.id);
        }
        ++result.count;
        const bool sized = !entry.isDirectory || entry.isPackage;
        if (!sized || !entry.size || *entry.size < 0)
            continue;
        const qint64 sum = result.bytes.value_or(0);
        result.bytes = *entry.size > std::numeric_limits<qint64>::max() - sum ? std::numeric_limits<qint64>::max()
                                                                              : sum + *entry.size;
    }
    return result;
}

QString StatusSummary::text(const QLocale& locale) const
{
    const QString language = locale.bcp47Name();
    const auto word = [&](const char* key) { return L::string(QString::fromLatin1(key), language); };
    const auto count = [&](const char* key, qint64 n) { return L::count(QString::fromLatin1(key), n, locale); };
    QStringList parts{count("explorer.status.items", std::max<qint64>(itemCount, 0))};
    if (selectedCount > 0) {
        if (selectedBytes)
            parts.append(count("explorer.status.selected", selectedCount)
                             .arg(ByteCountText::text(std::max<qint64>(*selectedBytes, 0), locale)));
        else
            parts.append(count("explorer.status.selectedNoSize", selectedCount));
    }
    if (freeBytes) {
        const qint64 free = *freeBytes > quint64(std::numeric_limits<qint64>::max())
                                ? std::numeric_limits<qint64>::max()
                                : qint64(*freeBytes);
        parts.append(word("explorer.status.free").arg(ByteCountText::text(free, locale)));
    }
    return parts.join(QStringLiteral("  \u00B7  "));
}

}  // namespace qv::explorer
