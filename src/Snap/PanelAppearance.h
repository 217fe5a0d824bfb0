#pragma once

#include "Snap/PanelPosition.h"
#include "Snap/PanelSize.h"

namespace qv::snap {

/// What the engine sets on the layout panel before every show, from the snap settings.
struct PanelAppearance {
    PanelSize size = PanelSize::medium;
    PanelPosition position = PanelPosition::top;

    bool operator==(const PanelAppearance&) const = default;
};

}  // namespace qv::snap
