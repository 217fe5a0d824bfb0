#pragma once

namespace qv {

enum class UpdateInstallTiming {
    now,       ///< install at once
    whenIdle,  ///< wait and evaluate again later
};

}  // namespace qv
