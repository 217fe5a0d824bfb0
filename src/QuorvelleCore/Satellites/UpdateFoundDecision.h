#pragma once

namespace qv {

/// What to do with an update the updater found.
struct UpdateFoundDecision {
    bool install = false;
    bool notifyAvailable = false;

    bool operator==(const UpdateFoundDecision&) const = default;
};

}  // namespace qv
