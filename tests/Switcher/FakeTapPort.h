#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include <sys/prctl.h>

#include "Switcher/TapCore.h"

namespace qv::switcher::test {

/// The test's side of a fake port: every action runs on the tap thread, in the port's loop, and the caller waits
/// for its answer, so that what the action delivered is already posted when the call returns.
class FakePortControl {
public:
    bool press(quint32 x11Keycode, quint16 x11State)
    {
        return post([=](TapSink& sink) { return sink.keyDown(x11Keycode, x11State); });
    }
    void escapeSeen()
    {
        post([](TapSink& sink) {
            sink.escapeSeen();
            return false;
        });
    }
    void flags(ModifierCombo modifiers)
    {
        post([=](TapSink& sink) {
            sink.flagsChanged(modifiers);
            return false;
        });
    }
    void reenabled(bool byTimeout, ModifierCombo now)
    {
        post([=](TapSink& sink) {
            sink.reenabled(byTimeout, now);
            return false;
        });
    }
    void heldElsewhere(const QList<SwitcherBinding>& bindings)
    {
        post([=](TapSink& sink) {
            sink.heldElsewhere(bindings);
            return false;
        });
    }
    std::string threadName()
    {
        std::string name;
        post([&](TapSink&) {
            char buffer[17] = {};
            prctl(PR_GET_NAME, buffer);
            name = buffer;
            return false;
        });
        return name;
    }

    /// A maker of ports driven by this control.
    TapCore::MakePort maker(const std::shared_ptr<FakePortControl>& self);

    int wakes()
    {
        std::lock_guard locked(m_mutex);
        return m_wakes;
    }

private:
    friend class FakeTapPort;
    bool post(std::function<bool(TapSink&)> action)
    {
        std::packaged_task<bool(TapSink&)> task(std::move(action));
        auto answer = task.get_future();
        {
            std::lock_guard locked(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_changed.notify_all();
        return answer.get();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::packaged_task<bool(TapSink&)>> m_tasks;
    bool m_stopped = false;
    int m_wakes = 0;
};

class FakeTapPort final : public TapPort {
public:
    FakeTapPort(std::shared_ptr<FakePortControl> control, TapSink& sink) : m_control(std::move(control)), m_sink(sink)
    {
    }
    void run() override
    {
        std::unique_lock locked(m_control->m_mutex);
        for (;;) {
            m_control->m_changed.wait(locked, [&] { return m_control->m_stopped || !m_control->m_tasks.empty(); });
            if (m_control->m_stopped)
                return;
            auto task = std::move(m_control->m_tasks.front());
            m_control->m_tasks.pop_front();
            locked.unlock();
            task(m_sink);
            locked.lock();
        }
    }
    void stop() override
    {
        {
            std::lock_guard locked(m_control->m_mutex);
            m_control->m_stopped = true;
        }
        m_control->m_changed.notify_all();
    }
    void wake() override
    {
        std::lock_guard locked(m_control->m_mutex);
        ++m_control->m_wakes;
    }

private:
    std::shared_ptr<FakePortControl> m_control;
    TapSink& m_sink;
};

inline TapCore::MakePort FakePortControl::maker(const std::shared_ptr<FakePortControl>& self)
{
    return [self](TapSink& sink) {
        {
            std::lock_guard locked(self->m_mutex);
            self->m_stopped = false;
        }
        return std::make_unique<FakeTapPort>(self, sink);
    };
}

}  // namespace qv::switcher::test
