#pragma once

// What the agent's benchmarks share: where the agent and qvctl are, its stored preferences, its bus name, and what
// /proc tells of a running process (processor time, memory). Runs in the test session (scripts/bench starts one);
// QV_AGENT names another agent build to compare against.

#include <algorithm>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace qv::bench::agent {

inline const QString kAgentName = QStringLiteral("app.quorvelle.rerur");

/// The agent of this build tree, or the one QV_AGENT names.
inline QString agentPath()
{
    const QString override = qEnvironmentVariable("QV_AGENT");
    return override.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quorvelle") : override;
}

inline QString qvctlPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/qvctl/qvctl");
}

/// The environment of an agent whose settings live under `configHome`.
inline QProcessEnvironment environment(const QString& configHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return env;
}

/// Stores the agent's preferences record under `configHome`; a stored record is also what makes a start not a first
/// run (which shows the onboarding instead of starting the modules).
inline bool storePreferences(const QString& configHome, const QString& json)
{
    QProcess put;
    put.setProcessEnvironment(environment(configHome));
    put.start(qvctlPath(), {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("rerur"), json});
    return put.waitForFinished(30000) && put.exitStatus() == QProcess::NormalExit && put.exitCode() == 0;
}

inline bool nameOwned(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

/// Ends a process started for a measurement and waits (bounded) until its bus name is gone again.
inline void stopProcess(QProcess& process, const QString& name)
{
    process.terminate();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    QDeadlineTimer gone(10000);
    while (nameOwned(name) && !gone.hasExpired())
        QThread::msleep(2);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// User and system processor time of a process so far, in seconds; nothing when it is gone.
inline std::optional<double> processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command, which may hold spaces, start past its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

/// Waits until the process has used no processor time for `stillMs` (bounded by 30 s); its time then.
inline double settledProcessorSeconds(qint64 pid, int stillMs = 300)
{
    double last = processorSeconds(pid).value_or(0);
    QDeadlineTimer bound(30000);
    for (int still = 0; still < stillMs && !bound.hasExpired();) {
        QThread::msleep(50);
        const double now = processorSeconds(pid).value_or(last);
        still = now == last ? still + 50 : 0;
        last = now;
    }
    return last;
}

/// A field of /proc/PID/status or /proc/PID/smaps_rollup ("VmHWM", "Rss", "Pss"), in MiB; nothing when it cannot be
/// read.
inline std::optional<double> procMegabytes(qint64 pid, const char* file, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix)) {
            bool ok = false;
            const double kib = line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble(&ok);
            return ok ? std::optional(kib / 1024) : std::nullopt;
        }
    return std::nullopt;
}

/// Starts the process's peak resident memory (VmHWM) afresh.
inline void resetPeak(qint64 pid)
{
    QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

/// The process's resident memory, in MiB.
inline std::optional<double> residentMegabytes(qint64 pid)
{
    return procMegabytes(pid, "status", "VmRSS");
}

/// The process's proportional share of the memory it maps, in MiB; nothing where smaps_rollup cannot be read.
inline std::optional<double> proportionalMegabytes(qint64 pid)
{
    return procMegabytes(pid, "smaps_rollup", "Pss");
}

}  // namespace qv::bench::agent
