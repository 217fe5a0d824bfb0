#pragma once

#include "ExplorerCore/FavoritesDrop.h"

namespace qv::explorer {

/// What the explorer offers when its items are dragged: inside the application also the generic operation, so a
/// drop decides by its own rules; to other applications copy and move only.
class ExplorerDragSource final {
public:
    ExplorerDragSource() = delete;

    using Operations = FavoritesDrop::Operations;
    static constexpr Operations local{Operations::copy, Operations::move, Operations::generic};
    static constexpr Operations remote{Operations::copy, Operations::move};
};

}  // namespace qv::explorer
