#include "PowerHelperDaemon/HelperDaemon.h"

#include "PowerHelperDaemon/HelperService.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::powerhelper {

HelperDaemon::HelperDaemon(std::shared_ptr<SleepBlocker> blocker, QString build, Clock clock,
                           std::chrono::milliseconds idleLimit)
    : m_blocker(blocker), m_build(build), m_clock(std::move(clock)), m_idleLimit(idleLimit),
      m_engine(std::move(blocker), std::move(build)), m_tracker(m_clock())
{
}

void HelperDaemon::start(uid_t uid)
{
    qCInfo(lcEnergyHelper).noquote() << QStringLiteral("ajudante subiu: build %1, uid %2").arg(m_build).arg(uid);
    m_engine.start();
}

bool HelperDaemon::hasRoomForConnection() const
{
    return m_tracker.openCount() < connectionCap;
}

qint64 HelperDaemon::connectionOpened(pid_t pid)
{
    const qint64 id = m_tracker.opened();
    qCInfo(lcEnergyHelper).noquote() << QStringLiteral("conexão %1 aberta (pid %2)").arg(id).arg(pid);
    return id;
}

std::shared_ptr<PowerHelperXPC> HelperDaemon::service(qint64 id)
{
    return std::make_shared<HelperService>(id, *this);
}

void HelperDaemon::connectionClosed(qint64 id)
{
    // The tracker's lock is given back before the engine's is taken: never both at once.
    if (!m_tracker.closed(id, m_clock()))
        return;
    qCInfo(lcEnergyHelper).noquote() << QStringLiteral("conexão %1 encerrada").arg(id);
    m_engine.connectionClosed(id);
}

std::optional<std::chrono::seconds> HelperDaemon::tick()
{
    const BootTime now = m_clock();
    m_engine.tick(now);
    const auto idle = m_tracker.idleFor(now);
    if (!idle || *idle < m_idleLimit)
        return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*idle);
    qCInfo(lcEnergyHelper).noquote() << QStringLiteral("ocioso há %1 s: soltando e saindo").arg(seconds.count());
    m_engine.shutdown();
    return seconds;
}

void HelperDaemon::terminate()
{
    qCInfo(lcEnergyHelper).noquote() << QStringLiteral("SIGTERM: soltando e saindo");
    m_engine.shutdown();
}

}  // namespace qv::powerhelper
