#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace qv::explorer {

/// The tree nodes the user collapsed, by node id, so that a rebuild or a reveal does not open them again.
struct TreeExpansionPolicy {
    QSet<QString> collapsed;

    void userDidExpand(const QString& id) { collapsed.remove(id); }
    void userDidCollapse(const QString& id) { collapsed.insert(id); }
    /// For ids from the top down: how many lead before the first collapsed one (all of them when none is).
    int expansionLimit(const QStringList& ids) const;
    /// Collapsed ids of the old folder and of everything below it follow it to the new path.
    void folderDidMove(const QString& from, const QString& to);

    bool operator==(const TreeExpansionPolicy&) const = default;
};

}  // namespace qv::explorer
