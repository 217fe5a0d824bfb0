#pragma once

namespace qv {

/// Why a system setting did not change. Carries no text: callers choose what to show.
enum class SystemSettingError {
    notPermitted,         ///< the setting is unknown to this build, or its component's preferences are not here
    originalUnavailable,  ///< the values it would replace could not be kept safely, so nothing was written
};

}  // namespace qv
