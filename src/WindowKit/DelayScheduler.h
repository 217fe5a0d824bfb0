#pragma once

#include <chrono>
#include <functional>

#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::windowkit {

/// Runs a task once after a delay, on the main thread. Delayed work takes its time from here so that
/// tests drive it with a manual clock instead of waiting.
class DelayScheduler {
public:
    DelayScheduler() = default;
    virtual ~DelayScheduler();
    DelayScheduler(const DelayScheduler&) = delete;
    DelayScheduler& operator=(const DelayScheduler&) = delete;

    /// Destroying or cancelling the returned subscription before the delay has passed drops the task;
    /// afterwards it does nothing.
    [[nodiscard]] virtual qv::Subscription schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace qv::windowkit
