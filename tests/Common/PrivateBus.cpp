#include "Common/PrivateBus.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qv::test {
namespace {

struct Bus {
    pid_t daemon = 0;
    QTemporaryDir* folder = nullptr;
};

Bus g_session;
Bus g_system;

void stop(Bus& bus)
{
    if (bus.daemon > 0) {
        ::kill(bus.daemon, SIGTERM);
        ::waitpid(bus.daemon, nullptr, 0);
        bus.daemon = 0;
    }
    delete bus.folder;
    bus.folder = nullptr;
}

void stopDaemons()
{
    stop(g_session);
    stop(g_system);
}

// One dbus-daemon of the given type for this process, its address exported in `variable`.
bool startBus(Bus& bus, const char* type, const char* variable, QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (bus.daemon > 0)
        return true;

    bus.folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qv-bus-XXXXXX"));
    if (!bus.folder->isValid())
        return fail(QStringLiteral("no temporary folder"));
    // Other uids reach the socket only through a folder they may traverse.
    ::chmod(QFile::encodeName(bus.folder->path()).constData(), 0755);
    const QString config = bus.folder->filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(config));
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%3</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
    %2
  </policy>
</busconfig>
)")
                   .arg(bus.folder->path(), QStringLiteral("<allow user=\"*\"/>"), QString::fromLatin1(type))
                   .toUtf8());
    file.close();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe failed"));
    const QByteArray configArg = "--config-file=" + QFile::encodeName(config);
    const QByteArray printArg = "--print-address=" + QByteArray::number(pipeFds[1]);
    const pid_t pid = ::fork();
    if (pid < 0)
        return fail(QStringLiteral("fork failed"));
    if (pid == 0) {
        ::fcntl(pipeFds[1], F_SETFD, 0);  // keep the write end open across exec
        // The daemon's own chatter goes to a file beside its socket, not into the test's output.
        const int log = ::open(QFile::encodeName(bus.folder->filePath(QStringLiteral("bus.log"))).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0)
            ::dup2(log, STDERR_FILENO);
        ::execlp("dbus-daemon", "dbus-daemon", configArg.constData(), "--nofork", "--nopidfile", printArg.constData(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    bus.daemon = pid;
    static const bool registered = [] { return std::atexit(stopDaemons) == 0; }();
    (void)registered;

    // The daemon writes its address once it listens; the read ends at the newline or when it dies.
    QByteArray address;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        address.append(c);
    ::close(pipeFds[0]);
    if (address.isEmpty())
        return fail(QStringLiteral("dbus-daemon gave no address"));
    qputenv(variable, address);
    return true;
}

}  // namespace

bool startPrivateSessionBus(QString* problem)
{
    return startBus(g_session, "session", "DBUS_SESSION_BUS_ADDRESS", problem);
}

bool startPrivateSystemBus(QString* problem)
{
    return startBus(g_system, "system", "DBUS_SYSTEM_BUS_ADDRESS", problem);
}

}  // namespace qv::test
