#include "ExplorerCore/TransferDestinations.h"

#include <QSet>

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

namespace {

/// The source URL without its last component, as the parent rule reads it: "/" for a top-level item and for "/".
QString parentOf(const QString& normalized)
{
    return FilePath::parent(normalized).value_or(QStringLiteral("/"));
}

bool isInside(const QString& path, const QString& source)
{
    return source == QLatin1String("/") || path == source
           || (path.size() > source.size() && path.startsWith(source) && path[source.size()] == u'/');
}

}  // namespace

QStringList TransferDestinations::candidates(const QStringList& favorites, const QStringList& recents,
                                             const QString& current, const QStringList& sources, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 1);
    const QString shown = FilePath::normalize(current);
    QStringList normalizedSources;
    QSet<QString> parents;
    for (const QString& source : sources) {
        normalizedSources << FilePath::normalize(source);
        parents.insert(parentOf(normalizedSources.back()));
    }
    const std::optional<QString> commonParent = parents.size() == 1 ? std::optional(*parents.begin()) : std::nullopt;

    QStringList result;
    QSet<QString> chosen;
    for (const QStringList* list : {&favorites, &recents}) {
        for (const QString& url : *list) {
            const QString p = FilePath::normalize(url);
            if (p == shown || p == commonParent || chosen.contains(p))
                continue;
            if (std::any_of(normalizedSources.begin(), normalizedSources.end(),
                            [&p](const QString& s) { return isInside(p, s); }))
                continue;
            chosen.insert(p);
            result << url;
            if (result.size() >= limit)
                return result;
        }
    }
    return result;
}

}  // namespace qv::explorer
