#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <mutex>

#include "FakeTapPort.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "Switcher/EventTapCapture.h"
#include "Switcher/HotkeyCapture.h"
#include "SwitcherPrinters.h"
#include "SwitcherTestSupport.h"

using namespace qv::switcher;
using qv::KeyCode;
using qv::ModifierCombo;
using test::FakePortControl;

namespace {

using M = ModifierCombo;
const M kNone;
using qv::test::kCommandShift;

/// Records what reached the main thread, one line per signal.
class Recorder {
public:
    explicit Recorder(HotkeyCapturing& capture)
    {
        const QList<SwitcherBinding> defaults = HotkeyCapture::defaultBindings();
        QObject::connect(&capture, &HotkeyCapturing::hotkeyPressed, [this, defaults](const SwitcherBinding& b) {
            note(QStringLiteral("hotkey %1").arg(defaults.indexOf(b)));
        });
        QObject::connect(&capture, &HotkeyCapturing::modifierReleased, [this] { note(QStringLiteral("release")); });
        QObject::connect(&capture, &HotkeyCapturing::escapePressed, [this] { note(QStringLiteral("escape")); });
        QObject::connect(&capture, &HotkeyCapturing::excessiveTimeouts,
                         [this](qint64 count) { note(QStringLiteral("timeouts %1").arg(count)); });
    }
    /// What arrived since the last call, once the queued deliveries ran.
    QStringList take()
    {
        QCoreApplication::processEvents();
        return std::exchange(m_lines, {});
    }
    bool offMainThread = false;

private:
    void note(const QString& line)
    {
        offMainThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        m_lines.append(line);
    }
    QStringList m_lines;
};

/// A capture over a fake port, with an injected uptime.
struct TapFixture : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(capture.start(HotkeyCapture::defaultBindings())); }
    bool press(KeyCode key, M modifiers) { return control->press(qv::x11Keycode(key), modifiers.x11Modifiers()); }

    std::shared_ptr<FakePortControl> control = std::make_shared<FakePortControl>();
    double now = 1000;
    EventTapCapture capture{control->maker(control), [this] { return now; }};
    Recorder recorder{capture};
};

}  // namespace

TEST_F(TapFixture, BindingPressIsSwallowedAndItsReleaseReportedOnce)
{
    EXPECT_EQ(control->threadName(), std::string(TapCore::threadName).substr(0, 15));
    EXPECT_TRUE(press(KeyCode::tab, M::command));
    EXPECT_EQ(recorder.take(), QStringList{"hotkey 0"});
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), QStringList{"release"});
    // A second release with no session reports nothing.
    control->flags(M::command);
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), QStringList{});
    EXPECT_FALSE(recorder.offMainThread);
}

TEST_F(TapFixture, ReverseBindingEndsOnlyWithItsNonShiftModifier)
{
    EXPECT_TRUE(press(KeyCode::tab, kCommandShift));
    control->flags(M::command);
    EXPECT_EQ(recorder.take(), QStringList{"hotkey 1"});
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), QStringList{"release"});
}

TEST_F(TapFixture, KeysOtherThanBindingsPassAndOnlySessionsTakeEscape)
{
    struct Case {
        const char* name;
        bool session;
        KeyCode key;
        M modifiers;
        bool swallowed;
        QStringList reported;
    };
    const Case cases[] = {
        {"escape in a session, command held", true, KeyCode::escape, M::command, true, {"escape"}},
        {"escape without a session", false, KeyCode::escape, kNone, false, {}},
        {"another key in a session", true, KeyCode::q, M::command, false, {}},
        {"extra modifier", false, KeyCode::tab, M{M::command, M::option}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.session) {
            ASSERT_TRUE(press(KeyCode::tab, M::command));
        }
        recorder.take();
        EXPECT_EQ(press(c.key, c.modifiers), c.swallowed);
        EXPECT_EQ(recorder.take(), c.reported);
        capture.endSession();
    }
}

// Escape another client holds is only seen: it ends a watched session once and means nothing without one.
TEST_F(TapFixture, EscapeSeenElsewhereEndsOnlyAWatchedSession)
{
    control->escapeSeen();
    EXPECT_EQ(recorder.take(), QStringList{});
    ASSERT_TRUE(press(KeyCode::tab, M::command));
    control->escapeSeen();
    control->escapeSeen();
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), (QStringList{"hotkey 0", "escape"}));
}

TEST_F(TapFixture, AKeyWithoutAKeyCodePassesEvenInASession)
{
    ASSERT_TRUE(press(KeyCode::tab, M::command));
    // Escape's own modifiers, on X key codes that name no key of the table.
    for (quint32 code : {0u, 7u, 255u})
        EXPECT_FALSE(control->press(code, 0)) << code;
    EXPECT_EQ(capture.bindings(), HotkeyCapture::defaultBindings());
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), (QStringList{"hotkey 0", "release"}));
}

TEST_F(TapFixture, RepeatsOfAHeldBindingAreFurtherPresses)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(press(KeyCode::tab, M::command));
    EXPECT_EQ(recorder.take(), (QStringList{"hotkey 0", "hotkey 0", "hotkey 0"}));
    // The last repeat's session is the one that ends.
    capture.endSession();
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), QStringList{});
}

TEST(TapCoreTest, EachConsumedPressGetsTheNextSerial)
{
    std::mutex mutex;
    QList<TapEvent> events;
    auto control = std::make_shared<FakePortControl>();
    TapCore core(
        [&](const TapEvent& e) {
            std::lock_guard locked(mutex);
            events.append(e);
        },
        control->maker(control));
    core.setBindings(HotkeyCapture::defaultBindings());
    ASSERT_TRUE(core.start());
    const quint16 command = M(M::command).x11Modifiers();
    control->press(qv::x11Keycode(KeyCode::tab), command);
    control->press(qv::x11Keycode(KeyCode::q), command);
    control->press(qv::x11Keycode(KeyCode::tab), command);
    const SwitcherBinding first = HotkeyCapture::defaultBindings()[0];
    std::lock_guard locked(mutex);
    EXPECT_EQ(events, (QList<TapEvent>{tapevent::Hotkey{first, 1}, tapevent::Hotkey{first, 2}}));
}

TEST_F(TapFixture, EndSessionKeepsTheWatchForAPressStillOnItsWay)
{
    // Ended after the last press arrived: the release is not reported.
    ASSERT_TRUE(press(KeyCode::tab, M::command));
    recorder.take();
    capture.endSession();
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), QStringList{});

    // Ended while a newer press is consumed but not delivered: the release still comes.
    control->flags(M::command);
    ASSERT_TRUE(press(KeyCode::tab, M::command));
    capture.endSession();
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), (QStringList{"hotkey 0", "release"}));
}

TEST_F(TapFixture, ThirdTimeoutInAMinuteIsReportedOnceAndALaterOneStartsANewRun)
{
    struct Step {
        double at;
        QStringList reported;
    };
    const Step steps[] = {
        {0, {}},
        {10, {}},
        {20, {"timeouts 3"}},
        {30, {}},
        // Within a minute of the last one the run goes on, silent.
        {85, {}},
        // More than a minute after all earlier ones: a new run.
        {200, {}},
        {210, {}},
        {259, {"timeouts 3"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        now = 1000 + s.at;
        control->reenabled(true, kNone);
        EXPECT_EQ(recorder.take(), s.reported);
    }
}

TEST_F(TapFixture, AReleaseMissedWhileCutOffComesBeforeTheTimeoutReport)
{
    control->reenabled(true, kNone);
    control->reenabled(true, kNone);
    ASSERT_TRUE(press(KeyCode::tab, M::command));
    control->reenabled(true, kNone);
    EXPECT_EQ(recorder.take(), (QStringList{"hotkey 0", "release", "timeouts 3"}));
}

TEST_F(TapFixture, AUserInputDisableReportsOnlyAMissedRelease)
{
    ASSERT_TRUE(press(KeyCode::tab, M::command));
    control->reenabled(false, M::command);
    EXPECT_EQ(recorder.take(), QStringList{"hotkey 0"});
    control->reenabled(false, kNone);
    EXPECT_EQ(recorder.take(), QStringList{"release"});
    // Disables by user input are not counted as time-outs.
    control->reenabled(false, kNone);
    EXPECT_EQ(recorder.take(), QStringList{});
}

TEST_F(TapFixture, StartWhileRunningSwapsTheBindingsOnTheSameThread)
{
    const SwitcherBinding only{{KeyCode::grave, M::option}, false, SwitcherMode::windows};
    ASSERT_TRUE(capture.start({only}));
    EXPECT_EQ(control->wakes(), 1);
    EXPECT_FALSE(press(KeyCode::tab, M::command));
    EXPECT_TRUE(press(KeyCode::grave, M::option));
    EXPECT_EQ(recorder.take(), QStringList{"hotkey -1"});
}

TEST_F(TapFixture, StopClearsTheCallbacksAndTheSerials)
{
    ASSERT_TRUE(press(KeyCode::tab, M::command));
    recorder.take();
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
    ASSERT_TRUE(capture.start(HotkeyCapture::defaultBindings()));
    EXPECT_TRUE(press(KeyCode::tab, M::command));
    EXPECT_EQ(recorder.take(), QStringList{});
    // Serials restart: ending the session after the first press of the new run ends the watch.
    capture.endSession();
    control->flags(kNone);
    EXPECT_EQ(recorder.take(), QStringList{});
}

TEST(TapCoreTest, APortThatIsNotMadeFailsTheStart)
{
    int made = 0;
    EventTapCapture capture([&](TapSink&) -> std::unique_ptr<TapPort> {
        ++made;
        return nullptr;
    });
    EXPECT_EQ(capture.start(HotkeyCapture::defaultBindings()), qv::Unexpected(EventTapError::tapCreationFailed));
    EXPECT_FALSE(capture.isRunning());
    // The next start tries again.
    EXPECT_FALSE(capture.start(HotkeyCapture::defaultBindings()));
    EXPECT_EQ(made, 2);

    TapCore core([](const TapEvent&) {}, [](TapSink&) { return nullptr; });
    EXPECT_FALSE(core.start());
    EXPECT_FALSE(core.isRunning());
    EXPECT_TRUE(core.isCancelled());
}

TEST(TapCoreTest, AThreadThatDoesNotComeUpInTimeFailsTheStartAndIsLeftBehind)
{
    auto release = std::make_shared<std::promise<void>>();
    auto gone = std::make_shared<std::promise<void>>();
    auto control = std::make_shared<FakePortControl>();
    struct Signal {
        std::shared_ptr<std::promise<void>> gone;
        ~Signal() { gone->set_value(); }
    };
    auto maker = [release, gone, control, held = std::shared_future<void>(release->get_future())](TapSink& sink) {
        Signal signal{gone};
        held.wait();
        return control->maker(control)(sink);
    };
    {
        TapCore core([](const TapEvent&) {}, maker, {}, {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        EXPECT_EQ(core.start(), qv::Unexpected(EventTapError::tapCreationFailed));
        EXPECT_FALSE(core.isRunning());
        EXPECT_TRUE(core.isCancelled());
    }
    // The late thread finds the stop and ends without running its port.
    auto goneFuture = gone->get_future();
    release->set_value();
    goneFuture.wait();
}

TEST(TapCoreTest, StartTwiceMakesOnePort)
{
    int made = 0;
    auto control = std::make_shared<FakePortControl>();
    TapCore core([](const TapEvent&) {},
                 [&](TapSink& sink) {
                     ++made;
                     return control->maker(control)(sink);
                 });
    ASSERT_TRUE(core.start());
    ASSERT_TRUE(core.start());
    EXPECT_EQ(made, 1);
    core.stop();
    core.stop();
    EXPECT_FALSE(core.isRunning());
}

TEST(TapCoreTest, ResultsForACaptureThatIsGoneAreDropped)
{
    auto control = std::make_shared<FakePortControl>();
    auto capture = std::make_unique<EventTapCapture>(control->maker(control));
    ASSERT_TRUE(capture->start(HotkeyCapture::defaultBindings()));
    int heard = 0;
    QObject::connect(capture.get(), &HotkeyCapturing::hotkeyPressed, [&] { ++heard; });
    EXPECT_TRUE(control->press(qv::x11Keycode(KeyCode::tab), M(M::command).x11Modifiers()));
    capture.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 0);
}
