#pragma once

#include <QList>
#include <QString>

#include "ExplorerCore/FileEntry.h"

namespace qv::explorer {

/// One titled group of a grouped listing, its entries in display order. `id` stays the same while the group's
/// bucket does, so a view can keep a group's state across reloads; the ungrouped listing is one group with an
/// empty id and title.
struct ItemGroup {
    QString id;
    QString title;
    QList<FileEntry> entries;

    bool operator==(const ItemGroup&) const = default;
};

}  // namespace qv::explorer
