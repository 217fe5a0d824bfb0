#pragma once

#include <memory>

#include <QObject>

#include "WindowKitX11/Pidfd.h"

class QSocketNotifier;

namespace qv::windowkit {

/// Reports, from the main loop, that one process ended: its pidfd turns readable.
class ProcessExitWatcher final : public QObject {
    Q_OBJECT

public:
    /// Null when the process is gone already or cannot be watched.
    static std::unique_ptr<ProcessExitWatcher> watch(qint32 pid);
    ~ProcessExitWatcher() override;

    qint32 pid() const { return m_pidfd.pid(); }

Q_SIGNALS:
    /// Once.
    void exited(qint32 pid);

private:
    explicit ProcessExitWatcher(Pidfd pidfd);
    void onReadable();

    Pidfd m_pidfd;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace qv::windowkit
