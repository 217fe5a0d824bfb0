#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "ExplorerCore/DropEffect.h"

namespace qv::explorer {

/// Whether dragged items may land on a folder of the listing or the tree, and as what.
class DropRules final {
public:
    DropRules() = delete;

    /// None when nothing is dragged, the destination is no folder, it already holds a dragged item, is one, or lies
    /// inside one (paths standardized, then compared exactly). Otherwise a move when both volume identifiers are
    /// known and equal, else a copy; Option swaps the two.
    static DropEffect effect(const QStringList& dragging, const QString& onto, bool isDirectory,
                             const std::optional<QString>& sourceVolume,
                             const std::optional<QString>& destinationVolume, bool optionHeld);
};

}  // namespace qv::explorer
