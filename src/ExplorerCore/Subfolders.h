#pragma once

#include <QString>
#include <QStringView>

#include "ExplorerCore/ListingSortOrder.h"

namespace qv::explorer {

/// Which folders a folder holds, as far as the tree needs to know whether its row opens: plain ones, and the ones a
/// listing filter keeps back (hidden, system, or both). Links to folders are no folders here, as in the tree.
struct Subfolders {
    bool plain = false;
    bool hidden = false;
    bool system = false;
    bool hiddenSystem = false;

    /// Counts the folder `name` of `folder`; `isHidden` as the folder's listing flags it.
    void add(const QString& folder, QStringView name, bool isHidden);
    /// Whether a listing under `filter` keeps at least one of them.
    bool isShownBy(const ListingFilter& filter) const;
    bool operator==(const Subfolders&) const = default;
};

}  // namespace qv::explorer
