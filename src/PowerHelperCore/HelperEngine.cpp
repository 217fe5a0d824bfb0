#include "PowerHelperCore/HelperEngine.h"

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::powerhelper {

HelperEngine::HelperEngine(std::shared_ptr<SleepBlocker> blocker, QString build)
    : m_blocker(std::move(blocker)), m_policy(HelperMechanism::pmset, std::move(build))
{
}

HelperStatus HelperEngine::status() const
{
    const std::lock_guard lock(m_mutex);
    return m_policy.status();
}

bool HelperEngine::releasePending() const
{
    const std::lock_guard lock(m_mutex);
    return m_releasePending;
}

void HelperEngine::start()
{
    const std::lock_guard lock(m_mutex);
    releaseStep(QStringLiteral("subida"));
}

void HelperEngine::shutdown()
{
    const std::lock_guard lock(m_mutex);
    releaseStep(QStringLiteral("saída"));
}

HelperStatus HelperEngine::hold(qint64 connection, const KeepAwakeRequest& request, BootTime now)
{
    const std::lock_guard lock(m_mutex);
    carryOut(m_policy.requestArrived(connection, request, now), QStringLiteral("pedido"));
    return m_policy.status();
}

HelperStatus HelperEngine::withdraw(qint64 connection)
{
    const std::lock_guard lock(m_mutex);
    carryOut(m_policy.requestWithdrawn(connection), QStringLiteral("pedido-retirado"));
    return m_policy.status();
}

void HelperEngine::connectionClosed(qint64 connection)
{
    const std::lock_guard lock(m_mutex);
    carryOut(m_policy.connectionClosed(connection), QStringLiteral("conexão-caiu"));
}

void HelperEngine::tick(BootTime now)
{
    const std::lock_guard lock(m_mutex);
    carryOut(m_policy.tick(now), QStringLiteral("tique"));
}

void HelperEngine::sourceChanged(PowerSource source, std::optional<qint64> batteryPercent)
{
    const std::lock_guard lock(m_mutex);
    carryOut(m_policy.sourceChanged(source, batteryPercent), QStringLiteral("fonte=") + qv::rawString(source));
}

void HelperEngine::thermalChanged(ThermalState state, BootTime now)
{
    const std::lock_guard lock(m_mutex);
    carryOut(m_policy.thermalChanged(state, now), QStringLiteral("térmica=%1").arg(int(state)));
}

void HelperEngine::carryOut(std::optional<HelperPolicy::Action> action, const QString& reason)
{
    if (action == HelperPolicy::Action::engage)
        engageStep(reason);
    else if (action == HelperPolicy::Action::release)
        releaseStep(reason);
    else if (m_releasePending && !m_policy.engaged())
        releaseStep(QStringLiteral("nova-tentativa"));
}

void HelperEngine::engageStep(const QString& reason)
{
    const auto engaged = m_blocker->engage();
    if (engaged) {
        qCInfo(lcEnergyHelper).noquote() << QStringLiteral("engage motivo=%1 mecanismo=pmset").arg(reason);
        return;
    }
    const qint32 code = engaged.error().code;
    m_policy.engageFailed(code);
    qCCritical(lcEnergyHelper).noquote()
        << QStringLiteral("engage motivo=%1 mecanismo=pmset recusado código=%2").arg(reason).arg(code);
    releaseStep(QStringLiteral("garantia-após-recusa"));
}

void HelperEngine::releaseStep(const QString& reason)
{
    const auto released = m_blocker->release();
    if (released) {
        m_releasePending = false;
        qCInfo(lcEnergyHelper).noquote() << QStringLiteral("release motivo=%1 mecanismo=pmset").arg(reason);
        return;
    }
    m_releasePending = true;
    qCCritical(lcEnergyHelper).noquote()
        << QStringLiteral("release motivo=%1 mecanismo=pmset FALHOU código=%2 — nova tentativa no próximo evento")
               .arg(reason)
               .arg(released.error().code);
}

}  // namespace qv::powerhelper
