#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/FunctionRef.h"
#include "WindowKit/WindowInfo.h"

class QProcess;

namespace qv::windowkit {
class X11WindowConnection;
class X11WindowService;
}  // namespace qv::windowkit

namespace qv::windowkit::test {

/// Bound of every wait in these tests: generous, since the window manager runs beside other suites, on a loaded
/// two-core machine too. It only limits how long a failing test waits.
inline constexpr int kWaitMs = 30000;

/// Runs the event loop until `condition` holds or `timeoutMs` passed.
bool waitUntil(qv::FunctionRef<bool()> condition, int timeoutMs = kWaitMs);

/// Runs a program to its end (bounded) and returns its standard output; empty on failure.
QString run(const QString& program, const QStringList& arguments);

/// Asks the window manager to activate `window`, as a user's click would (`wmctrl -i -a`).
inline void wmctrlActivate(quint32 window)
{
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), QString::number(window)});
}

/// The entry of `listing` for the X window `window`.
std::optional<WindowInfo> find(const QList<WindowInfo>& listing, quint32 window);

/// The frame of a client window as `xwininfo -frame` reports it for the window manager's frame around it.
std::optional<QRect> xwininfoFrame(quint32 window);
/// The client list bottom to top, as `xprop -root _NET_CLIENT_LIST_STACKING` reads it.
QList<quint32> xpropStacking();
/// `xdotool getactivewindow`.
std::optional<quint32> xdotoolActiveWindow();

/// Waits until the window manager no longer lists `windows`, whose client has gone. X11 hands the next client the
/// window numbers of one that left, and the window manager lets go of the old windows in its own time: until then
/// a new window under an old number could pass for managed, or be taken for the old one and put where it stood.
void waitUntilUnmanaged(const QList<quint32>& windows);

/// A qv-testwin process with its windows. The process is killed when this goes.
class TestClient final {
public:
    /// Starts qv-testwin with `arguments`; `wrapper` (a program and its arguments, such as setpriv) runs it.
    explicit TestClient(const QStringList& arguments, const QStringList& wrapper = {});
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    qint32 pid() const;
    /// The windows it created, in creation order.
    QList<quint32> windows() const { return m_windows; }
    quint32 window() const { return m_windows.value(0); }
    QStringList lines() const { return m_lines; }
    bool hasLine(const QString& line) const { return m_lines.contains(line); }

    /// Waits until `count` windows exist, are mapped and are managed by the window manager (in the client list,
    /// with frame extents).
    bool waitUntilManaged(int count = 1);
    bool waitForLine(const QString& line);
    bool waitForExit();
    bool isRunning() const;
    /// Whether it ended by a signal rather than by exiting.
    bool wasKilledBySignal() const;
    void kill();

private:
    void readOutput();

    std::unique_ptr<QProcess> m_process;
    /// Kept: QProcess forgets it once the process has ended.
    qint32 m_pid = 0;
    QList<quint32> m_windows;
    QStringList m_lines;
    QByteArray m_pending;
};

/// A managed window of the test process itself (no _NET_WM_PID: only X-Resource names its owner), on a connection
/// of its own.
class OwnWindow final {
public:
    OwnWindow();
    ~OwnWindow();
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;

    quint32 window() const { return m_window; }

private:
    std::unique_ptr<X11WindowConnection> m_connection;
    quint32 m_window = 0;
};

/// Base of the tests that need the test session's display and window manager: skipped without a display,
/// failed when the test session should have provided one.
class X11Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The service under test, with logical pixels equal to root pixels.
    X11WindowService& service() { return *m_service; }
    std::unique_ptr<X11WindowService> m_service;
};

}  // namespace qv::windowkit::test
