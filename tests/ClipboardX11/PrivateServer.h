#pragma once

// A private Xvfb with one extension turned off, and qv-clipowner on it: what the readers do on a server that lacks
// something the test session's has.

#include <chrono>
#include <memory>
#include <utility>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/WaitUntil.h"
#include "QvTestPaths.h"

namespace qv::clipboard::test {

class ServerWithout final {
public:
    explicit ServerWithout(const QString& extension)
    {
        // -displayfd names the display once the server takes connections.
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-extension"), extension,
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                         QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("320x240x24")});
        QByteArray out;
        qv::test::waitUntil([&] {
            out += m_process.readAllStandardOutput();
            return out.contains('\n') || m_process.state() == QProcess::NotRunning;
        });
        if (out.contains('\n'))
            m_display = ':' + out.trimmed();
    }
    ~ServerWithout()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QByteArray& display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
};

/// A qv-clipowner on the private server.
class PrivateOwner final {
public:
    PrivateOwner(const QByteArray& display, const QStringList& args)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        m_process.setProcessEnvironment(env);
        m_process.start(CLIPOWNER_PATH, args);
        m_started = waitForOwnership();
    }
    ~PrivateOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    qint64 pid() const { return m_process.processId(); }
    /// Takes the selection again from the same window, at a later time.
    bool retake()
    {
        m_process.write("retake\n");
        return waitForOwnership();
    }

private:
    bool waitForOwnership()
    {
        return qv::test::waitUntil([&] {
                   m_out += m_process.readAllStandardOutput();
                   return m_out.contains("owner ") || m_process.state() == QProcess::NotRunning;
               })
               && std::exchange(m_out, {}).contains("owner ");
    }

    QProcess m_process;
    QByteArray m_out;
    bool m_started = false;
};

/// A reader of `server`'s clipboard, with bounds a loaded machine keeps; null, with the failure added, when it does
/// not start.
inline std::shared_ptr<SystemPasteboardReader> startReaderOn(const ServerWithout& server)
{
    using namespace std::chrono_literals;
    auto options = SystemPasteboardReader::defaultOptions();
    options.displayName = server.display();
    options.inactivityTimeout = 10s;
    options.overallTimeout = 60s;
    options.setupTimeout = 30s;
    auto started = SystemPasteboardReader::start({}, options);
    if (!started) {
        ADD_FAILURE() << qPrintable(started.error());
        return nullptr;
    }
    return *started;
}

}  // namespace qv::clipboard::test
