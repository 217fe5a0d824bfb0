#pragma once

namespace qv {

/// The keep-awake side of the update blockers: an update must not install while the machine is held awake
/// with its lid closed.
class LidClosedHoldReporting {
public:
    virtual ~LidClosedHoldReporting() = default;
    /// True while running with the power helper engaged and the lid closed.
    virtual bool isHoldingWithLidClosed() const = 0;
};

}  // namespace qv
