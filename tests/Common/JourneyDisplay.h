#pragma once

// The test's own connection to the session's X server: a user's pointer and keyboard through XTest, and the
// window manager's list of windows and the windows' properties, whose changes wake a journey's waits.

#include <memory>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::platform {
class XcbConnection;
}

namespace qv::test {

class JourneyDisplay final : public QObject {
    Q_OBJECT

public:
    /// None, with the reason in `problem`, without a display or its XTest extension.
    static std::unique_ptr<JourneyDisplay> open(QString* problem);
    ~JourneyDisplay() override;

    /// The pointer moved to a screen point, as a user moves it.
    void moveTo(QPoint at);
    /// A left click (or `button`) at a screen point.
    void click(QPoint at, int button = 1);
    void doubleClick(QPoint at);
    /// The button pressed (or released) where the pointer stands; for a drag that waits on something between.
    void press(int button = 1);
    void release(int button = 1);
    /// Press at `from`, a move in steps to `to`, release.
    void drag(QPoint from, QPoint to);
    /// A key combination such as "ctrl+t", "Return", "shift+Tab", "super+BackSpace" or "ctrl+plus": modifiers
    /// (ctrl, shift, alt, super) held, the key pressed and released, the modifiers released. False when a key has no
    /// name this knows.
    bool keys(const QString& combination);
    /// A named key ("super", "alt", "ctrl") pressed and held (or released) alone: a modifier kept down while other
    /// keys go, as a user holds it through a window switcher. False when the key has no name this knows.
    bool holdKey(const QString& name);
    bool letGoKey(const QString& name);
    /// Text typed key by key ("\n" is Return, "\t" Tab). A character that the keyboard map lacks gets a spare key
    /// of its own for the rest of the test.
    bool type(const QString& text);

    /// The windows that the window manager lists (`_NET_CLIENT_LIST`) for the process `pid` (`_NET_WM_PID`).
    QList<quint32> managedWindows(qint64 pid);
    /// The focused window as the window manager says (`_NET_ACTIVE_WINDOW`); 0 when none.
    quint32 activeWindow();
    /// A text property of a window (`_NET_WM_NAME`, `WM_CLASS`, ...), its parts joined by "\n"; empty when unset.
    QString textProperty(quint32 window, const char* name);
    /// Changes of the window's properties and its repaints wake the waits from now on.
    void watch(quint32 window);
    /// The colours of the screen's pixels in `area` (0xRRGGBB), row by row; empty when the server gave none. For
    /// what only the drawing shows, such as a mark no accessibility state tells.
    QList<quint32> pixels(QRect area);

Q_SIGNALS:
    /// Any event on this connection (a property changed, a watched window repainted, the keyboard map changed).
    void event();

private:
    JourneyDisplay(std::unique_ptr<platform::XcbConnection> connection, quint8 damageEvent);
    quint32 atom(const char* name);
    void fake(quint8 type, quint8 detail, QPoint at = {});
    /// The named key pressed or released alone.
    bool fakeNamed(quint8 type, const QString& name);
    void settle();
    /// The key and whether Shift is needed for `keysym`; a spare key is given one when the map lacks it.
    std::optional<std::pair<quint8, bool>> keyFor(quint32 keysym);

    std::unique_ptr<platform::XcbConnection> m_c;
    qv::Subscription m_events;
    QHash<QByteArray, quint32> m_atoms;
    /// Spare keys given a symbol, put back at the end.
    QList<quint8> m_borrowed;
    /// Keys held down and not yet let go: let go at the end, so that a journey that stops halfway leaves no key
    /// down for the tests that share the display after it.
    QList<quint8> m_held;
    /// The damage object of each watched window.
    QHash<quint32, quint32> m_damaged;
};

}  // namespace qv::test
