// The update controller's answers to the engine: every window request answered or kept, progress ignored.
#include "Agent/UpdateController.h"
#include "Agent/UpdateNotifier.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/UpdatePolicy.h"

namespace qv::agent {

UpdateEngineClient::PermissionAnswer UpdateController::permissionForAutomaticChecks()
{
    return PermissionAnswer{true, false};
}

void UpdateController::userInitiatedCheckBegan()
{
    setStatus(UpdateStatus::checking());
    m_userCheckStartedAt = m_env.steadyNow();
}

void UpdateController::updateFound(const FoundUpdate& update, const FoundUpdateState& state,
                                   std::function<void(UpdateChoice)> reply)
{
    const QString version = update.displayVersion;
    writeVersion(availableVersionKey, version);
    const UpdateFoundDecision decision = UpdatePolicy::onUpdateFound(
        version, preferences(), m_installRequested, state.userInitiated, readVersion(notifiedVersionKey));
    if (decision.install) {
        m_pendingVersion = version;
        setStatus(state.downloaded ? UpdateStatus::readyToInstall(version) : UpdateStatus::downloading(version));
        if (reply)
            reply(UpdateChoice::install);
        return;
    }
    showCheckResult(UpdateStatus::available(version));
    if (decision.notifyAvailable) {
        writeVersion(notifiedVersionKey, version);
        if (m_env.notifier)
            m_env.notifier->postAvailable(version);
        qCInfo(lcUpdates).noquote() << QStringLiteral("notificação: versão %1 disponível").arg(version);
    }
    if (reply)
        reply(UpdateChoice::dismiss);
}

void UpdateController::noUpdateFound(const UpdateEngineError&, std::function<void()> acknowledge)
{
    removeVersion(availableVersionKey);
    showCheckResult(UpdateStatus::upToDate());
    if (acknowledge)
        acknowledge();
}

void UpdateController::updaterError(const UpdateEngineError& error, std::function<void()> acknowledge)
{
    qCCritical(lcUpdates).noquote() << QStringLiteral("atualização falhou: %1").arg(error.description);
    m_installRequested = false;
    setBlockers({});
    setStatus(UpdateStatus::failed());
    if (acknowledge)
        acknowledge();
}

void UpdateController::downloadStarted()
{
    if (m_pendingVersion)
        setStatus(UpdateStatus::downloading(*m_pendingVersion));
}

void UpdateController::readyToInstall(std::function<void(UpdateChoice)> reply)
{
    // An earlier reply is dropped unanswered: the engine asks again for the same install.
    m_pendingReadyReply = std::move(reply);
    if (m_pendingVersion)
        setStatus(UpdateStatus::readyToInstall(*m_pendingVersion));
    evaluatePendingInstall();
}

void UpdateController::installing()
{
    if (m_pendingVersion)
        setStatus(UpdateStatus::installing(*m_pendingVersion));
}

void UpdateController::installedAndRelaunched(bool, std::function<void()> acknowledge)
{
    if (acknowledge)
        acknowledge();
}

void UpdateController::dismissInstallation()
{
    m_installRequested = false;
    setBlockers({});
    m_pendingReadyReply = {};
    stopRetryTimer();
    settleAfterSession();
    refreshCanCheck();
}

void UpdateController::didFindValidUpdate(const FoundUpdate& update)
{
    const QString version = update.displayVersion;
    qCInfo(lcUpdates).noquote() << QStringLiteral("atualizador encontrou a versão %1").arg(version);
    writeVersion(availableVersionKey, version);
    m_pendingVersion = version;
    if (m_engine && m_engine->automaticallyDownloadsUpdates() && m_status.kind != UpdateStatus::Kind::checking)
        setStatus(UpdateStatus::downloading(version));
}

void UpdateController::didNotFindUpdate()
{
    removeVersion(availableVersionKey);
    if (!hasPendingInstall())
        setStatus(UpdateStatus::upToDate());
}

bool UpdateController::willInstallOnQuit(const FoundUpdate& update, std::function<void()> immediateInstall)
{
    const QString version = update.displayVersion;
    m_pendingVersion = version;
    m_pendingImmediateInstall = std::move(immediateInstall);
    setStatus(UpdateStatus::readyToInstall(version));
    qCInfo(lcUpdates).noquote()
        << QStringLiteral("versão %1 baixada e conferida; aguardando a suíte ficar livre").arg(version);
    evaluatePendingInstall();
    return true;
}

void UpdateController::willInstallUpdate(const FoundUpdate& update)
{
    qCInfo(lcUpdates).noquote() << QStringLiteral("atualizador vai instalar a versão %1").arg(update.displayVersion);
    writeVersion(installingVersionKey, update.displayVersion);
}

void UpdateController::downloadFailed(const FoundUpdate& update, const UpdateEngineError& error)
{
    qCCritical(lcUpdates).noquote()
        << QStringLiteral("download da versão %1 falhou: %2").arg(update.displayVersion, error.description);
}

void UpdateController::didAbort(const UpdateEngineError& error)
{
    if (error.code == quietAbortCode)
        return;
    qCCritical(lcUpdates).noquote()
        << QStringLiteral("atualizador interrompido (%1): %2").arg(error.code).arg(error.description);
    m_pendingImmediateInstall = {};
    m_pendingReadyReply = {};
    m_installRequested = false;
    setBlockers({});
    stopRetryTimer();
    setStatus(UpdateStatus::failed());
}

void UpdateController::didFinishCycle(const std::optional<UpdateEngineError>&)
{
    setLastCheckDate(m_engine ? m_engine->lastUpdateCheckDate() : std::nullopt);
    if (!hasPendingInstall())
        settleAfterSession();
    refreshCanCheck();
}

}  // namespace qv::agent
