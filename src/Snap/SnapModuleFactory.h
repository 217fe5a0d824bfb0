#pragma once

#include <memory>

#include "Snap/SnapModule.h"

namespace qv::agent {
struct ModuleServices;
}

namespace qv::snap {

/// The snap module as the agent builds it: the layout strip, the preview and the pointer and hover monitors over
/// the global input listener, the desktop's screen-lock notices, and the screens' usable areas from the window
/// layer (Qt's screens where the layer has none).
std::shared_ptr<SnapModule> makeSnapModule(const agent::ModuleServices& services);

}  // namespace qv::snap
