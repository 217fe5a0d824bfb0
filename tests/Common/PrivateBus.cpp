#include "Common/PrivateBus.h"
#include "Platform/FileNameCodec.h"

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace qv::test {
namespace {

struct Bus {
    pid_t daemon = 0;
    QTemporaryDir* folder = nullptr;
    bool desktopServices = false;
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
bool startBus(Bus& bus, const char* type, const char* variable, QString* problem, bool desktopServices = false)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (bus.daemon > 0)
        return bus.desktopServices || !desktopServices ? true : fail(QStringLiteral("the bus has no desktop services"));

    bus.folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qv-bus-XXXXXX"));
    if (!bus.folder->isValid())
        return fail(QStringLiteral("no temporary folder"));
    // Other uids reach the socket only through a folder they may traverse.
    ::chmod(qv::FileNameCodec::encode(bus.folder->path()).constData(), 0755);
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
  %4
</busconfig>
)")
                   .arg(bus.folder->path(), QStringLiteral("<allow user=\"*\"/>"), QString::fromLatin1(type),
                        desktopServices ? QStringLiteral("<standard_session_servicedirs/>") : QString())
                   .toUtf8());
    file.close();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe failed"));
    const QByteArray configArg = "--config-file=" + qv::FileNameCodec::encode(config);
    const QByteArray printArg = "--print-address=" + QByteArray::number(pipeFds[1]);
    // The environment the daemon, and what it starts, see; made before the fork.
    QList<QByteArray> variables;
    for (char** entry = environ; *entry; ++entry)
        if (!desktopServices || !QByteArray(*entry).startsWith("DISPLAY="))
            variables.append(QByteArray(*entry));
    QList<char*> environment;
    for (QByteArray& entry : variables)
        environment.append(entry.data());
    environment.append(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return fail(QStringLiteral("fork failed"));
    if (pid == 0) {
        ::fcntl(pipeFds[1], F_SETFD, 0);  // keep the write end open across exec
        // A test killed by its time limit runs no exit handler: the daemon ends with it all the same.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The daemon's own chatter goes to a file beside its socket, not into the test's output.
        const int log = ::open(qv::FileNameCodec::encode(bus.folder->filePath(QStringLiteral("bus.log"))).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0)
            ::dup2(log, STDERR_FILENO);
        // The services it starts write there too, and hold no pipe of the test's open after it ends.
        if (desktopServices && log >= 0)
            ::dup2(log, STDOUT_FILENO);
        char* const arguments[] = {const_cast<char*>("dbus-daemon"),        const_cast<char*>(configArg.constData()),
                                   const_cast<char*>("--nofork"),           const_cast<char*>("--nopidfile"),
                                   const_cast<char*>(printArg.constData()), nullptr};
        ::execvpe("dbus-daemon", arguments, environment.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    bus.daemon = pid;
    bus.desktopServices = desktopServices;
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

bool startPrivateDesktopSessionBus(QString* problem)
{
    return startBus(g_session, "session", "DBUS_SESSION_BUS_ADDRESS", problem, true);
}

bool startPrivateSystemBus(QString* problem)
{
    return startBus(g_system, "system", "DBUS_SYSTEM_BUS_ADDRESS", problem);
}

}  // namespace qv::test
