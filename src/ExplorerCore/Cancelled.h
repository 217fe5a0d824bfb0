#pragma once

namespace qv::explorer {

/// The error of a job whose stop token was raised. Distinct from `OperationError::cancelled`, which is what the
/// classifier makes of it: an operation reports an item as cancelled, the gateway only says that it stopped.
struct Cancelled {
    bool operator==(const Cancelled&) const = default;
};

}  // namespace qv::explorer
