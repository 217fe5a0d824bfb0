#include "PowerHelperDaemon/HelperDaemon.h"

#include "PowerHelperDaemon/HelperService.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::powerhelper {

HelperDaemon::HelperDaemon(std::shared_ptr<SleepBlocker> blocker, QString build, Clock clock,
                           std::chrono::milliseconds idleLimit, std::chrono::milliseconds firstFrameDeadline,
                           std::chrono::milliseconds frameDeadline)
    : m_blocker(blocker), m_build(build), m_clock(std::move(clock)), m_idleLimit(idleLimit),
      m_firstFrameDeadline(firstFrameDeadline), m_frameDeadline(frameDeadline),
      m_engine(std::move(blocker), std::move(build)), m_tracker(m_clock())
{
}

void HelperDaemon::start(uid_t uid)
{
    qCInfo(lcEnergyHelper).noquote() << QStringLiteral("ajudante subiu: build %1, uid %2").arg(m_build).arg(uid);
    m_engine.start();
}

bool HelperDaemon::hasRoomForConnection(uid_t uid, pid_t pid)
{
    const qsizetype all = m_tracker.openCount();
    const qsizetype ofUid = m_tracker.openCount(uid);
    if (all < connectionCap && ofUid < connectionsPerUid)
        return true;
    if (all >= connectionCap)
        logRefusal(QStringLiteral("cap|%1").arg(uid),
                   QStringLiteral("conexão recusada (uid %1, pid %2): %3 conexões abertas, o limite")
                       .arg(uid)
                       .arg(pid)
                       .arg(all));
    else
        logRefusal(QStringLiteral("uid|%1").arg(uid),
                   QStringLiteral("conexão recusada (uid %1, pid %2): %3 conexões deste uid, o limite por uid")
                       .arg(uid)
                       .arg(pid)
                       .arg(ofUid));
    return false;
}

void HelperDaemon::connectionRefused(uid_t uid, pid_t pid)
{
    logRefusal(QStringLiteral("admission|%1").arg(uid),
               QStringLiteral("conexão recusada (uid %1, pid %2)").arg(uid).arg(pid));
}

void HelperDaemon::logRefusal(const QString& key, const QString& line)
{
    // A refused client may connect again at once, in a loop: one line per uid and why every few seconds.
    if (const auto admitted = m_refusals.keyedLine(key, line, m_clock()))
        qCInfo(lcEnergyHelper).noquote() << *admitted;
}

qint64 HelperDaemon::connectionOpened(pid_t pid, uid_t uid)
{
    const qint64 id = m_tracker.opened(uid, pid, m_clock());
    qCInfo(lcEnergyHelper).noquote() << QStringLiteral("conexão %1 aberta (pid %2)").arg(id).arg(pid);
    return id;
}

void HelperDaemon::frameArrived(qint64 id)
{
    m_tracker.spoke(id, true, m_clock());
}

void HelperDaemon::frameAnswered(qint64 id)
{
    m_tracker.spoke(id, false, m_clock());
}

void HelperDaemon::leaseChanged(qint64 id, std::optional<std::chrono::seconds> lease)
{
    m_tracker.leaseHeld(id, lease ? std::optional<BootClock::duration>(*lease) : std::nullopt);
}

void HelperDaemon::frameProgress(qint64 id, bool begun)
{
    m_tracker.frameProgress(id, begun, m_clock());
}

std::vector<qint64> HelperDaemon::silentConnections()
{
    using Why = ConnectionTracker::Overdue::Why;
    std::vector<qint64> ids;
    for (const auto& late : m_tracker.overdue(m_clock(), m_firstFrameDeadline, m_frameDeadline)) {
        const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(late.quietLimit).count();
        QString why;
        switch (late.why) {
        case Why::noWholeFrame:
            why = QStringLiteral("nenhum quadro completo em %1 ms").arg(ms);
            break;
        case Why::unfinishedFrame:
            why = QStringLiteral("quadro começado e não terminado em %1 ms").arg(ms);
            break;
        case Why::quietAfterFrame:
            why = QStringLiteral("nenhum quadro em %1 ms desde o último").arg(ms);
            break;
        }
        qCInfo(lcEnergyHelper).noquote() << QStringLiteral("conexão %1 fechada: %2 (uid %3, pid %4)")
                                                .arg(late.id)
                                                .arg(why)
                                                .arg(late.uid)
                                                .arg(late.pid);
        ids.push_back(late.id);
    }
    return ids;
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
