#pragma once

#include <memory>

#include "ClipboardX11/ClipboardModule.h"

namespace qv::agent {
struct ModuleServices;
}

namespace qv::windowkit {
class WindowService;
}

namespace qv::clipboard {

/// The clipboard history as the agent builds it: the system clipboard's reader (started and stopped with the
/// module), writer and paste keystroke, the history panel, the screen-lock observer and the file manager.
std::shared_ptr<ClipboardModule> makeClipboardModule(const agent::ModuleServices& services);

/// The production collaborators over a settings store and a window service; `makeClipboardModule` uses them.
ClipboardModule::Collaborators systemCollaborators(SettingsStore& settings, windowkit::WindowService& windows);

}  // namespace qv::clipboard
