#pragma once

#include <memory>

namespace qv {

class DockPinning;

/// A satellite module that pins its application: the agent hands it the dock pinner and tells it when
/// the user changes the keep-in-dock choice.
class SatelliteDockPinnable {
public:
    virtual ~SatelliteDockPinnable() = default;

    virtual std::shared_ptr<DockPinning> dockPinner() const = 0;
    virtual void setDockPinner(std::shared_ptr<DockPinning> pinner) = 0;
    /// Pins for true, unpins for false; does nothing without a pinner.
    virtual void keepInDockChanged(bool keepsInDock) = 0;
};

}  // namespace qv
