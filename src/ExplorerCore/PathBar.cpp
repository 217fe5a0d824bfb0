#include "ExplorerCore/PathBar.h"

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

std::optional<QString> PathBar::resolve(const QString& text, const QString& relativeTo, const QString& home)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed == u"~")
        return FilePath::standardized(home);
    QString start;
    QStringView rest;
    if (trimmed.startsWith(u"~/")) {
        start = home;
        rest = QStringView(trimmed).sliced(2);
    } else if (trimmed.startsWith(u'/')) {
        start = QStringLiteral("/");
        rest = QStringView(trimmed).sliced(1);
    } else {
        start = relativeTo;
        rest = trimmed;
    }
    while (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    return FilePath::standardized(rest.isEmpty() ? start : FilePath::child(start, rest));
}

}  // namespace qv::explorer
