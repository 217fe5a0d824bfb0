#pragma once

#include "QuorvelleCore/Foundation/OptionSet.h"

namespace qv::explorer {

/// Drops onto the favourites of the navigation tree.
class FavoritesDrop final {
public:
    FavoritesDrop() = delete;

    /// Drag operations, with the values of the system's drag protocol.
    class Operations final : public OptionSet<Operations, quint32> {
    public:
        using OptionSet::OptionSet;
        constexpr Operations() = default;
        constexpr Operations(std::initializer_list<Operations> members) : OptionSet(fold(members)) {}

        static const Operations copy;
        static const Operations move;
        static const Operations link;
        static const Operations generic;
    };

    /// A favourite is a link to the folder: link when offered, else generic, else nothing.
    static Operations operation(Operations allowed);
};

inline constexpr FavoritesDrop::Operations FavoritesDrop::Operations::copy{quint32(1)};
inline constexpr FavoritesDrop::Operations FavoritesDrop::Operations::move{quint32(2)};
inline constexpr FavoritesDrop::Operations FavoritesDrop::Operations::link{quint32(4)};
inline constexpr FavoritesDrop::Operations FavoritesDrop::Operations::generic{quint32(8)};

}  // namespace qv::explorer
