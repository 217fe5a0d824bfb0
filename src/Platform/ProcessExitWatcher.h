#pragma once

#include <memory>

#include <QObject>

#include "Platform/Pidfd.h"

class QSocketNotifier;

namespace qv::platform {

/// Reports, from the main loop, that one process ended: its pidfd turns readable.
class ProcessExitWatcher final : public QObject {
    Q_OBJECT

public:
    /// Null when the process is gone already or cannot be watched.
    static std::unique_ptr<ProcessExitWatcher> watch(qint32 pid);
    /// Watches the process a descriptor already names, so that a pid reused meanwhile is never taken for it.
    static std::unique_ptr<ProcessExitWatcher> watch(Pidfd pidfd);
    ~ProcessExitWatcher() override;

    qint32 pid() const { return m_pidfd.pid(); }
    /// The descriptor watched, to signal the very process that is watched.
    const Pidfd& pidfd() const { return m_pidfd; }

Q_SIGNALS:
    /// Once.
    void exited(qint32 pid);

private:
    explicit ProcessExitWatcher(Pidfd pidfd);
    void onReadable();

    Pidfd m_pidfd;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace qv::platform
