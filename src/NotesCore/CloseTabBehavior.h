#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// What closing a tab with unsaved changes does. Case order is what the agent's pane lists.
enum class CloseTabBehavior { keepDraftSilently, ask };

}  // namespace qv::notes

template <>
struct qv::EnumTraits<qv::notes::CloseTabBehavior> {
    using E = qv::notes::CloseTabBehavior;
    static constexpr std::array<EnumEntry<E, std::string_view>, 2> entries{{
        {E::keepDraftSilently, "keepDraftSilently"},
        {E::ask, "ask"},
    }};
};
