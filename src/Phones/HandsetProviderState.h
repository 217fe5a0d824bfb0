#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::phones {

/// Whether the phones' file-domain program is switched on, as the agent sees it. Raw values are the case names.
enum class HandsetProviderState { unknown, enabled, disabled };

}  // namespace qv::phones

template <>
struct qv::EnumTraits<qv::phones::HandsetProviderState> {
    using T = qv::phones::HandsetProviderState;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::unknown, "unknown"},
        {T::enabled, "enabled"},
        {T::disabled, "disabled"},
    }};
};
