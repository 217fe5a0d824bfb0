#pragma once

#include <memory>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qv::windowkit::test {

/// A qv-fakedock process: a dock window with a strut that publishes icon rectangles. Killed when this goes.
class FakeDockProcess final {
public:
    /// Starts it and waits until its dock is mapped and its icons are set.
    explicit FakeDockProcess(const QStringList& arguments);
    ~FakeDockProcess();
    FakeDockProcess(const FakeDockProcess&) = delete;
    FakeDockProcess& operator=(const FakeDockProcess&) = delete;

    bool isReady() const { return m_window != 0; }
    quint32 window() const { return m_window; }
    /// Sends one command and waits for its "ok".
    bool command(const QString& line);
    /// "quit", then waits for the exit.
    bool quit();

private:
    bool waitForLine(QString& line);

    std::unique_ptr<QProcess> m_process;
    quint32 m_window = 0;
};

}  // namespace qv::windowkit::test
