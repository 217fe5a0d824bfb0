#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QList>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "Switcher/EventTapError.h"
#include "Switcher/SwitcherBinding.h"
#include "Switcher/TapEvent.h"
#include "Switcher/TapPort.h"

namespace qv::switcher {

/// The tap thread's bounded waits.
struct TapWaits {
    /// How long start waits for the thread to have its port.
    std::chrono::milliseconds start{2000};
    /// How long stop waits for the thread to end before going on without it.
    std::chrono::milliseconds stop{1000};
};

/// The switcher's tap thread: it runs a port on a thread of its own ("app.quorvelle.switcher.tap"), decides each
/// keyboard event there under one lock, counts interruptions, and hands every result to `deliver` on that thread,
/// never holding the lock while delivering. start, stop, setBindings and endSession belong to the owner's thread.
class TapCore final {
public:
    using Deliver = std::function<void(const TapEvent&)>;
    /// Runs on the tap thread; null means the tap cannot be made.
    using MakePort = std::function<std::unique_ptr<TapPort>(TapSink& sink)>;
    /// The system uptime in seconds.
    using Uptime = std::function<double()>;

    using Waits = TapWaits;

    static constexpr const char* threadName = "app.quorvelle.switcher.tap";

    TapCore(Deliver deliver, MakePort makePort, Uptime uptime = {}, Waits waits = {});
    /// Stops the thread.
    ~TapCore();
    TapCore(const TapCore&) = delete;
    TapCore& operator=(const TapCore&) = delete;

    /// Starts the thread and waits until its port exists; nothing when a thread already runs. A port that is not
    /// made, or not within the start wait, fails with tapCreationFailed and leaves the core stopped.
    [[nodiscard]] Expected<void, EventTapError> start();
    /// Ends the thread and clears the session and the interruption count; the bindings stay. Safe repeatedly.
    void stop();
    void setBindings(const QList<SwitcherBinding>& bindings);
    /// Ends the watch unless a press newer than `lastDelivered` is still on its way to the owner.
    void endSession(quint64 lastDelivered);

    bool isRunning() const { return m_thread.has_value(); }
    /// Stop was asked for since the last start.
    bool isCancelled() const;
    std::optional<ModifierCombo> watching() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    Waits m_waits;
    /// The owner's thread alone touches these two.
    std::optional<std::thread> m_thread;
    struct Finished;
    std::shared_ptr<Finished> m_finished;
};

}  // namespace qv::switcher
