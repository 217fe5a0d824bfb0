// The switcher's keyboard capture on the display: an XTest press of Tab with Super held until the capture's
// hotkeyPressed runs on the main thread, against the floor, a bare xcb client with a passive grab of the same
// combination receiving the same press, in the same run (one after the other, since X lets one client grab a
// combination). p50_us and p99_us are the figures; the mean is the manual time.
// Run by hand on a Release build inside the test session: scripts/test-session build/bench/SwitcherTapBench.

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <poll.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "Goals.h"
#include "PlatformX11/XcbThreadConnection.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "Switcher/EventTapCapture.h"
#include "SwitcherX11/X11TapPort.h"

namespace {

using qv::platform::XcbThreadConnection;
using Clock = std::chrono::steady_clock;
using Deadline = XcbThreadConnection::Deadline;

constexpr int kWaitMs = 5000;

/// Presses keys through XTest from a connection of its own.
class Keyboard {
public:
    /// Empty when there is no display, no XTest or no key on Super's modifier.
    static std::unique_ptr<Keyboard> open()
    {
        auto opened = XcbThreadConnection::open();
        if (!opened || !(*opened)->extension(&xcb_test_id, Deadline::fromNow()))
            return nullptr;
        auto keyboard = std::unique_ptr<Keyboard>(new Keyboard(std::move(*opened)));
        return keyboard->m_super ? std::move(keyboard) : nullptr;
    }

    void press(quint8 keycode) { fake(XCB_KEY_PRESS, keycode); }
    void release(quint8 keycode) { fake(XCB_KEY_RELEASE, keycode); }
    quint8 super() const { return m_super; }

private:
    explicit Keyboard(std::unique_ptr<XcbThreadConnection> connection) : m_connection(std::move(connection))
    {
        // The first key the modifier mapping puts on Mod4.
        auto mapping = m_connection->reply<xcb_get_modifier_mapping_reply_t>(
            xcb_get_modifier_mapping(m_connection->raw()), Deadline::fromNow());
        if (!mapping)
            return;
        const int perModifier = mapping->keycodes_per_modifier;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        for (int i = 0; i < perModifier && !m_super; ++i)
            m_super = keycodes[6 * perModifier + i];
    }

    void fake(quint8 type, quint8 keycode)
    {
        xcb_test_fake_input(m_connection->raw(), type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection->raw());
    }

    std::unique_ptr<XcbThreadConnection> m_connection;
    quint8 m_super = 0;
};

const quint8 kTab = qv::x11Keycode(qv::KeyCode::tab);

void reportPresses(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    auto percentile = [&](double p) { return micros[std::min(micros.size() - 1, size_t(p * double(micros.size())))]; };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
}

double microsSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::micro>(end - start).count();
}

/// The floor: a client that grabbed Super+Tab and reads its connection on this thread.
void BM_BareGrabReceivesThePress(benchmark::State& state)
{
    auto keyboard = Keyboard::open();
    auto opened = XcbThreadConnection::open();
    if (!keyboard || !opened) {
        state.SkipWithError("needs an X display with XTest: run inside scripts/test-session");
        return;
    }
    XcbThreadConnection& floor = **opened;
    xcb_connection_t* c = floor.raw();
    const auto grab =
        xcb_grab_key_checked(c, 1, floor.root(), XCB_MOD_MASK_4, kTab, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (!floor.check(grab, Deadline::fromNow())) {
        state.SkipWithError("another client holds Super+Tab");
        return;
    }
    keyboard->press(keyboard->super());
    std::vector<double> micros;
    for (auto _ : state) {
        const Clock::time_point sent = Clock::now();
        keyboard->press(kTab);
        bool arrived = false;
        const QDeadlineTimer deadline(kWaitMs);
        while (!arrived && !deadline.hasExpired()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                arrived |= (event->response_type & 0x7f) == XCB_KEY_PRESS;
                std::free(event);
            }
            if (arrived)
                break;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, int(deadline.remainingTime()));
        }
        const Clock::time_point received = Clock::now();
        keyboard->release(kTab);
        if (!arrived) {
            state.SkipWithError("a press did not arrive within 5 s");
            break;
        }
        micros.push_back(microsSince(sent, received));
        state.SetIterationTime(micros.back() / 1e6);
    }
    keyboard->release(keyboard->super());
    // Let go before the capture's run grabs the same combination.
    xcb_ungrab_key(c, kTab, floor.root(), XCB_MOD_MASK_4);
    (void)floor.sync(Deadline::fromNow());
    reportPresses(state, micros);
}
BENCHMARK(BM_BareGrabReceivesThePress)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

/// The capture: its tap thread takes the press and the result crosses to the main thread's event loop.
void BM_TapPressToHotkeyOnMainThread(benchmark::State& state)
{
    qv::bench::declare(state, "BM_BareGrabReceivesThePress");
    using namespace qv::switcher;
    auto keyboard = Keyboard::open();
    if (!keyboard) {
        state.SkipWithError("needs an X display with XTest: run inside scripts/test-session");
        return;
    }
    const SwitcherBinding superTab{{qv::KeyCode::tab, qv::ModifierCombo::command}, false, SwitcherMode::windows};
    EventTapCapture capture(&systemPort);
    if (!capture.start({superTab})) {
        state.SkipWithError("the capture did not start");
        return;
    }
    // The main thread waits in its event loop, as the agent's does, until the press arrives or the bound passes.
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    Clock::time_point received;
    bool arrived = false;
    QObject::connect(&capture, &HotkeyCapturing::hotkeyPressed, &loop, [&] {
        received = Clock::now();
        arrived = true;
        loop.quit();
    });
    keyboard->press(keyboard->super());
    std::vector<double> micros;
    for (auto _ : state) {
        arrived = false;
        bound.start(kWaitMs);
        const Clock::time_point sent = Clock::now();
        keyboard->press(kTab);
        loop.exec();
        bound.stop();
        keyboard->release(kTab);
        if (!arrived) {
            state.SkipWithError("a press did not reach the main thread within 5 s");
            break;
        }
        micros.push_back(microsSince(sent, received));
        state.SetIterationTime(micros.back() / 1e6);
    }
    keyboard->release(keyboard->super());
    capture.stop();
    reportPresses(state, micros);
}
BENCHMARK(BM_TapPressToHotkeyOnMainThread)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
