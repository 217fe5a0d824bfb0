#pragma once

// Keys typed as a user types them: xdotool on the test session's X server, so that the shortcut map and the
// menus of this process decide as they do for a user.

#include <gtest/gtest.h>

#include <QEvent>
#include <QKeySequence>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qv::test {

/// Runs xdotool to its end; a failure to run or a refusal fails the test.
inline void xdotoolOrFail(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

/// One xdotool that runs the commands given on its input as they come (`xdotool -`): a table of keys, each typed
/// and waited on before the next, starts one program instead of one per key.
class XdotoolInput final {
public:
    XdotoolInput() { m_process.start(QStringLiteral("xdotool"), {QStringLiteral("-")}); }
    ~XdotoolInput()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    XdotoolInput(const XdotoolInput&) = delete;
    XdotoolInput& operator=(const XdotoolInput&) = delete;

    /// One command line, such as {"key", "ctrl+s"}, handed over at once; false when xdotool does not run. The
    /// arguments are joined by spaces, as xdotool reads its lines: none of them may hold one.
    bool run(const QStringList& arguments)
    {
        if (!m_process.waitForStarted(10000) || m_process.state() != QProcess::Running)
            return false;
        m_process.write(arguments.join(u' ').toUtf8() + '\n');
        return m_process.waitForBytesWritten(10000);
    }
    /// Ends its input; a failure of any command or a refusal fails the test.
    void finish()
    {
        m_process.closeWriteChannel();
        ASSERT_TRUE(m_process.waitForFinished(10000));
        ASSERT_EQ(m_process.exitCode(), 0) << m_process.readAllStandardError().toStdString();
    }

private:
    QProcess m_process;
};

/// The xdotool name of a key sequence's first combination.
inline QString xdotoolKey(const QKeySequence& sequence)
{
    const QKeyCombination combination = sequence[0];
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("alt");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("shift");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("super");
    const Qt::Key key = combination.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        parts << QString(QChar(u'a' + (key - Qt::Key_A)));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        parts << QString(QChar(u'0' + (key - Qt::Key_0)));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        parts << QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else if (key == Qt::Key_Plus)
        parts << QStringLiteral("plus");
    else if (key == Qt::Key_Equal)
        parts << QStringLiteral("equal");
    else if (key == Qt::Key_Minus)
        parts << QStringLiteral("minus");
    else if (key == Qt::Key_Colon)
        parts << QStringLiteral("colon");
    else if (key == Qt::Key_Semicolon)
        parts << QStringLiteral("semicolon");
    else if (key == Qt::Key_Backspace)
        parts << QStringLiteral("BackSpace");
    else if (key == Qt::Key_PageUp)
        parts << QStringLiteral("Prior");
    else if (key == Qt::Key_PageDown)
        parts << QStringLiteral("Next");
    else
        parts << QKeySequence(key).toString(QKeySequence::PortableText);
    return parts.join(u'+');
}

/// Records the names of the items whose shortcut fired, and swallows the event so that the item does not run.
class ShortcutRecorder final : public QObject {
public:
    QStringList fired;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            fired << watched->objectName();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace qv::test
