#pragma once

#include <array>
#include <functional>

#include <QObject>

class QSocketNotifier;

namespace qv::platform {

/// SIGTERM, SIGINT and SIGHUP as events of the main loop. `block()` runs in `main()` before the application
/// object or any thread exists, so every thread inherits the mask and the signals wait in a signalfd instead
/// of ending the process; `routeToTerminate` reads them on the main thread and starts the orderly quit.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    static constexpr std::array<int, 3> handled{15, 2, 1};

    /// Blocks the handled signals in the calling thread. False when the mask could not be set.
    static bool block();
    /// Installs the handling once per process: each signal schedules `terminate` on the main loop, after the
    /// current event (also while a menu or a modal dialog runs its own loop). Later calls do nothing.
    static void routeToTerminate(std::function<void()> terminate);

    /// Reads the handled signals of this thread through a signalfd. The signals must be blocked already.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isListening() const { return m_fd >= 0; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace qv::platform
