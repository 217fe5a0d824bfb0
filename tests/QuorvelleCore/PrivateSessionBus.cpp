#include "PrivateSessionBus.h"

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

pid_t g_daemon = 0;
QTemporaryDir* g_folder = nullptr;

void stopDaemon()
{
    if (g_daemon > 0) {
        ::kill(g_daemon, SIGTERM);
        ::waitpid(g_daemon, nullptr, 0);
        g_daemon = 0;
    }
    delete g_folder;
    g_folder = nullptr;
}

}  // namespace

bool startPrivateSessionBus(QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (g_daemon > 0)
        return true;

    g_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qv-bus-XXXXXX"));
    if (!g_folder->isValid())
        return fail(QStringLiteral("no temporary folder"));
    // Other uids reach the socket only through a folder they may traverse.
    ::chmod(QFile::encodeName(g_folder->path()).constData(), 0755);
    const QString config = g_folder->filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(config));
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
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
                   .arg(g_folder->path(), QStringLiteral("<allow user=\"*\"/>"))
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
        const int log = ::open(QFile::encodeName(g_folder->filePath(QStringLiteral("bus.log"))).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log >= 0)
            ::dup2(log, STDERR_FILENO);
        ::execlp("dbus-daemon", "dbus-daemon", configArg.constData(), "--nofork", "--nopidfile", printArg.constData(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    g_daemon = pid;
    std::atexit(stopDaemon);

    // The daemon writes its address once it listens; the read ends at the newline or when it dies.
    QByteArray address;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        address.append(c);
    ::close(pipeFds[0]);
    if (address.isEmpty())
        return fail(QStringLiteral("dbus-daemon gave no address"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    return true;
}

}  // namespace qv::test
