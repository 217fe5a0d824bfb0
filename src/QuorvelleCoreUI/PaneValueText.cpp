#include "QuorvelleCoreUI/PaneValueText.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::PaneValueText {

QString text(const QString& prefix, qint64 count)
{
    return text(prefix, count, [](const QString& key) { return L::string(key); });
}

QString text(const QString& prefix, qint64 count, const Lookup& lookup)
{
    if (count == 1) {
        const QString oneKey = prefix + QStringLiteral(".value.one");
        const QString one = lookup(oneKey);
        if (one != oneKey)
            return one;
    }
    const QString format = lookup(prefix + QStringLiteral(".value"));
    // A key missing from the table comes back as itself, without a placeholder to fill.
    if (!format.contains(QLatin1String("%1")))
        return format;
    return format.arg(count);
}

}  // namespace qv::PaneValueText
