#include "Switcher/TapCore.h"

#include <future>
#include <mutex>
#include <utility>

#include <sys/prctl.h>

#include <QDeadlineTimer>

#include "QuorvelleCore/Keys/KeyCode.h"
#include "Switcher/HotkeyCapture.h"

namespace qv::switcher {
namespace {

constexpr double kTimeoutWindowSeconds = 60.0;
constexpr int kTimeoutsReported = 3;

double systemUptime()
{
    return double(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()) / 1e9;
}

}  // namespace

struct TapCore::Finished {
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
};

struct TapCore::State final : TapSink {
    State(Deliver d, MakePort m, Uptime u) : deliver(std::move(d)), makePort(std::move(m)), uptime(std::move(u)) {}

    bool keyDown(quint32 x11Keycode, quint16 x11State) override
    {
        const auto key = keyCodeFromX11Keycode(x11Keycode);
        if (!key)
            return false;
        const ModifierCombo modifiers = HotkeyCapture::modifiers(x11State);
        std::unique_lock locked(lock);
        if (HotkeyCapture::consumesEscape(*key, modifiers, watching.has_value())) {
            watching.reset();
            locked.unlock();
            deliver(tapevent::Escape{});
            return true;
        }
        const TapDecision decision = HotkeyCapture::decide(*key, modifiers, bindings);
        const auto* consume = std::get_if<tapdecision::Consume>(&decision);
        if (!consume)
            return false;
        const quint64 serial = ++hotkeySerial;
        watching = HotkeyCapture::watchedModifiers(consume->binding);
        lastFlags = modifiers;
        const SwitcherBinding binding = consume->binding;
        locked.unlock();
        deliver(tapevent::Hotkey{binding, serial});
        return true;
    }

    void escapeSeen() override
    {
        std::unique_lock locked(lock);
        if (!HotkeyCapture::consumesEscape(KeyCode::escape, lastFlags, watching.has_value()))
            return;
        watching.reset();
        locked.unlock();
        deliver(tapevent::Escape{});
    }

    void flagsChanged(ModifierCombo modifiers) override
    {
        std::unique_lock locked(lock);
        const ModifierCombo previous = std::exchange(lastFlags, modifiers);
        if (!watching || !HotkeyCapture::releaseDetected(previous, modifiers, *watching))
            return;
        watching.reset();
        locked.unlock();
        deliver(tapevent::ModifierRelease{});
    }

    void reenabled(bool byTimeout, ModifierCombo now) override
    {
        std::unique_lock locked(lock);
        lastFlags = now;
        bool releaseOwed = false;
        if (watching && (now & *watching) != *watching) {
            watching.reset();
            releaseOwed = true;
        }
        if (!byTimeout) {
            locked.unlock();
            if (releaseOwed)
                deliver(tapevent::ModifierRelease{});
            return;
        }
        const double moment = uptime();
        timeouts.removeIf([&](double t) { return t < moment - kTimeoutWindowSeconds; });
        if (timeouts.isEmpty())
            warnedForTimeouts = false;
        timeouts.append(moment);
        std::optional<qint64> report;
        if (timeouts.size() >= kTimeoutsReported && !warnedForTimeouts) {
            warnedForTimeouts = true;
            report = timeouts.size();
        }
        locked.unlock();
        // The session sees its end before the owner hears of the interruptions.
        if (releaseOwed)
            deliver(tapevent::ModifierRelease{});
        if (report)
            deliver(tapevent::ExcessiveTimeouts{*report});
    }

    void heldElsewhere(const QList<SwitcherBinding>& held) override { deliver(tapevent::HeldElsewhere{held}); }

    QList<SwitcherBinding> currentBindings() const override
    {
        std::lock_guard locked(lock);
        return bindings;
    }

    bool isWatching() const override
    {
        std::lock_guard locked(lock);
        return watching.has_value();
    }

    const Deliver deliver;
    const MakePort makePort;
    const Uptime uptime;

    mutable std::mutex lock;
    QList<SwitcherBinding> bindings;
    std::optional<ModifierCombo> watching;
    quint64 hotkeySerial = 0;
    ModifierCombo lastFlags;
    QList<double> timeouts;
    bool warnedForTimeouts = false;
    bool cancelled = false;
    /// Counts starts, so a late thread knows whether it is still the current one.
    quint64 generation = 0;
    /// The running port, while the thread is in its loop.
    std::shared_ptr<TapPort> port;
};

TapCore::TapCore(Deliver deliver, MakePort makePort, Uptime uptime, Waits waits)
    : m_state(std::make_shared<State>(std::move(deliver), std::move(makePort),
                                      uptime ? std::move(uptime) : Uptime(systemUptime))),
      m_waits(waits)
{
}

TapCore::~TapCore()
{
    stop();
}

Expected<void, EventTapError> TapCore::start()
{
    if (m_thread)
        return {};
    auto ready = std::make_shared<std::promise<bool>>();
    auto readyFuture = ready->get_future();
    auto finished = std::make_shared<Finished>();
    quint64 generation = 0;
    {
        std::lock_guard locked(m_state->lock);
        m_state->cancelled = false;
        generation = ++m_state->generation;
    }
    // The thread holds the state, not the core: a thread that outlives the stop wait finds it still there.
    m_thread.emplace([state = m_state, ready, finished, generation] {
        prctl(PR_SET_NAME, threadName);  // the kernel keeps the first 15 characters
        std::shared_ptr<TapPort> port = state->makePort(*state);
        if (!port) {
            ready->set_value(false);
        } else {
            std::unique_lock locked(state->lock);
            // A thread left behind by a timed-out start must not run beside the one of a later start.
            if (state->cancelled || state->generation != generation) {
                locked.unlock();
                ready->set_value(true);
            } else {
                state->port = port;
                locked.unlock();
                ready->set_value(true);
                port->run();
                locked.lock();
                state->port.reset();
            }
        }
        port.reset();
        finished->promise.set_value();
    });
    m_finished = finished;
    const bool cameUp = readyFuture.wait_for(m_waits.start) == std::future_status::ready;
    if (!cameUp || !readyFuture.get()) {
        stop();
        return Unexpected(EventTapError::tapCreationFailed);
    }
    return {};
}

void TapCore::stop()
{
    std::shared_ptr<TapPort> port;
    {
        std::lock_guard locked(m_state->lock);
        m_state->cancelled = true;
        port = m_state->port;
        m_state->lastFlags = {};
        m_state->watching.reset();
        m_state->hotkeySerial = 0;
        m_state->timeouts.clear();
        m_state->warnedForTimeouts = false;
    }
    if (port)
        port->stop();
    if (!m_thread)
        return;
    if (m_finished->future.wait_for(m_waits.stop) == std::future_status::ready)
        m_thread->join();
    else
        m_thread->detach();
    m_finished.reset();
    m_thread.reset();
}

void TapCore::setBindings(const QList<SwitcherBinding>& bindings)
{
    std::shared_ptr<TapPort> port;
    {
        std::lock_guard locked(m_state->lock);
        m_state->bindings = bindings;
        port = m_state->port;
    }
    if (port)
        port->wake();
}

void TapCore::endSession(quint64 lastDelivered)
{
    std::shared_ptr<TapPort> port;
    {
        std::lock_guard locked(m_state->lock);
        if (m_state->hotkeySerial != lastDelivered || !m_state->watching)
            return;
        m_state->watching.reset();
        port = m_state->port;
    }
    if (port)
        port->wake();
}

bool TapCore::isCancelled() const
{
    std::lock_guard locked(m_state->lock);
    return m_state->cancelled;
}

std::optional<ModifierCombo> TapCore::watching() const
{
    std::lock_guard locked(m_state->lock);
    return m_state->watching;
}

}  // namespace qv::switcher
