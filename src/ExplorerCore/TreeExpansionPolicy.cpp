#include "ExplorerCore/TreeExpansionPolicy.h"

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

namespace {

QString rebased(const QString& path, const QString& from, const QString& to)
{
    if (path == from)
        return to;
    const QString rest = from == u"/" ? path.mid(1) : path.mid(from.size() + 1);
    return to == u"/" ? QString(u'/' + rest) : QString(to + u'/' + rest);
}

}  // namespace

int TreeExpansionPolicy::expansionLimit(const QStringList& ids) const
{
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (collapsed.contains(ids[i]))
            return int(i);
    return int(ids.size());
}

void TreeExpansionPolicy::folderDidMove(const QString& from, const QString& to)
{
    const QString oldPath = FilePath::standardized(from);
    const QString newPath = FilePath::standardized(to);
    QSet<QString> next;
    for (const QString& id : std::as_const(collapsed)) {
        // A path node's id is section|origin|path; headers and This computer have no path part.
        const qsizetype first = id.indexOf(u'|');
        const qsizetype second = first < 0 ? -1 : id.indexOf(u'|', first + 1);
        if (second < 0) {
            next.insert(id);
            continue;
        }
        const QString path = id.mid(second + 1);
        next.insert(FilePath::isWithin(path, oldPath) ? id.left(second + 1) + rebased(path, oldPath, newPath) : id);
    }
    collapsed = std::move(next);
}

}  // namespace qv::explorer
