#pragma once

namespace qv::switcher {

/// Why a keyboard capture could not begin.
enum class EventTapError { tapCreationFailed };

}  // namespace qv::switcher
