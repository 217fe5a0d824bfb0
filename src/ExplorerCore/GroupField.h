#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// What a listing is grouped by; `tags` may list one item in several groups. Stored as the case name.
enum class GroupField { none, name, created, modified, kind, size, tags };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::GroupField> {
    using T = qv::explorer::GroupField;
    static constexpr std::array<EnumEntry<T, std::string_view>, 7> entries{{
        {T::none, "none"},
        {T::name, "name"},
        {T::created, "created"},
        {T::modified, "modified"},
        {T::kind, "kind"},
        {T::size, "size"},
        {T::tags, "tags"},
    }};
};
