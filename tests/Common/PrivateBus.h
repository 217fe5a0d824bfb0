#pragma once

#include <QString>

namespace qv::test {

/// A dbus-daemon of this test process alone. Notifications are broadcast to every connection of a bus,
/// so tests running in parallel with keys of their own would see (and log the refusal of) each other's
/// messages on a shared bus. Call before anything touches the session bus; later calls in the same
/// process reuse the first bus. Other uids may connect too, for tests that check the caller's uid.
/// Returns false, with the reason in `problem`, when no daemon could be started.
bool startPrivateSessionBus(QString* problem = nullptr);

/// The same, also starting the desktop's services on demand (the accessibility bus launcher among them), for a
/// test that drives a whole program. The daemon and what it starts see no DISPLAY: the accessibility bus launcher
/// would otherwise name its bus on the display's root window, where every program of the session would take it.
/// False when this process already has a private session bus without them.
bool startPrivateDesktopSessionBus(QString* problem = nullptr);

/// The same as a system bus (`<type>system</type>`, the same permissive policy), its address in
/// `DBUS_SYSTEM_BUS_ADDRESS` for the test and its children. Call before anything touches the system bus.
bool startPrivateSystemBus(QString* problem = nullptr);

}  // namespace qv::test
