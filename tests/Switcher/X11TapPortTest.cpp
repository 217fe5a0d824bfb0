#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

#include "Switcher/EventTapCapture.h"
#include "SwitcherX11/X11TapPort.h"

namespace qv::switcher {
namespace {

bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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

}  // namespace
}  // namespace qv::switcher
