#include <gtest/gtest.h>

#include <csignal>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include "Common/HotkeyListener.h"
#include "Common/LogCapture.h"
#include "DisplayRelay.h"
#include "PlatformX11/Input/GlobalInputListener.h"
#include "PlatformX11/XcbThreadConnection.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCoreUI/X11KeyGrabs.h"
#include "QvTestPaths.h"
#include "Switcher/EventTapCapture.h"
#include "Switcher/HotkeyCapture.h"
#include "SwitcherX11/X11TapPort.h"
#include "WindowKitX11/X11TestSupport.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::switcher {
namespace {

using platform::XcbThreadConnection;
using qv::test::HotkeyListener;
using windowkit::test::kWaitMs;
using windowkit::test::waitUntil;

/// xdotool on the display of the environment, or on `display` when given.
bool xdotool(const QStringList& args, const QByteArray& display = {})
{
    QProcess p;
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool xdotool(const QString& script, const QByteArray& display = {})
{
    return xdotool(script.split(u' '), display);
}

/// What reached the main thread, one line per signal, as `qvctl switcher tap` prints it.
class Reports {
public:
    explicit Reports(EventTapCapture& capture)
    {
        QObject::connect(&capture, &HotkeyCapturing::hotkeyPressed, [this, &capture](const SwitcherBinding& b) {
            lines.append(QStringLiteral("hotkey %1").arg(capture.bindings().indexOf(b)));
            serials.append(capture.lastHotkeySerial());
        });
        QObject::connect(&capture, &HotkeyCapturing::modifierReleased,
                         [this] { lines.append(QStringLiteral("release")); });
        QObject::connect(&capture, &HotkeyCapturing::escapePressed, [this] { lines.append(QStringLiteral("escape")); });
        QObject::connect(&capture, &HotkeyCapturing::excessiveTimeouts,
                         [this](qint64 count) { lines.append(QStringLiteral("timeouts %1").arg(count)); });
        QObject::connect(&capture, &HotkeyCapturing::heldElsewhereChanged,
                         [this](const QList<SwitcherBinding>& bindings) { held.append(bindings); });
    }
    bool waitFor(qsizetype count)
    {
        return waitUntil([&] { return lines.size() >= count; });
    }

    QStringList lines;
    QList<quint64> serials;
    /// Each list of bindings another client keeps, as the port told it.
    QList<QList<SwitcherBinding>> held;
};

/// The threads of this process that carry the tap's name.
int tapThreads()
{
    const QByteArray name = QByteArray(TapCore::threadName).left(15);
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

/// Another client of the display, grabbing what the tap should have let go.
class OtherClient {
public:
    explicit OtherClient(const QByteArray& display = {})
    {
        if (auto opened = XcbThreadConnection::open(display))
            m_connection = std::move(*opened);
    }
    bool isOpen() const { return m_connection != nullptr; }

    /// Whether this client can grab the combination with every lock variant; it lets go at once.
    bool canGrab(const SwitcherBinding& binding)
    {
        const X11GrabLink l = link();
        X11KeyGrab grab{x11Keycode(binding.key()), binding.modifiers().x11Modifiers(), {}};
        if (x11grabs::grab(l, grab, x11grabs::readNumLockMask(l)))
            return false;
        x11grabs::ungrab(l, grab);
        return true;
    }

    /// Whether this client can grab Escape with any modifier, as a session's tap does; it lets go at once.
    bool canGrabEscape()
    {
        xcb_connection_t* c = m_connection->raw();
        const quint8 escape = x11Keycode(KeyCode::escape);
        const auto cookie = xcb_grab_key_checked(c, 1, m_connection->root(), XCB_MOD_MASK_ANY, escape,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        const bool grabbed = m_connection->check(cookie, XcbThreadConnection::Deadline::fromNow()).has_value();
        xcb_ungrab_key(c, escape, m_connection->root(), XCB_MOD_MASK_ANY);
        return grabbed && m_connection->sync(XcbThreadConnection::Deadline::fromNow());
    }

private:
    X11GrabLink link()
    {
        XcbThreadConnection* conn = m_connection.get();
        return {
            conn->raw(), conn->root(),
            [conn](xcb_void_cookie_t cookie, X11GrabLink::Deadline deadline) { return conn->check(cookie, deadline); },
            [conn](unsigned int sequence, X11GrabLink::Deadline deadline) {
                return conn->waitForReply(sequence, deadline);
            }};
    }

    std::unique_ptr<XcbThreadConnection> m_connection;
};

/// The display of the test session, with no grab of the switcher's left by an earlier test (a client's grabs go
/// once the server has seen its connection close); every key a test pressed is let go again afterwards.
class X11TapPortTest : public windowkit::test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OtherClient other;
        ASSERT_TRUE(other.isOpen());
        ASSERT_TRUE(waitUntil([&] {
            const QList<SwitcherBinding> bindings = HotkeyCapture::defaultBindings();
            return std::all_of(bindings.cbegin(), bindings.cend(), [&](const auto& b) { return other.canGrab(b); })
                   && other.canGrabEscape();
        }));
    }
    void TearDown() override
    {
        xdotool(QStringLiteral("keyup Tab keyup super keyup shift keyup alt"));
        X11Test::TearDown();
    }
};

const SwitcherBinding kSuperTab{
    {KeyCode::tab, ModifierCombo::fromX11Modifiers(x11mask::mod4)}, false, SwitcherMode::windows};
const SwitcherBinding kAltTab{{KeyCode::tab, ModifierCombo::option}, false, SwitcherMode::windows};

// A binding another client holds (the agent that ran before, its connection not closed yet) is left out, logged once,
// told to the owner, and taken as soon as that client lets go; the others work meanwhile, and a tap whose every
// binding is held still starts, to take them once free.
TEST_F(X11TapPortTest, BindingHeldElsewhereIsTakenOnceFree)
{
    auto other =
        std::make_unique<HotkeyListener>(QStringLiteral("other/key"), QStringLiteral(R"({"key":48,"modifiers":2})"));
    ASSERT_TRUE(other->waitUntilListening());

    qv::test::LogCapture log;
    const QString refusedLine =
        QStringLiteral("atalho do alternador não capturado: %1 status=10").arg(kAltTab.base.displayName());
    const QString takenLine = QStringLiteral("atalho do alternador capturado: %1").arg(kAltTab.base.displayName());
    {
        EventTapCapture alone(&systemPort);
        EXPECT_TRUE(alone.start({kAltTab}).has_value());
    }

    EventTapCapture capture(&systemPort);
    Reports reports(capture);
    ASSERT_TRUE(capture.start({kAltTab, kSuperTab}).has_value());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+Tab")}));
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.lines, QStringList({"hotkey 1", "release"}));

    // The owner hears which binding is kept from it, and again once it is taken.
    ASSERT_TRUE(waitUntil([&] { return !reports.held.isEmpty(); }));
    EXPECT_EQ(reports.held, (QList<QList<SwitcherBinding>>{{kAltTab}}));
    other.reset();
    ASSERT_TRUE(waitUntil([&] { return log.messages(QStringLiteral("app.quorvelle.shell")).contains(takenLine); }));
    ASSERT_TRUE(waitUntil([&] { return reports.held.size() == 2; }));
    EXPECT_EQ(reports.held, (QList<QList<SwitcherBinding>>{{kAltTab}, {}}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+Tab")}));
    ASSERT_TRUE(reports.waitFor(4));
    EXPECT_EQ(reports.lines, QStringList({"hotkey 1", "release", "hotkey 0", "release"}));
    capture.stop();
    // Each port logs the refusal once, with the binding's display text, and the taking once.
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.shell")), QStringList({refusedLine, refusedLine, takenLine}));
}

// The press is consumed by the tap's grab and reported on the main thread; releasing Super ends it.
TEST_F(X11TapPortTest, SuperTabIsCapturedAndItsReleaseReported)
{
    EventTapCapture capture(&systemPort);
    QSignalSpy pressed(&capture, &HotkeyCapturing::hotkeyPressed);
    QSignalSpy released(&capture, &HotkeyCapturing::modifierReleased);
    const SwitcherBinding superTab{
        {KeyCode::tab, ModifierCombo::fromX11Modifiers(x11mask::mod4)}, false, SwitcherMode::windows};
    ASSERT_TRUE(capture.start({superTab}).has_value());

    ASSERT_TRUE(
        xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(pressed.count() > 0 || pressed.wait(5000));
    EXPECT_EQ(pressed.first().first().value<SwitcherBinding>(), superTab);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("super")}));
    ASSERT_TRUE(released.count() > 0 || released.wait(5000));
    capture.stop();
}

// The grabbed press never reaches the focused window; Escape with no session open does.
TEST_F(X11TapPortTest, CapturedPressReachesNoWindow)
{
    windowkit::test::TestClient client(
        {QStringLiteral("--title"), QStringLiteral("tap"), QStringLiteral("--log-events")});
    ASSERT_TRUE(client.waitUntilManaged());
    const QString id = QStringLiteral("0x%1").arg(client.window(), 0, 16);
    ASSERT_TRUE(client.waitForLine(QStringLiteral("focus-in ") + id));
    EventTapCapture capture(&systemPort);
    QSignalSpy pressed(&capture, &HotkeyCapturing::hotkeyPressed);
    QSignalSpy released(&capture, &HotkeyCapturing::modifierReleased);
    ASSERT_TRUE(capture.start({kSuperTab}).has_value());

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+Tab")}));
    ASSERT_TRUE(pressed.count() > 0 || pressed.wait(5000));
    ASSERT_TRUE(released.count() > 0 || released.wait(5000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    // The window takes keys in order: once Escape is logged, a Tab would have been too.
    ASSERT_TRUE(client.waitForLine(QStringLiteral("key %1 Escape").arg(id)));
    EXPECT_FALSE(client.hasLine(QStringLiteral("key %1 Tab").arg(id)));
    capture.stop();
}

// Each script is typed step by step; a step that brings reports waits for them before the next is typed, so that
// the session's grabs are in place. A step that must report nothing shows it by the order of what follows.
TEST_F(X11TapPortTest, SessionsReportPressesReleasesAndEscapeInOrder)
{
    windowkit::test::TestClient client(
        {QStringLiteral("--title"), QStringLiteral("tap keys"), QStringLiteral("--log-events")});
    ASSERT_TRUE(client.waitUntilManaged());
    const QString id = QStringLiteral("0x%1").arg(client.window(), 0, 16);
    ASSERT_TRUE(client.waitForLine(QStringLiteral("focus-in ") + id));
    EventTapCapture capture(&systemPort);
    Reports reports(capture);
    ASSERT_TRUE(capture.start(HotkeyCapture::defaultBindings()).has_value());

    struct Step {
        const char* keys;
        /// Reports of the case so far once the step is done; 0: nothing to wait for.
        qsizetype reports;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        QStringList reported;
    };
    const Case cases[] = {
        {"a second release reports nothing",
         {{"keydown super key Tab", 1}, {"keyup super", 2}, {"keydown super keyup super", 0}, {"key super+Tab", 4}},
         {"hotkey 0", "release", "hotkey 0", "release"}},
        {"shift released first reports nothing",
         {{"keydown super keydown shift key Tab", 1}, {"keyup shift", 0}, {"key Tab", 2}, {"keyup super", 3}},
         {"hotkey 1", "hotkey 0", "release"}},
        {"escape ends the session",
         {{"keydown super key Tab", 1}, {"key Escape", 2}, {"keyup super", 0}, {"key super+Tab", 4}},
         {"hotkey 0", "escape", "hotkey 0", "release"}},
        {"another key passes once the bound key is up",
         {{"keydown super key Tab", 1}, {"key q", 0}, {"keyup super", 2}},
         {"hotkey 0", "release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.lines.clear();
        for (const auto& step : c.steps) {
            ASSERT_TRUE(xdotool(QString::fromLatin1(step.keys))) << step.keys;
            if (step.reports > 0) {
                ASSERT_TRUE(reports.waitFor(step.reports))
                    << step.keys << ": " << reports.lines.join(u',').toStdString();
            }
        }
        EXPECT_EQ(reports.lines, c.reported);
    }
    // The window takes keys in order: once x is logged, whatever the tap let through before it is too.
    ASSERT_TRUE(xdotool(QStringLiteral("key x")));
    ASSERT_TRUE(client.waitForLine(QStringLiteral("key %1 x").arg(id)));
    EXPECT_TRUE(client.hasLine(QStringLiteral("key %1 q").arg(id)));
    for (const char* taken : {"Tab", "ISO_Left_Tab", "Escape"})
        EXPECT_FALSE(client.hasLine(QStringLiteral("key %1 %2").arg(id, QLatin1String(taken)))) << taken;
    capture.stop();
}

// The server repeats a held key: each repeat is another press with the next serial, and no release comes between.
TEST_F(X11TapPortTest, AHeldBindingReportsPressesWithRisingSerials)
{
    EventTapCapture capture(&systemPort);
    Reports reports(capture);
    ASSERT_TRUE(capture.start(HotkeyCapture::defaultBindings()).has_value());
    ASSERT_TRUE(xdotool(QStringLiteral("keydown super keydown Tab")));
    const bool repeated = reports.waitFor(3);
    ASSERT_TRUE(xdotool(QStringLiteral("keyup Tab keyup super")));
    ASSERT_TRUE(repeated) << reports.lines.join(u',').toStdString();
    ASSERT_TRUE(waitUntil([&] { return reports.lines.contains(QStringLiteral("release")); }));
    const qsizetype presses = reports.serials.size();
    QStringList expected(presses, QStringLiteral("hotkey 0"));
    expected.append(QStringLiteral("release"));
    EXPECT_EQ(reports.lines, expected);
    for (qsizetype i = 0; i < presses; ++i)
        EXPECT_EQ(reports.serials[i], quint64(i + 1));
    capture.stop();
}

// Another client holding Super+Escape keeps it: the session still sees Escape, through the raw keys of the
// global input listener, which it stops asking for once the session is over.
TEST_F(X11TapPortTest, EscapeHeldElsewhereEndsTheSessionWithoutBeingTaken)
{
    HotkeyListener other(QStringLiteral("other/key"), QStringLiteral(R"({"key":53,"modifiers":8})"));
    ASSERT_TRUE(other.waitUntilListening());
    auto& listener = platform::GlobalInputListener::shared();
    ASSERT_TRUE(listener.isAvailable());
    EventTapCapture capture(&systemPort);
    Reports reports(capture);
    ASSERT_TRUE(capture.start(HotkeyCapture::defaultBindings()).has_value());

    ASSERT_TRUE(xdotool(QStringLiteral("keydown super key Tab")));
    ASSERT_TRUE(reports.waitFor(1));
    ASSERT_TRUE(waitUntil([&] { return listener.selectsRawKeys(); }));
    ASSERT_TRUE(xdotool(QStringLiteral("key Escape")));
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_TRUE(other.waitUntilFired());
    ASSERT_TRUE(xdotool(QStringLiteral("keyup super")));
    ASSERT_TRUE(xdotool(QStringLiteral("key super+Tab")));
    ASSERT_TRUE(reports.waitFor(4));
    EXPECT_EQ(reports.lines, QStringList({"hotkey 0", "escape", "hotkey 0", "release"}));
    EXPECT_TRUE(waitUntil([&] { return !listener.selectsRawKeys(); }));
    capture.stop();
}

// start while running swaps the bindings on the same thread; stop ends the thread and lets go of every grab, the
// Escape of a session still open included.
TEST_F(X11TapPortTest, StopLetsGoOfEveryGrabAndEndsTheThread)
{
    const QList<SwitcherBinding> defaults = HotkeyCapture::defaultBindings();
    EventTapCapture capture(&systemPort);
    Reports reports(capture);
    ASSERT_TRUE(capture.start({defaults[0]}).has_value());
    EXPECT_EQ(tapThreads(), 1);
    ASSERT_TRUE(capture.start(defaults).has_value());
    EXPECT_EQ(tapThreads(), 1);
    ASSERT_TRUE(xdotool(QStringLiteral("key alt+Tab")));
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.lines, QStringList({"hotkey 2", "release"}));
    ASSERT_TRUE(xdotool(QStringLiteral("keydown super key Tab")));
    ASSERT_TRUE(reports.waitFor(3));

    capture.stop();
    EXPECT_EQ(tapThreads(), 0);
    OtherClient other;
    ASSERT_TRUE(other.isOpen());
    // The server drops a closed connection's grabs once it has seen it close.
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(defaults.cbegin(), defaults.cend(), [&](const auto& b) { return other.canGrab(b); })
               && other.canGrabEscape();
    }));

    // The receivers went with the stop: a started capture reports only to those connected since.
    ASSERT_TRUE(capture.start(defaults).has_value());
    QSignalSpy pressed(&capture, &HotkeyCapturing::hotkeyPressed);
    ASSERT_TRUE(xdotool(QStringLiteral("key super+Tab")));
    ASSERT_TRUE(pressed.count() > 0 || pressed.wait(kWaitMs));
    EXPECT_EQ(reports.lines.size(), 3);
    capture.stop();
}

// The capture driven from outside: a binding another client holds is refused in its stored form, the others are
// reported with the tap's serials.
TEST_F(X11TapPortTest, QvctlTapPrintsWhatTheCaptureReports)
{
    HotkeyListener other(QStringLiteral("other/key"), QStringLiteral(R"({"key":48,"modifiers":2})"));
    ASSERT_TRUE(other.waitUntilListening());
    QProcess tap;
    tap.start(QVCTL_PATH, {QStringLiteral("switcher"), QStringLiteral("tap")});
    const auto endTap = qScopeGuard([&tap] {
        tap.kill();
        tap.waitForFinished(kWaitMs);
    });
    QByteArray err;
    ASSERT_TRUE(waitUntil([&] {
        err += tap.readAllStandardError();
        return err.contains("tapping") || tap.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(err.contains("tapping")) << err.toStdString();

    ASSERT_TRUE(xdotool(QStringLiteral("keydown super key Tab key Tab keyup super")));
    const QString altTab = QString::fromUtf8(json::toBytes(HotkeyCapture::defaultBindings()[2].toJson()));
    const QStringList expected{QStringLiteral("refused ") + altTab, QStringLiteral("hotkey 0 serial=1"),
                               QStringLiteral("hotkey 0 serial=2"), QStringLiteral("release")};
    QStringList lines;
    waitUntil([&] {
        while (tap.canReadLine())
            lines.append(QString::fromUtf8(tap.readLine()).trimmed());
        return lines.size() >= expected.size();
    });
    EXPECT_EQ(lines, expected);
}

// A tap whose connection the server dropped opens a new one, grabs its bindings again and counts it as a time-out,
// the third within a minute reported; a release missed meanwhile ends the session, whose Escape is let go.
TEST_F(X11TapPortTest, ADroppedConnectionComesBackAndCountsAsATimeout)
{
    const QByteArray display = qgetenv("DISPLAY");
    test::DisplayRelay relay(display);
    ASSERT_TRUE(relay.isListening());
    OtherClient other(display);
    ASSERT_TRUE(other.isOpen());
    // Only the tap reaches the server through the relay; keys are typed on the display itself.
    qputenv("DISPLAY", relay.name());
    const auto restore = qScopeGuard([&display] { qputenv("DISPLAY", display); });
    // As in the agent: a write on a cut connection fails with EPIPE instead of ending the process.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const auto restoreSignal = qScopeGuard([previous] { std::signal(SIGPIPE, previous); });
    qv::test::LogCapture log;
    EventTapCapture capture(&systemPort);
    Reports reports(capture);
    ASSERT_TRUE(capture.start(HotkeyCapture::defaultBindings()).has_value());
    ASSERT_EQ(relay.connections(), 1);

    ASSERT_TRUE(xdotool(QStringLiteral("keydown super key Tab"), display));
    ASSERT_TRUE(reports.waitFor(1));
    relay.cutAll();
    ASSERT_TRUE(xdotool(QStringLiteral("keyup super"), display));
    ASSERT_TRUE(reports.waitFor(2)) << reports.lines.join(u',').toStdString();
    EXPECT_TRUE(waitUntil([&] { return other.canGrabEscape(); }));
    for (int cut = 2; cut <= 3; ++cut) {
        relay.cutAll();
        // Cut again only once the tap's new connection is up, which the tap counts: a cut while xcb is still
        // connecting fails that attempt, and the next one counts the two cuts as one.
        ASSERT_TRUE(waitUntil([&] { return relay.establishedConnections() == 1; })) << cut;
    }
    ASSERT_TRUE(reports.waitFor(3));
    // Reported once the bindings are grabbed again.
    ASSERT_TRUE(xdotool(QStringLiteral("key super+Tab"), display));
    ASSERT_TRUE(reports.waitFor(5));
    EXPECT_EQ(reports.lines, QStringList({"hotkey 0", "release", "timeouts 3", "hotkey 0", "release"}));
    capture.stop();
    // Each loss of a connection that was up is logged with xcb's error (1: the socket failed); the last cut may
    // come before the new connection is, and one cut while grabbing refuses no binding.
    const QStringList lines = log.messages(QStringLiteral("app.quorvelle.shell"));
    EXPECT_GE(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_EQ(line, QStringLiteral("conexão do alternador perdida: erro=1"));
}

}  // namespace
}  // namespace qv::switcher
