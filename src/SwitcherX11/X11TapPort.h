#pragma once

#include <memory>

#include "Switcher/TapPort.h"

namespace qv::switcher {

/// The X11 tap port, made on the tap thread (a `TapCore::MakePort`): a connection of its own, one passive grab per
/// binding and lock variant, XKB state changes for the modifiers, and Escape grabbed only while a session watches.
/// A binding another client already grabs is left out and logged once; null when the connection cannot be opened
/// or no binding could be grabbed.
///
/// While a bound key is held X keeps the whole keyboard grabbed for this connection, so a key pressed in that
/// moment reaches the tap and is not passed on; once the bound key is released other keys pass as usual.
std::unique_ptr<TapPort> systemPort(TapSink& sink);

}  // namespace qv::switcher
