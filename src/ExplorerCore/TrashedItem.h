#pragma once

#include <QString>

namespace qv::explorer {

/// One trashed item: where it came from and where it lies in the trash, both absolute paths. The one shape of
/// such a pair wherever it travels (the trash origins, put back, the undo of a move to the trash).
struct TrashedItem {
    QString original;
    QString inTrash;

    bool operator==(const TrashedItem&) const = default;
};

}  // namespace qv::explorer
