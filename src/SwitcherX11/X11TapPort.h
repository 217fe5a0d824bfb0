#pragma once

#include <functional>
#include <memory>

#include "Switcher/TapCore.h"
#include "Switcher/TapPort.h"

namespace qv::switcher {

/// The X11 tap port, made on the tap thread (a `TapCore::MakePort`): a connection of its own, one passive grab per
/// binding and lock variant, XKB state changes for the modifiers, and Escape grabbed only while a session watches.
/// A binding another client already grabs (the agent that ran before, whose connection the server has not closed
/// yet, or any other program) is logged once, told to the sink with every change of that list, and grabbed again
/// every half second until it is free, then logged as taken; null when the connection cannot be opened or no
/// binding has a key on this keyboard. When another client holds Escape, a session sees it through the global input
/// listener (the application's, on the main thread) without taking it. A lost connection is opened again, its
/// bindings grabbed again, and reported as an interruption by time-out.
///
/// While a bound key is held X keeps the whole keyboard grabbed for this connection, so a key pressed in that
/// moment reaches the tap and is not passed on; once the bound key is released other keys pass as usual.
std::unique_ptr<TapPort> systemPort(TapSink& sink);

/// Called on the tap thread with each binding a port could not grab, once until the port holds it.
using TapRefusal = std::function<void(const SwitcherBinding& binding)>;
/// Makes ports as systemPort does that also report the bindings they leave out.
TapCore::MakePort systemPortReporting(TapRefusal refused);

}  // namespace qv::switcher
