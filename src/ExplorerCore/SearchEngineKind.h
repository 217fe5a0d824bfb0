#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// Why a search walks the folders itself instead of asking the metadata index.
enum class ScanReason { hiddenRequested, systemRequested, spotlightUnavailable };

/// Which engine serves a search: the walking scan (with its reason) or the metadata index.
class SearchEngineKind final {
public:
    static SearchEngineKind scan(ScanReason reason) { return SearchEngineKind(reason); }
    static SearchEngineKind spotlight() { return SearchEngineKind(std::nullopt); }

    bool isSpotlight() const { return !m_reason; }
    /// None for the index.
    std::optional<ScanReason> scanReason() const { return m_reason; }

    bool operator==(const SearchEngineKind&) const = default;

private:
    explicit SearchEngineKind(std::optional<ScanReason> reason) : m_reason(reason) {}

    std::optional<ScanReason> m_reason;
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::ScanReason> {
    using T = qv::explorer::ScanReason;
    static constexpr std::array<EnumEntry<T, std::string_view>, 3> entries{{
        {T::hiddenRequested, "hiddenRequested"},
        {T::systemRequested, "systemRequested"},
        {T::spotlightUnavailable, "spotlightUnavailable"},
    }};
};
