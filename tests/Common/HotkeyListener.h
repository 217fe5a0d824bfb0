#pragma once

// A second X client holding one key combination: `qvctl hotkey listen`. Only for suites whose QvTestPaths.h
// names QVCTL_PATH.

#include <utility>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

#include "Common/WaitUntil.h"
#include "QvTestPaths.h"

namespace qv::test {

class HotkeyListener final {
public:
    /// `binding` is the combination's JSON, as `qvctl hotkey listen` reads it.
    HotkeyListener(const QString& claim, const QString& binding)
    {
        m_process.start(QVCTL_PATH, {QStringLiteral("hotkey"), QStringLiteral("listen"), claim, binding});
    }
    ~HotkeyListener()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    HotkeyListener(const HotkeyListener&) = delete;
    HotkeyListener& operator=(const HotkeyListener&) = delete;

    /// Waits until the grab holds (true) or the process exits (false).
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
    /// Waits, without serving this process's events, until the output holds `text`.
    bool waitForOutput(const QByteArray& text)
    {
        QDeadlineTimer deadline(10000);
        m_process.setReadChannel(QProcess::StandardOutput);
        while (!m_out.contains(text)) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(int(deadline.remainingTime()));
            m_out += m_process.readAllStandardOutput();
        }
        return true;
    }
    /// Waits, serving this process's events, until the combination reached it.
    bool waitUntilFired()
    {
        return waitUntil([&] {
            m_out += m_process.readAllStandardOutput();
            return m_out.contains("fired");
        });
    }
    /// Output and exit status of a listener that was refused.
    std::pair<int, QByteArray> refusal()
    {
        m_process.waitForFinished(10000);
        const QByteArray out = m_out + m_process.readAllStandardOutput();
        return {m_process.exitCode(), out.trimmed()};
    }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

}  // namespace qv::test
