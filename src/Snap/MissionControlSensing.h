#pragma once

namespace qv::snap {

/// Tells the snap engine whether the system overview shows, which closes the layout panel and stops edge snapping.
class MissionControlSensing {
public:
    virtual ~MissionControlSensing() = default;
    /// Takes a new baseline; called when a press becomes a drag or opens the panel.
    virtual void dragBegan() = 0;
    virtual bool isOpen() = 0;
};

}  // namespace qv::snap
