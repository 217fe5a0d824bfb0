#include "ExplorerCore/TreeRootsReload.h"

namespace qv::explorer {

QStringList TreeRootsReload::idsToExpand(const QStringList& defaults, const QSet<QString>& known,
                                         const QSet<QString>& expanded,
                                         const QHash<QString, SectionExpansion>& policies,
                                         const QHash<QString, bool>& remembered)
{
    QStringList ids;
    for (const QString& id : defaults) {
        if (known.contains(id)) {
            if (expanded.contains(id))
                ids.append(id);
            continue;
        }
        const auto policy = policies.constFind(id);
        const bool opens = policy == policies.constEnd() || *policy == SectionExpansion::expanded
                           || (*policy == SectionExpansion::remembered && remembered.value(id, true));
        if (opens)
            ids.append(id);
    }
    return ids;
}

bool TreeRootsReload::expandsOnChange(const TreeExpansionPolicy& policy, const QString& header,
                                      SectionExpansion expansion)
{
    return expansion == SectionExpansion::expanded && !policy.collapsed.contains(header);
}

}  // namespace qv::explorer
