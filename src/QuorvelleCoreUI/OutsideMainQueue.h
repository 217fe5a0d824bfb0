#pragma once

#include <functional>

namespace qv::OutsideMainQueue {

/// Runs `work` on the main thread at a later pass of the main loop, also while a modal dialog or a menu runs
/// its own loop. Callable from any thread; returns at once.
void perform(std::function<void()> work);

}  // namespace qv::OutsideMainQueue
