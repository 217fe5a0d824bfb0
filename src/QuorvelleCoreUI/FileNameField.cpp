#include "QuorvelleCoreUI/FileNameField.h"

namespace qv::ui::FileNameField {

QStringList names(const QString& text)
{
    const QStringList whole{text};
    QStringList found;
    qsizetype at = 0;
    const qsizetype end = text.size();
    while (true) {
        while (at < end && text[at].isSpace())
            ++at;
        if (at == end)
            break;
        // Text that is not quoted names throughout is one name.
        if (text[at] != u'"')
            return whole;
        ++at;
        QString name;
        bool closed = false;
        while (at < end) {
            const QChar c = text[at];
            if (c == u'\\' && at + 1 < end && (text[at + 1] == u'"' || text[at + 1] == u'\\')) {
                name += text[at + 1];
                at += 2;
                continue;
            }
            ++at;
            if (c == u'"') {
                closed = true;
                break;
            }
            name += c;
        }
        if (!closed)
            return whole;
        if (!name.isEmpty())
            found.append(name);
    }
    return found.isEmpty() ? whole : found;
}

QString text(const QStringList& names)
{
    if (names.size() == 1)
        return names.first();
    QStringList quoted;
    for (QString name : names) {
        name.replace(u'\\', QStringLiteral("\\\\"));
        name.replace(u'"', QStringLiteral("\\\""));
        quoted.append(u'"' + name + u'"');
    }
    return quoted.join(u' ');
}

}  // namespace qv::ui::FileNameField
