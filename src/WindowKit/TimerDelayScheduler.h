#pragma once

#include "WindowKit/DelayScheduler.h"

namespace qv::windowkit {

/// Delays on precise single-shot Qt timers of the calling thread's event loop.
class TimerDelayScheduler final : public DelayScheduler {
public:
    qv::Subscription schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
};

}  // namespace qv::windowkit
