#pragma once

#include <QtGlobal>

#include "ExplorerCore/FavoritesDrop.h"
#include "QuorvelleCore/Foundation/OptionSet.h"

namespace qv::explorerapp {

/// The operations a drag source allows, as the drop log names them. X11 has no generic operation: a drag that
/// starts inside the explorer offers copy, move and generic as Qt's copy, move and link, and the rules read
/// generic as link.
class DragOperations final : public OptionSet<DragOperations, quint32> {
public:
    using OptionSet::OptionSet;
    constexpr DragOperations() = default;
    constexpr DragOperations(std::initializer_list<DragOperations> members) : OptionSet(fold(members)) {}

    static const DragOperations copy;
    static const DragOperations move;
    static const DragOperations link;
    static const DragOperations generic;
    static const DragOperations delete_;

    /// Qt's drop actions: copy, move, link.
    static DragOperations fromQt(Qt::DropActions actions);
    Qt::DropActions toQt() const;
    /// The explorer's own drag sources: generic becomes Qt's link.
    static DragOperations fromSource(explorer::FavoritesDrop::Operations operations);
};

inline constexpr DragOperations DragOperations::copy{quint32(1)};
inline constexpr DragOperations DragOperations::move{quint32(16)};
inline constexpr DragOperations DragOperations::link{quint32(2)};
inline constexpr DragOperations DragOperations::generic{quint32(4)};
inline constexpr DragOperations DragOperations::delete_{quint32(32)};

inline DragOperations DragOperations::fromQt(Qt::DropActions actions)
{
    DragOperations result;
    if (actions & Qt::CopyAction)
        result.insert(copy);
    if (actions & Qt::MoveAction)
        result.insert(move);
    if (actions & Qt::LinkAction)
        result.insert(link);
    return result;
}

inline Qt::DropActions DragOperations::toQt() const
{
    Qt::DropActions result;
    if (contains(copy))
        result |= Qt::CopyAction;
    if (contains(move))
        result |= Qt::MoveAction;
    if (contains(link) || contains(generic))
        result |= Qt::LinkAction;
    return result;
}

inline DragOperations DragOperations::fromSource(explorer::FavoritesDrop::Operations operations)
{
    using Ops = explorer::FavoritesDrop::Operations;
    DragOperations result;
    if (operations.contains(Ops::copy))
        result.insert(copy);
    if (operations.contains(Ops::move))
        result.insert(move);
    if (operations.contains(Ops::link) || operations.contains(Ops::generic))
        result.insert(link);
    return result;
}

}  // namespace qv::explorerapp
