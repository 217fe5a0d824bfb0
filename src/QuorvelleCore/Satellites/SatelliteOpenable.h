#pragma once

namespace qv {

/// A satellite module whose application the status menu opens.
class SatelliteOpenable {
public:
    virtual ~SatelliteOpenable() = default;

    virtual void openFromMenu() = 0;
};

}  // namespace qv
