#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "FakeTapPort.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "Switcher/HotkeyCapture.h"

using namespace qv::switcher;
using qv::KeyCode;
using qv::ModifierCombo;

// Presses on the tap thread against session ends and binding swaps from this thread: every press keeps its serial,
// in order, whatever the owner does meanwhile.
TEST(TapCoreStressTest, PressesInterleavedWithEndSessionKeepTheirSerials)
{
    constexpr int kPresses = 10000;
    std::mutex mutex;
    QList<quint64> serials;
    int releases = 0;
    std::atomic<quint64> lastDelivered = 0;
    auto control = std::make_shared<test::FakePortControl>();
    TapCore core(
        [&](const TapEvent& event) {
            std::lock_guard locked(mutex);
            if (const auto* hotkey = std::get_if<tapevent::Hotkey>(&event)) {
                serials.append(hotkey->serial);
                lastDelivered = hotkey->serial;
            } else if (std::holds_alternative<tapevent::ModifierRelease>(event)) {
                ++releases;
            }
        },
        control->maker(control));
    const QList<SwitcherBinding> bindings = HotkeyCapture::defaultBindings();
    core.setBindings(bindings);
    ASSERT_TRUE(core.start());

    std::atomic<bool> done = false;
    std::thread keyboard([&] {
        const quint16 command = ModifierCombo(ModifierCombo::command).x11Modifiers();
        for (int i = 0; i < kPresses; ++i) {
            control->press(qv::x11Keycode(KeyCode::tab), command);
            if (i % 7 == 0) {
                control->flags({});
                control->flags(ModifierCombo::command);
            }
        }
        done = true;
    });
    for (int round = 0; !done; ++round) {
        core.endSession(lastDelivered);
        if (round % 64 == 0)
            core.setBindings(bindings);
    }
    keyboard.join();
    core.stop();

    std::lock_guard locked(mutex);
    ASSERT_EQ(serials.size(), kPresses);
    for (int i = 0; i < kPresses; ++i)
        ASSERT_EQ(serials[i], quint64(i + 1));
    EXPECT_LE(releases, kPresses / 7 + 1);
}
