#include "QuorvelleCoreUI/PaneValueText.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::PaneValueText {

QString text(const QString& prefix, qint64 count)
{
    return text(
        prefix, count, [](const QString& key) { return L::string(key); }, L::locale());
}

QString text(const QString& prefix, qint64 count, const Lookup& lookup, const QLocale& locale)
{
    const QString key = prefix + QStringLiteral(".value");
    const QString category = L::pluralCategory(double(count), 0, locale);
    QString format = key;
    if (category != QLatin1String("other")) {
        const QString formKey = key + u'.' + category;
        if (const QString form = lookup(formKey); form != formKey)
            format = form;
    }
    if (format == key)
        format = lookup(key);
    // A key missing from the table comes back as itself, without a placeholder to fill.
    if (!format.contains(QLatin1String("%1")))
        return format;
    return format.arg(locale.toString(count));
}

}  // namespace qv::PaneValueText
