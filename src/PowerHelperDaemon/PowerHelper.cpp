#include "PowerHelperDaemon/PowerHelper.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "Platform/TerminationSignals.h"
#include "Platform/XpcListener.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "PowerHelperDaemon/HelperDaemon.h"
#include "PowerHelperDaemon/LogindSleepBlocker.h"
#include "PowerHelperDaemon/PeerAdmission.h"
#include "PowerHelperDaemon/PowerInputs.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"

#ifndef QV_SUITE_BUILD
#define QV_SUITE_BUILD ""
#endif

namespace qv::powerhelper {

namespace {

using namespace std::chrono_literals;

// Generous for a test, and far below what could overflow a timer.
constexpr qint64 maxTickMs = 3'600'000;
constexpr qint64 maxIdleMs = 86'400'000;
constexpr qint64 maxFrameDeadlineMs = 3'600'000;

std::optional<qint64> boundedInteger(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

qv::platform::XpcLimits daemonLimits()
{
    auto limits = PowerHelperInterface::limits();
    // A client that stops reading is dropped after a few replies rather than piling them up here.
    limits.outputBound = 2 * limits.frameCap;
    return limits;
}

// The socket systemd passed, read by hand: exactly one, and meant for this process.
qv::Expected<int, QString> inheritedSocket()
{
    const QByteArray pid = qgetenv("LISTEN_PID");
    const QByteArray fds = qgetenv("LISTEN_FDS");
    qunsetenv("LISTEN_PID");
    qunsetenv("LISTEN_FDS");
    qunsetenv("LISTEN_FDNAMES");
    if (pid.isEmpty() && fds.isEmpty())
        return qv::Unexpected(QStringLiteral("nenhum socket herdado e nenhum --listen"));
    bool pidOk = false;
    bool fdsOk = false;
    const qint64 listenPid = pid.toLongLong(&pidOk);
    const qint64 count = fds.toLongLong(&fdsOk);
    if (!pidOk || !fdsOk || listenPid != qint64(::getpid()) || count != 1)
        return qv::Unexpected(QStringLiteral("ativação por socket inválida (LISTEN_PID=%1, LISTEN_FDS=%2)")
                                  .arg(QString::fromLatin1(pid), QString::fromLatin1(fds)));
    return 3;
}

}  // namespace

qv::Expected<PowerHelper::Options, QString> PowerHelper::parseArguments(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (i + 1 >= arguments.size())
            return qv::Unexpected(QStringLiteral("opção sem valor ou desconhecida: %1").arg(name));
        const QString& value = arguments[++i];
        if (name == QLatin1String("--listen")) {
            options.listenPath = value;
        } else if (name == QLatin1String("--sysfs-root")) {
            options.sysfsRoot = value;
        } else if (name == QLatin1String("--tick-ms")) {
            const auto ms = boundedInteger(value, 1, maxTickMs);
            if (!ms)
                return qv::Unexpected(QStringLiteral("--tick-ms fora de 1…%1: %2").arg(maxTickMs).arg(value));
            options.tick = std::chrono::milliseconds(*ms);
        } else if (name == QLatin1String("--idle-ms")) {
            const auto ms = boundedInteger(value, 0, maxIdleMs);
            if (!ms)
                return qv::Unexpected(QStringLiteral("--idle-ms fora de 0…%1: %2").arg(maxIdleMs).arg(value));
            options.idleLimit = std::chrono::milliseconds(*ms);
        } else if (name == QLatin1String("--first-frame-ms")) {
            const auto ms = boundedInteger(value, 1, maxFrameDeadlineMs);
            if (!ms)
                return qv::Unexpected(
                    QStringLiteral("--first-frame-ms fora de 1…%1: %2").arg(maxFrameDeadlineMs).arg(value));
            options.firstFrameDeadline = std::chrono::milliseconds(*ms);
        } else if (name == QLatin1String("--frame-ms")) {
            const auto ms = boundedInteger(value, 1, maxFrameDeadlineMs);
            if (!ms)
                return qv::Unexpected(QStringLiteral("--frame-ms fora de 1…%1: %2").arg(maxFrameDeadlineMs).arg(value));
            options.frameDeadline = std::chrono::milliseconds(*ms);
        } else {
            return qv::Unexpected(QStringLiteral("opção desconhecida: %1").arg(name));
        }
    }
    return options;
}

QString PowerHelper::build()
{
    const QString compiled = QStringLiteral(QV_SUITE_BUILD);
    return compiled.isEmpty() ? BundleVersion::developmentBuild : compiled;
}

int PowerHelper::run(const QStringList& arguments)
{
    const auto options = parseArguments(arguments);
    if (!options) {
        qCCritical(lcEnergyHelper).noquote() << QStringLiteral("não subiu: %1").arg(options.error());
        return 1;
    }
    // Lives until the process exits: every way out is `exitNow` on the main thread.
    auto* helper = new PowerHelper(*options);
    if (const auto started = helper->start(); !started) {
        // Nothing can have engaged: no client ever reached the daemon.
        qCCritical(lcEnergyHelper).noquote() << QStringLiteral("não subiu: %1").arg(started.error());
        exitNow(1);
    }
    QCoreApplication::exec();
    helper->m_daemon->engine().shutdown();
    exitNow(0);
}

PowerHelper::PowerHelper(Options options) : QObject(QCoreApplication::instance()), m_options(std::move(options)) {}

PowerHelper::~PowerHelper() = default;

qv::Expected<void, QString> PowerHelper::start()
{
    m_daemon =
        std::make_unique<HelperDaemon>(std::make_shared<LogindSleepBlocker>(), build(), &BootClock::now,
                                       m_options.idleLimit, m_options.firstFrameDeadline, m_options.frameDeadline);
    m_daemon->start(::getuid());

    qv::platform::TerminationSignals::routeToTerminate([this] {
        m_daemon->terminate();
        exitNow(0);
    });

    m_inputs =
        new PowerInputs(m_daemon->engine(), m_options.sysfsRoot, &BootClock::now, QDBusConnection::systemBus(), this);
    m_inputs->start();

    m_admission = std::make_unique<PeerAdmission>();
    qv::platform::XpcListener::Options listenerOptions;
    listenerOptions.mode = qv::platform::XpcListener::Mode::publicFolder;
    listenerOptions.limits = daemonLimits();
    listenerOptions.acceptPeer = [this](const qv::platform::XpcPeer& peer) {
        // Runs on the accepting thread, as does `accept`: the count it sees cannot grow before the handler runs.
        if (!m_daemon->hasRoomForConnection(peer.uid, peer.pid))
            return false;
        if (m_admission->admits(peer))
            return true;
        m_daemon->connectionRefused(peer.uid, peer.pid);
        return false;
    };
    qv::Expected<std::unique_ptr<qv::platform::XpcListener>, QString> listener = qv::Unexpected(QString());
    if (m_options.listenPath) {
        listener = qv::platform::XpcListener::listen(*m_options.listenPath, std::move(listenerOptions));
    } else {
        const auto fd = inheritedSocket();
        if (!fd)
            return qv::Unexpected(fd.error());
        listener = qv::platform::XpcListener::adopt(*fd, std::move(listenerOptions));
    }
    if (!listener)
        return qv::Unexpected(listener.error());
    m_listener = std::move(*listener);
    m_listener->setConnectionHandler(
        [this](qv::platform::XpcConnection&& connection) { accept(std::move(connection)); });
    m_listener->resume();

    m_timer = new QTimer(this);
    m_timer->setInterval(m_options.tick);
    connect(m_timer, &QTimer::timeout, this, &PowerHelper::onTick);
    m_timer->start();
    return {};
}

void PowerHelper::accept(qv::platform::XpcConnection&& connection)
{
    const qint64 id = m_daemon->connectionOpened(connection.peer().pid, connection.peer().uid);
    auto owned = std::make_unique<qv::platform::XpcConnection>(std::move(connection));
    auto exported = exportPowerHelper(m_daemon->service(id));
    // Only a whole frame reaches these: it lifts the first-frame deadline, and the silence after it counts from its
    // answer, since a call may wait long for the engine.
    exported.request = [this, id, inner = std::move(exported.request)](qv::platform::XpcEnvelope&& request,
                                                                       qv::platform::XpcReplier replier) {
        m_daemon->frameArrived(id);
        const bool served = inner(std::move(request), std::move(replier));
        m_daemon->frameAnswered(id);
        return served;
    };
    owned->setExportedObject(std::move(exported));
    owned->setFrameProgressHandler([this, id](bool begun) { m_daemon->frameProgress(id, begun); });
    // However the connection ends (end of file, an error, a refused frame), this runs once on its reader thread.
    owned->setInvalidationHandler([this, id] {
        m_daemon->connectionClosed(id);
        forget(id);
    });
    // Resumed under the lock: every connection the tick may find here is running, so closing one only wakes its
    // thread, which forgets it once the lock is free.
    const std::lock_guard lock(m_connectionsMutex);
    qv::platform::XpcConnection* started = owned.get();
    m_connections.emplace(id, std::move(owned));
    started->resume();
}

void PowerHelper::forget(qint64 id)
{
    std::unique_ptr<qv::platform::XpcConnection> ended;
    {
        const std::lock_guard lock(m_connectionsMutex);
        const auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        ended = std::move(it->second);
        m_connections.erase(it);
    }
    // Dropped on its own reader thread, which it lets finish by itself.
}

void PowerHelper::onTick()
{
    for (const qint64 id : m_daemon->silentConnections()) {
        const std::lock_guard lock(m_connectionsMutex);
        // Ends on its own thread, which then runs the closed action and forgets it.
        if (const auto it = m_connections.find(id); it != m_connections.end())
            it->second->invalidate();
    }
    m_inputs->tick();
    if (m_daemon->tick())
        exitNow(0);
}

void PowerHelper::exitNow(int status)
{
    // Connection threads may still be inside a call; nothing of theirs needs to run down.
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace qv::powerhelper
