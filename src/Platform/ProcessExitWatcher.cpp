#include "Platform/ProcessExitWatcher.h"

#include <QSocketNotifier>

namespace qv::platform {

std::unique_ptr<ProcessExitWatcher> ProcessExitWatcher::watch(qint32 pid)
{
    auto pidfd = Pidfd::open(pid);
    if (!pidfd)
        return nullptr;
    return std::unique_ptr<ProcessExitWatcher>(new ProcessExitWatcher(std::move(*pidfd)));
}

std::unique_ptr<ProcessExitWatcher> ProcessExitWatcher::watch(Pidfd pidfd)
{
    if (pidfd.descriptor() < 0)
        return nullptr;
    return std::unique_ptr<ProcessExitWatcher>(new ProcessExitWatcher(std::move(pidfd)));
}

ProcessExitWatcher::ProcessExitWatcher(Pidfd pidfd) : m_pidfd(std::move(pidfd))
{
    m_notifier = new QSocketNotifier(m_pidfd.descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ProcessExitWatcher::onReadable);
}

ProcessExitWatcher::~ProcessExitWatcher() = default;

void ProcessExitWatcher::onReadable()
{
    m_notifier->setEnabled(false);
    Q_EMIT exited(m_pidfd.pid());
}

}  // namespace qv::platform

#include "moc_ProcessExitWatcher.cpp"
