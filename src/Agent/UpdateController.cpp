#include "Agent/UpdateController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QJsonValue>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "Agent/UpdateBuildSettings.h"
#include "Agent/UpdateNotifier.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/UpdatePolicy.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "WindowKit/DelayScheduler.h"

namespace qv::agent {

QString UpdateStatus::description() const
{
    static const char* const names[] = {"available", "downloading", "readyToInstall", "installing",
                                        "unknown",   "checking",    "upToDate",       "failed"};
    const QString name = QString::fromLatin1(names[int(kind)]);
    return hasVersion() ? QStringLiteral("%1(%2)").arg(name, version) : name;
}

UpdateController::UpdateController(Bindings bindings, Environment environment, QObject* parent)
    : QObject(parent), m_bindings(std::move(bindings)), m_env(std::move(environment))
{
    if (!m_env.steadyNow)
        m_env.steadyNow = systemSteadyNow();
}

UpdateController::~UpdateController() = default;

UpdateController::Environment UpdateController::production(UpdateNoticePosting* notifier,
                                                           windowkit::DelayScheduler* scheduler)
{
    Environment env;
    env.notifier = notifier;
    env.defaults = UserDefaults::rerur();
    env.runningVersion = BundleVersion::current().version;
    env.runsFromInstalledLocation = &UpdateController::runsFromInstalledAgentPath;
    env.feedAddress = QStringLiteral(QV_UPDATE_FEED_URL);
    env.publicKey = QStringLiteral(QV_UPDATE_PUBLIC_KEY);
    env.scheduler = scheduler;
    env.steadyNow = systemSteadyNow();
    return env;
}

bool UpdateController::runsFromInstalledAgentPath()
{
    const QFileInfo installed(SuiteBus::installedAgentPath());
    return installed.exists()
           && installed.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

UpdatePreferences UpdateController::preferences() const
{
    return m_bindings.preferences ? m_bindings.preferences() : UpdatePreferences{};
}

QList<UpdateInstallBlocker> UpdateController::moduleBlockers() const
{
    return m_bindings.moduleBlockers ? m_bindings.moduleBlockers() : QList<UpdateInstallBlocker>{};
}

// MARK: observable members

void UpdateController::setStatus(const UpdateStatus& status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void UpdateController::setLastCheckDate(const std::optional<WallClock::time_point>& date)
{
    if (m_lastCheckDate == date)
        return;
    m_lastCheckDate = date;
    Q_EMIT lastCheckDateChanged();
}

void UpdateController::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    Q_EMIT canCheckChanged();
}

void UpdateController::setBlockers(const QList<UpdateInstallBlocker>& blockers)
{
    if (m_blockers == blockers)
        return;
    m_blockers = blockers;
    Q_EMIT blockersChanged();
}

// MARK: the version keys, plain strings of the suite domain

std::optional<QString> UpdateController::readVersion(const QString& key) const
{
    if (!m_env.defaults)
        return std::nullopt;
    const auto value = m_env.defaults->object(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

void UpdateController::writeVersion(const QString& key, const QString& version)
{
    if (!m_env.defaults)
        return;
    if (!m_env.defaults->setObject(QJsonValue(version), key))
        qCWarning(lcUpdates).noquote() << QStringLiteral("a chave %1 não foi gravada").arg(key);
    Q_EMIT versionKeyChanged(key, version);
}

void UpdateController::removeVersion(const QString& key)
{
    if (!m_env.defaults)
        return;
    if (!m_env.defaults->setObject(std::nullopt, key))
        qCWarning(lcUpdates).noquote() << QStringLiteral("a chave %1 não foi removida").arg(key);
    Q_EMIT versionKeyChanged(key, std::nullopt);
}

// MARK: starting

void UpdateController::start()
{
    announceInstalledVersionIfNeeded();
    if (!m_env.runsFromInstalledLocation || !m_env.runsFromInstalledLocation())
        return;
    if (m_env.feedAddress.isEmpty())
        return;
    if (m_env.publicKey.isEmpty() || m_env.publicKey.startsWith(QLatin1String("__")))
        return;
    // Linux packages update through the package manager: this build carries no engine.
    std::unique_ptr<UpdateEngine> engine = m_env.makeEngine ? m_env.makeEngine() : nullptr;
    if (!engine)
        return;
    if (const auto started = engine->start(*this); !started) {
        qCCritical(lcUpdates).noquote() << QStringLiteral("atualizador não iniciou: %1").arg(started.error());
        return;
    }
    m_engine = std::move(engine);
    m_engine->setSendsSystemProfile(false);
    m_engine->setAutomaticallyChecksForUpdates(true);
    applyPreferences();
    restoreStatus();
    m_engine->checkForUpdatesInBackground();
    refreshCanCheck();
}

void UpdateController::applyPreferences()
{
    if (!m_engine)
        return;
    const UpdatePreferences prefs = preferences();
    if (m_engine->automaticallyDownloadsUpdates() != prefs.installAutomatically)
        m_engine->setAutomaticallyDownloadsUpdates(prefs.installAutomatically);
    if (!m_engine->automaticallyChecksForUpdates())
        m_engine->setAutomaticallyChecksForUpdates(true);
}

void UpdateController::announceInstalledVersionIfNeeded()
{
    if (!m_env.runsFromInstalledLocation || !m_env.runsFromInstalledLocation())
        return;
    const std::optional<QString> previous = readVersion(lastRunVersionKey);
    const QString current = m_env.runningVersion;
    const std::optional<QString> installing = readVersion(installingVersionKey);
    // Removed even when never written, so that a stale value cannot announce a later start.
    if (installing)
        removeVersion(installingVersionKey);
    if (UpdatePolicy::shouldNotifyInstalled(previous, current, installing, preferences())) {
        if (m_env.notifier)
            m_env.notifier->postInstalled(current);
        qCInfo(lcUpdates).noquote() << QStringLiteral("notificação: atualizado para a versão %1").arg(current);
    }
    writeVersion(lastRunVersionKey, current);
}

void UpdateController::restoreStatus()
{
    setLastCheckDate(m_engine ? m_engine->lastUpdateCheckDate() : std::nullopt);
    const std::optional<QString> available = readVersion(availableVersionKey);
    if (available && UpdatePolicy::isVersion(*available, m_env.runningVersion)) {
        setStatus(UpdateStatus::available(*available));
        return;
    }
    if (available)
        removeVersion(availableVersionKey);
    setStatus(m_lastCheckDate ? UpdateStatus::upToDate() : UpdateStatus::unknown());
}

void UpdateController::refreshCanCheck()
{
    setCanCheck(m_engine && m_engine->canCheckForUpdates() && !m_engine->sessionInProgress());
}

void UpdateController::checkNow()
{
    if (!m_engine || !m_engine->canCheckForUpdates() || m_engine->sessionInProgress())
        return;
    m_engine->checkForUpdates();
    refreshCanCheck();
}

void UpdateController::installNow()
{
    m_installRequested = true;
    if (hasPendingInstall())
        evaluatePendingInstall();
    else
        checkNow();
}

// MARK: holding an install back

void UpdateController::evaluatePendingInstall()
{
    if (!hasPendingInstall()) {
        stopRetryTimer();
        setBlockers({});
        return;
    }
    const QList<UpdateInstallBlocker> blockers = currentBlockers();
    setBlockers(blockers);
    const bool windowOpen = m_env.hasOpenWindow ? m_env.hasOpenWindow() : agentHasOpenWindow();
    if (UpdatePolicy::installTiming(blockers, windowOpen, m_installRequested) == UpdateInstallTiming::whenIdle) {
        startRetryTimer();
        return;
    }
    stopRetryTimer();
    const QString version = m_pendingVersion.value_or(QString());
    qCInfo(lcUpdates).noquote() << QStringLiteral("instalando a versão %1 (pedido do usuário: %2)")
                                       .arg(version,
                                            m_installRequested ? QStringLiteral("sim") : QStringLiteral("não"));
    setStatus(UpdateStatus::installing(version));
    if (m_pendingReadyReply) {
        auto reply = std::exchange(m_pendingReadyReply, {});
        reply(UpdateChoice::install);
    } else {
        // Kept: the engine owns when the install on quit has run.
        auto install = m_pendingImmediateInstall;
        install();
    }
}

QList<UpdateInstallBlocker> UpdateController::currentBlockers() const
{
    QList<UpdateInstallBlocker> blockers;
    if (m_env.defaults) {
        const UnsavedWorkLedger::Liveness alive =
            m_env.isAlive ? m_env.isAlive : UnsavedWorkLedger::Liveness(&UnsavedWorkLedger::runningProcess);
        for (const QString& bundleID :
             UnsavedWorkLedger::blocking(UnsavedWorkLedger::blockingBundleIDs, *m_env.defaults, alive))
            blockers.append(UpdateInstallBlocker::satelliteUnsavedWork(bundleID));
    }
    blockers.append(moduleBlockers());
    return blockers;
}

bool UpdateController::agentHasOpenWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() && !w->isMinimized())
            continue;
        const Qt::WindowType type = w->windowType();
        // Titled windows only: frameless ones, tool panels (the overlay panels), popups and tips never count.
        if ((type != Qt::Window && type != Qt::Dialog) || w->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        return true;
    }
    return false;
}

void UpdateController::startRetryTimer()
{
    if (m_retryTimer.isActive() || !m_env.scheduler)
        return;
    m_retryTimer = m_env.scheduler->schedule(retryInterval, [self = QPointer(this)] {
        if (!self)
            return;
        // Repeating: the next firing is set before this one's evaluation may stop it.
        self->m_retryTimer = Subscription();
        self->startRetryTimer();
        self->evaluatePendingInstall();
    });
}

void UpdateController::stopRetryTimer()
{
    m_retryTimer.cancel();
}

void UpdateController::settleAfterSession()
{
    const auto kind = m_status.kind;
    if (kind != UpdateStatus::Kind::checking && kind != UpdateStatus::Kind::downloading
        && kind != UpdateStatus::Kind::installing)
        return;
    if (const auto available = readVersion(availableVersionKey);
        available && UpdatePolicy::isVersion(*available, m_env.runningVersion)) {
        showCheckResult(UpdateStatus::available(*available));
        return;
    }
    showCheckResult(m_lastCheckDate ? UpdateStatus::upToDate() : UpdateStatus::unknown());
}

void UpdateController::showCheckResult(const UpdateStatus& result)
{
    if (!m_userCheckStartedAt) {
        setStatus(result);
        return;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_env.steadyNow() - *m_userCheckStartedAt);
    if (elapsed >= minimumCheckDisplay || !m_env.scheduler) {
        setStatus(result);
        return;
    }
    m_checkResult = m_env.scheduler->schedule(minimumCheckDisplay - elapsed, [self = QPointer(this), result] {
        // A status that left checking meanwhile is newer than this result.
        if (self && self->m_status.kind == UpdateStatus::Kind::checking)
            self->setStatus(result);
    });
}

// MARK: names and the prompt

QString UpdateController::displayName(const QString& satelliteBundleID)
{
    // Asked while the pane is built: the bus daemon's answer, bounded as every wait of the window's thread.
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << satelliteBundleID;
    const QDBusMessage answer = bus.isConnected() ? bus.call(ask, QDBus::Block, 100) : QDBusMessage();
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()
        || !answer.arguments().constFirst().toBool())
        return satelliteBundleID;
    for (const SatelliteDescriptor* d :
         {&SatelliteDescriptor::explorer(), &SatelliteDescriptor::notes(), &SatelliteDescriptor::paint()})
        if (d->bundleID == satelliteBundleID && !d->embeddedName.isEmpty())
            return d->embeddedName;
    return satelliteBundleID;
}

QString UpdateController::satelliteName(const QString& bundleID) const
{
    return m_env.satelliteName ? m_env.satelliteName(bundleID) : displayName(bundleID);
}

void UpdateController::presentInstallPrompt()
{
    if (m_status.kind != UpdateStatus::Kind::available)
        return;
    const QString version = m_status.version;
    PromptAnswer answer;
    if (m_env.prompt) {
        answer = m_env.prompt(version);
    } else {
        QMessageBox box;
        box.setObjectName(QStringLiteral("updates.prompt"));
        box.setIcon(QMessageBox::Information);
        box.setText(L::string(QStringLiteral("updates.prompt.title")).arg(version));
        box.setAccessibleName(box.text());
        box.setInformativeText(L::string(QStringLiteral("updates.prompt.body")));
        QPushButton* install =
            box.addButton(L::string(QStringLiteral("updates.prompt.install")), QMessageBox::AcceptRole);
        install->setObjectName(QStringLiteral("updates.prompt.install"));
        install->setAccessibleName(install->text());
        QPushButton* later = box.addButton(L::string(QStringLiteral("updates.prompt.later")), QMessageBox::RejectRole);
        later->setObjectName(QStringLiteral("updates.prompt.later"));
        later->setAccessibleName(later->text());
        box.setDefaultButton(install);
        auto* automatic = new QCheckBox(L::string(QStringLiteral("updates.prompt.enableAutomatic")), &box);
        automatic->setObjectName(QStringLiteral("updates.prompt.enableAutomatic"));
        automatic->setAccessibleName(automatic->text());
        box.setCheckBox(automatic);
        box.show();
        box.raise();
        box.activateWindow();
        box.exec();
        answer.install = box.clickedButton() == install;
        answer.enableAutomatic = automatic->isChecked();
    }
    if (answer.enableAutomatic && m_bindings.setInstallAutomatically)
        m_bindings.setInstallAutomatically(true);
    if (answer.install)
        installNow();
}

}  // namespace qv::agent

#include "moc_UpdateController.cpp"
