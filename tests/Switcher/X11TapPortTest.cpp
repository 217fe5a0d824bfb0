#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>

#include "Common/LogCapture.h"
#include "QvTestPaths.h"
#include "Switcher/EventTapCapture.h"
#include "WindowKitX11/X11TestSupport.h"
#include "SwitcherX11/X11TapPort.h"

namespace qv::switcher {
namespace {

bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

/// A second X client holding one combination: `qvctl hotkey listen`.
class Listener final {
public:
    explicit Listener(const QString& binding)
    {
        m_process.start(QStringLiteral(QVCTL_PATH),
                        {QStringLiteral("hotkey"), QStringLiteral("listen"), QStringLiteral("other/tab"), binding});
    }
    ~Listener()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool waitUntilListening()
    {
        QDeadlineTimer deadline(10000);
        m_process.setReadChannel(QProcess::StandardError);
        while (!m_err.contains("listening")) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(int(deadline.remainingTime()));
            m_err += m_process.readAllStandardError();
        }
        return true;
    }

private:
    QProcess m_process;
    QByteArray m_err;
};

const SwitcherBinding kSuperTab{{KeyCode::tab, ModifierCombo::fromX11Modifiers(x11mask::mod4)}, false,
                                SwitcherMode::windows};
const SwitcherBinding kAltTab{{KeyCode::tab, ModifierCombo::option}, false, SwitcherMode::windows};

// A binding another client grabbed first is left out; the others still work, and with none left there is no tap.
TEST(X11TapPortTest, BindingHeldElsewhereIsSkipped)
{
    Listener other(QStringLiteral(R"({"key":48,"modifiers":2})"));
    ASSERT_TRUE(other.waitUntilListening());

    test::LogCapture log;
    const QString refusedLine = QStringLiteral("atalho do alternador não capturado: %1 status=10")
                                    .arg(kAltTab.base.displayName());
    EventTapCapture alone(&systemPort);
    EXPECT_EQ(alone.start({kAltTab}), Unexpected(EventTapError::tapCreationFailed));

    EventTapCapture capture(&systemPort);
    QSignalSpy pressed(&capture, &HotkeyCapturing::hotkeyPressed);
    ASSERT_TRUE(capture.start({kAltTab, kSuperTab}).has_value());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("super+Tab")}));
    ASSERT_TRUE(pressed.count() > 0 || pressed.wait(5000));
    EXPECT_EQ(pressed.first().first().value<SwitcherBinding>(), kSuperTab);
    capture.stop();
    // Each port logs the refusal once, with the binding's display text.
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.shell")), QStringList({refusedLine, refusedLine}));
}

// The press is consumed by the tap's grab and reported on the main thread; releasing Super ends it.
TEST(X11TapPortTest, SuperTabIsCapturedAndItsReleaseReported)
{
    EventTapCapture capture(&systemPort);
    QSignalSpy pressed(&capture, &HotkeyCapturing::hotkeyPressed);
    QSignalSpy released(&capture, &HotkeyCapturing::modifierReleased);
    const SwitcherBinding superTab{{KeyCode::tab, ModifierCombo::fromX11Modifiers(x11mask::mod4)}, false,
                                   SwitcherMode::windows};
    ASSERT_TRUE(capture.start({superTab}).has_value());

    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("super"), QStringLiteral("key"),
                         QStringLiteral("Tab")}));
    ASSERT_TRUE(pressed.count() > 0 || pressed.wait(5000));
    EXPECT_EQ(pressed.first().first().value<SwitcherBinding>(), superTab);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("super")}));
    ASSERT_TRUE(released.count() > 0 || released.wait(5000));
    capture.stop();
}

// The grabbed press never reaches the focused window; Escape with no session open does.
TEST(X11TapPortTest, CapturedPressReachesNoWindow)
{
    windowkit::test::TestClient client({QStringLiteral("--title"), QStringLiteral("tap"), QStringLiteral("--log-events")});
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

}  // namespace
}  // namespace qv::switcher
