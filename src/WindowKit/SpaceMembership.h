#pragma once

namespace qv::windowkit {

/// Whether a window lies on a Space (a workspace desktop) shown now.
enum class SpaceMembership {
    none,     ///< on no Space at all
    current,  ///< on at least one active Space
    other,    ///< only on Spaces none of which is active
};

}  // namespace qv::windowkit
