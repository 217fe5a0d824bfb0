#pragma once

namespace qv::windowkit {

/// A nesting counter with which a component ignores the events its own window changes cause: begin()
/// right before it moves, resizes or minimises windows, end() right after.
struct EventSuppression {
    int count = 0;

    void begin();
    /// Never goes below 0: an unmatched end() changes nothing.
    void end();
    bool isSuppressing() const;
};

}  // namespace qv::windowkit
