#pragma once

#include <QString>

namespace qv::test {

/// A dbus-daemon of this test process alone. Notifications are broadcast to every connection of a bus,
/// so tests running in parallel with keys of their own would see (and log the refusal of) each other's
/// messages on a shared bus. Call before anything touches the session bus; later calls in the same
/// process reuse the first bus. Other uids may connect too, for tests that check the caller's uid.
/// Returns false, with the reason in `problem`, when no daemon could be started.
bool startPrivateSessionBus(QString* problem = nullptr);

/// The same as a system bus (`<type>system</type>`, the same permissive policy), its address in
/// `DBUS_SYSTEM_BUS_ADDRESS` for the test and its children. Call before anything touches the system bus.
bool startPrivateSystemBus(QString* problem = nullptr);

}  // namespace qv::test
