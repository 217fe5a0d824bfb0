#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::notes {

/// What an ordinary launch shows: the last session's tabs from their drafts, or one new document.
enum class StartupBehavior { restoreSession, startFresh };

}  // namespace qv::notes

template <>
struct qv::EnumTraits<qv::notes::StartupBehavior> {
    using E = qv::notes::StartupBehavior;
    static constexpr std::array<EnumEntry<E, std::string_view>, 2> entries{{
        {E::restoreSession, "restoreSession"},
        {E::startFresh, "startFresh"},
    }};
};
