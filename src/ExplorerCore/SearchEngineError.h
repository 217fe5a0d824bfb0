#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// A search engine's own failure: the metadata index would not start the query.
enum class SearchEngineError { spotlightUnavailable };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::SearchEngineError> {
    using T = qv::explorer::SearchEngineError;
    static constexpr std::array<EnumEntry<T, std::string_view>, 1> entries{{
        {T::spotlightUnavailable, "spotlightUnavailable"},
    }};
};
