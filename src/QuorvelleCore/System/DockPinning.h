#pragma once

namespace qv {

struct SatelliteDescriptor;

/// Adds a document application to the desktop's favourites (the dock) or takes it out. Main thread only.
class DockPinning {
public:
    DockPinning() = default;
    virtual ~DockPinning();
    DockPinning(const DockPinning&) = delete;
    DockPinning& operator=(const DockPinning&) = delete;

    virtual void pin(const SatelliteDescriptor& descriptor) = 0;
    virtual void unpin(const SatelliteDescriptor& descriptor) = 0;
};

}  // namespace qv
