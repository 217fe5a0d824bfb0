#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "Common/DbusMock.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::energy::test {

/// A folder of the daemon's user (0755, as /run/quorvelle), with the socket and a sysfs tree on mains power or on a
/// discharging battery at 80 %.
class DaemonFolder {
public:
    enum class Power { mains, battery };
    explicit DaemonFolder(uid_t owner = 0, Power power = Power::mains)
    {
        QByteArray name = QDir::tempPath().toLocal8Bit() + "/qv-energy-XXXXXX";
        if (::mkdtemp(name.data()) && ::chmod(name.constData(), 0755) == 0)
            m_root = QString::fromLocal8Bit(name);
        const QString supply = sysfs() + QStringLiteral("/class/power_supply/AC");
        QDir().mkpath(supply);
        write(supply + QStringLiteral("/type"), "Mains\n");
        write(supply + QStringLiteral("/online"), power == Power::mains ? "1\n" : "0\n");
        if (power == Power::battery) {
            const QString battery = sysfs() + QStringLiteral("/class/power_supply/BAT0");
            QDir().mkpath(battery);
            write(battery + QStringLiteral("/type"), "Battery\n");
            write(battery + QStringLiteral("/status"), "Discharging\n");
            write(battery + QStringLiteral("/capacity"), "80\n");
        }
        QDir().mkpath(socketFolder());
        const QByteArray folder = qv::FileNameCodec::encode(socketFolder());
        m_ok = !m_root.isEmpty() && ::chown(folder.constData(), owner, owner) == 0
               && ::chmod(folder.constData(), 0755) == 0;
    }
    ~DaemonFolder()
    {
        if (!m_root.isEmpty())
            QDir(m_root).removeRecursively();
    }
    bool ok() const { return m_ok; }
    QString socketFolder() const { return m_root + QStringLiteral("/run"); }
    QString socket() const { return socketFolder() + QStringLiteral("/power-helper.sock"); }
    QString sysfs() const { return m_root + QStringLiteral("/sys"); }

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QString m_root;
    bool m_ok = false;
};

/// The daemon program; its own log lines are read from standard error.
class Daemon {
public:
    ~Daemon() { stop(SIGKILL); }
    bool start(const DaemonFolder& folder, std::optional<uid_t> asUser = std::nullopt)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        m_process.setProcessEnvironment(env);
        QStringList args{QStringLiteral("--listen"), folder.socket(), QStringLiteral("--sysfs-root"), folder.sysfs()};
        if (asUser) {
            const QString id = QString::number(*asUser);
            m_process.start(QStringLiteral("setpriv"),
                            QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                        QStringLiteral("--clear-groups"), QV_POWER_HELPER_PATH}
                                + args);
        } else {
            m_process.start(QV_POWER_HELPER_PATH, args);
        }
        return m_process.waitForStarted(10000)
               && QTest::qWaitFor([&] { return QFile::exists(folder.socket()); }, 10000);
    }
    void stop(int signal)
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), signal);
        m_process.waitForFinished(10000);
    }
    QStringList lines()
    {
        m_buffer += m_process.readAllStandardError();
        QStringList out;
        for (const QByteArray& line : m_buffer.split('\n')) {
            static const QByteArray prefix = "app.quorvelle.energy.helper: ";
            if (line.startsWith(prefix))
                out << QString::fromUtf8(line.mid(prefix.size()));
        }
        return out;
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
};

}  // namespace qv::energy::test
