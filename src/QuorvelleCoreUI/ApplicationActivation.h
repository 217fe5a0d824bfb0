#pragma once

#include <functional>

#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv {

/// Runs `becameActive` each time the application's state turns active, until the subscription goes. Nothing
/// without a `QGuiApplication`. A tray agent is seldom the active application: modules also refresh when their
/// pane is shown.
Subscription onApplicationBecameActive(std::function<void()> becameActive);

}  // namespace qv
