#pragma once

#include <memory>

#include "DockPreview/DockPreviewModule.h"

namespace qv::agent {
struct ModuleServices;
}

namespace qv::dockpreview {

/// The Dock previews as the agent builds them: the taskbar stand-in for the Dock reader, the listen-only tap and
/// the other production callbacks, and a `DockPreviewPanel`. None unless the window service is the X11 one, which
/// the reader and the frontmost history listen on.
std::shared_ptr<DockPreviewModule> makeDockPreviewModule(const agent::ModuleServices& services);

/// The pointer in the bottom-up space.
QPointF systemPointerLocation();
/// The Qt screens' frames in the bottom-up space, primary first.
QList<QRectF> systemScreens();

}  // namespace qv::dockpreview
