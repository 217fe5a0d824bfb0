#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// The answer to one name conflict of a copy or move: the first three for this conflict only, `cancelAll` for
/// this item and every one after it.
enum class ConflictChoice { rename, skip, overwrite, cancelAll };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ConflictChoice> {
    using T = qv::explorer::ConflictChoice;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::rename, "rename"},
        {T::skip, "skip"},
        {T::overwrite, "overwrite"},
        {T::cancelAll, "cancelAll"},
    }};
};
