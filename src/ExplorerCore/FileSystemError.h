#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// Why a folder could not be listed or an item read.
/// `nameTooLong`: the path is longer than the system can name; the item may well be there.
enum class FileSystemError { notFound, permissionDenied, notADirectory, nameTooLong };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::FileSystemError> {
    using T = qv::explorer::FileSystemError;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::notFound, "notFound"},
        {T::permissionDenied, "permissionDenied"},
        {T::notADirectory, "notADirectory"},
        {T::nameTooLong, "nameTooLong"},
    }};
};
