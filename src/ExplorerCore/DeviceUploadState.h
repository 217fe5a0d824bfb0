#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorer {

/// How far an item written into a phone's folder has travelled to the phone.
enum class DeviceUploadState { notApplicable, pending, done, failed };

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::DeviceUploadState> {
    using T = qv::explorer::DeviceUploadState;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::notApplicable, "notApplicable"},
        {T::pending, "pending"},
        {T::done, "done"},
        {T::failed, "failed"},
    }};
};
