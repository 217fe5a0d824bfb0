#pragma once

#include <variant>

#include <QList>
#include <QString>
#include <QStringList>

#include "ExplorerCore/TrashedItem.h"

namespace qv::explorer {

/// What a finished step did, in the terms needed to reverse it against the disk as it then is. Equal when the
/// same case with equal payloads, in order.
namespace undo {

struct MovedPair {
    QString from;
    QString to;
    bool operator==(const MovedPair&) const = default;
};
/// Items that went from `from` to `to`: a move, or a put back from the trash.
struct Moved {
    QList<MovedPair> pairs;
    bool operator==(const Moved&) const = default;
};
struct Renamed {
    QString from;
    QString to;
    bool operator==(const Renamed&) const = default;
};
/// A new folder, file, shortcut or archive.
struct Created {
    QString path;
    bool operator==(const Created&) const = default;
};
/// The copies a copy made, where they are.
struct Copied {
    QStringList paths;
    bool operator==(const Copied&) const = default;
};
struct Trashed {
    QList<TrashedItem> items;
    bool operator==(const Trashed&) const = default;
};
struct RotatedImages {
    QStringList paths;
    int quarterTurns = 0;
    bool operator==(const RotatedImages&) const = default;
};
/// Items put back from the trash; only ever the reverse of `Trashed`.
struct Restored {
    QStringList paths;
    bool operator==(const Restored&) const = default;
};
/// An empty item removed for good; only ever the reverse of `Created`.
struct RemovedEmpty {
    QString path;
    bool isDirectory = false;
    bool operator==(const RemovedEmpty&) const = default;
};

}  // namespace undo

using UndoableAction = std::variant<undo::Moved, undo::Renamed, undo::Created, undo::Copied, undo::Trashed,
                                    undo::RotatedImages, undo::Restored, undo::RemovedEmpty>;

}  // namespace qv::explorer
