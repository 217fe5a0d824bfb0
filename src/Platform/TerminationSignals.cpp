#include "Platform/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "Platform/PlatformLog.h"

namespace qv::platform {
namespace {

sigset_t handledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : TerminationSignals::handled)
        sigaddset(&set, number);
    return set;
}

}  // namespace

bool TerminationSignals::block()
{
    const sigset_t set = handledSet();
    return ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

void TerminationSignals::routeToTerminate(std::function<void()> terminate)
{
    static TerminationSignals* installed = nullptr;
    if (installed)
        return;
    installed = new TerminationSignals(QCoreApplication::instance());
    QObject::connect(installed, &TerminationSignals::received, installed, [terminate = std::move(terminate)](int) {
        // A posted event on the application object: every event loop of the main thread delivers it, a modal
        // dialog's or a menu's too.
        QMetaObject::invokeMethod(QCoreApplication::instance(), terminate, Qt::QueuedConnection);
    });
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = handledSet();
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        qCCritical(lcPlatform).noquote() << QStringLiteral("sinais de término: signalfd falhou (%1)").arg(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
}

TerminationSignals::~TerminationSignals()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TerminationSignals::readPending()
{
    signalfd_siginfo info;
    // Several signals may be pending; each is reported, and a repeated one reaches the quit as a second
    // request, which a running quit answers by starting nothing.
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
        Q_EMIT received(int(info.ssi_signo));
}

}  // namespace qv::platform

#include "moc_TerminationSignals.cpp"
