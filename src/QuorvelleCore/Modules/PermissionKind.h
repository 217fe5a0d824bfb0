#pragma once

#include <array>
#include <string_view>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv {

/// A system permission that onboarding may ask for.
enum class PermissionKind { accessibility, screenRecording, loginItem, folderAccess, fullDiskAccess };

template <>
struct EnumTraits<PermissionKind> {
    static constexpr std::array<EnumEntry<PermissionKind, std::string_view>, 5> entries{{
        {PermissionKind::accessibility, "accessibility"},
        {PermissionKind::screenRecording, "screenRecording"},
        {PermissionKind::loginItem, "loginItem"},
        {PermissionKind::folderAccess, "folderAccess"},
        {PermissionKind::fullDiskAccess, "fullDiskAccess"},
    }};
};

}  // namespace qv
