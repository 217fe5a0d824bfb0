#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QtGlobal>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::clipboard {

enum class RetentionPolicy { fiveMinutes, fifteenMinutes, oneHour, threeHours, oneDay, untilQuit };

/// Seconds an unpinned item is kept; none for `untilQuit`.
std::optional<qint64> interval(RetentionPolicy policy);

}  // namespace qv::clipboard

template <>
struct qv::EnumTraits<qv::clipboard::RetentionPolicy> {
    static constexpr std::array<EnumEntry<qv::clipboard::RetentionPolicy, std::string_view>, 6> entries{{
        {qv::clipboard::RetentionPolicy::fiveMinutes, "fiveMinutes"},
        {qv::clipboard::RetentionPolicy::fifteenMinutes, "fifteenMinutes"},
        {qv::clipboard::RetentionPolicy::oneHour, "oneHour"},
        {qv::clipboard::RetentionPolicy::threeHours, "threeHours"},
        {qv::clipboard::RetentionPolicy::oneDay, "oneDay"},
        {qv::clipboard::RetentionPolicy::untilQuit, "untilQuit"},
    }};
};
