#pragma once

namespace qv {

/// The error of a job whose stop token was raised, or of a waiting request that was called off: the suite's one
/// cancellation value. Distinct from the explorer's `OperationError::cancelled`, which is what its classifier makes
/// of it: an operation reports an item as cancelled, the gateway only says that it stopped.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};

}  // namespace qv
