#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::energy {

/// What closing the lid does on mains power, stored by raw value (the case name).
enum class LidPolicy { sleep, stayAwake };

}  // namespace qv::energy

template <>
struct qv::EnumTraits<qv::energy::LidPolicy> {
    static constexpr std::array<EnumEntry<qv::energy::LidPolicy, std::string_view>, 2> entries{{
        {qv::energy::LidPolicy::sleep, "sleep"},
        {qv::energy::LidPolicy::stayAwake, "stayAwake"},
    }};
};
