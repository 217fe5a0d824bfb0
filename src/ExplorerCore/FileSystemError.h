#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// Why a folder could not be listed or an item read.
enum class FileSystemError { notFound, permissionDenied, notADirectory };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::FileSystemError> {
    using T = qv::explorer::FileSystemError;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::notFound, "notFound"},
        {T::permissionDenied, "permissionDenied"},
        {T::notADirectory, "notADirectory"},
    }};
};
