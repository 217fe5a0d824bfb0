#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QPointer>

#include "QuorvelleCore/Foundation/Subscription.h"

class QObject;

namespace qv::energy {

/// The keep-awake timers: one-shot and repeating tasks on the main thread. Tests advance time by hand.
class EnergyScheduler {
public:
    EnergyScheduler() = default;
    virtual ~EnergyScheduler();
    EnergyScheduler(const EnergyScheduler&) = delete;
    EnergyScheduler& operator=(const EnergyScheduler&) = delete;

    /// Ending the subscription drops the task.
    [[nodiscard]] virtual Subscription once(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    [[nodiscard]] virtual Subscription every(std::chrono::milliseconds interval, std::function<void()> task) = 0;
};

/// QTimers with `context` as their parent: a task never outlives it.
class TimerEnergyScheduler final : public EnergyScheduler {
public:
    explicit TimerEnergyScheduler(QObject* context) : m_context(context) {}
    Subscription once(std::chrono::milliseconds delay, std::function<void()> task) override;
    Subscription every(std::chrono::milliseconds interval, std::function<void()> task) override;

private:
    Subscription start(std::chrono::milliseconds delay, bool single, std::function<void()> task);
    QPointer<QObject> m_context;
};

}  // namespace qv::energy
