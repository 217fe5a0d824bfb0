#include "ExplorerCore/TreeReveal.h"

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

std::optional<QString> TreeReveal::closestRoot(const QString& target, const QStringList& roots)
{
    const QString path = FilePath::standardized(target);
    std::optional<QString> best;
    qsizetype bestLength = -1;
    for (const QString& root : roots) {
        const QString candidate = FilePath::standardized(root);
        if (!FilePath::isWithin(path, candidate) || candidate.size() <= bestLength)
            continue;
        best = root;
        bestLength = candidate.size();
    }
    return best;
}

QStringList TreeReveal::components(const QString& path, const QString& root)
{
    const QString item = FilePath::standardized(path);
    const QString base = FilePath::standardized(root);
    if (!FilePath::isWithin(item, base) || item == base)
        return {};
    return item.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
}

}  // namespace qv::explorer
