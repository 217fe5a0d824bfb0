#pragma once

#include <array>
#include <string_view>

#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// Why a typed name cannot be an item's name. A name already taken in the folder is not one of these.
enum class NameError { empty, containsSlash, containsNull, tooLong, reserved };

/// "explorer.name.error." and the case name.
QString messageKey(NameError error);

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::NameError> {
    using T = qv::explorer::NameError;
    static constexpr std::array<EnumEntry<T, std::string_view>, 5> entries{{
        {T::empty, "empty"},
        {T::containsSlash, "containsSlash"},
        {T::containsNull, "containsNull"},
        {T::tooLong, "tooLong"},
        {T::reserved, "reserved"},
    }};
};
