#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

#include "ExplorerCore/SectionExpansion.h"
#include "ExplorerCore/TreeExpansionPolicy.h"

namespace qv::explorer {

/// Which section headers a rebuilt tree opens.
class TreeRootsReload final {
public:
    TreeRootsReload() = delete;

    /// In the order of `defaults`: a header the view knew stays open when it was open; a new one opens unless its
    /// policy is `collapsed`, or `remembered` with a remembered closed state.
    static QStringList idsToExpand(const QStringList& defaults, const QSet<QString>& known,
                                   const QSet<QString>& expanded, const QHash<QString, SectionExpansion>& policies,
                                   const QHash<QString, bool>& remembered);
    /// Whether a changed section setting opens its header: only `expanded`, and not against the user's collapse.
    static bool expandsOnChange(const TreeExpansionPolicy& policy, const QString& header, SectionExpansion expansion);
};

}  // namespace qv::explorer
