#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// How item icons are drawn: one folder and one file icon, the icon of the item's type, or that icon replaced by
/// the item's thumbnail once the thumbnail store has one. Stored as its raw value; any other text is no style.
enum class IconStyle { generic, byType, thumbnail };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::IconStyle> {
    using T = qv::explorer::IconStyle;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::generic, "generic"},
        {T::byType, "byType"},
        {T::thumbnail, "thumbnail"},
    }};
};
