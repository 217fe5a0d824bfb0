#include "Energy/EnergyModule.h"

#include <utility>

#include "Energy/EnergyPane.h"
#include "Energy/EnergyPaneModel.h"
#include "PowerHelperCore/PowerHelperInterface.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCoreUI/MenuActionItem.h"

namespace qv::energy {

namespace {

using S = PowerHelperRegistrationStatus;
using Kind = EnergyHelperState::Kind;

}  // namespace

EnergyModule::EnergyModule(Environment e, QObject* parent)
    : Module(parent), m_settings(e.settings), m_registrar(std::move(e.registrar)), m_client(std::move(e.client)),
      m_appBuild(std::move(e.appBuild)), m_isAdmin(std::move(e.isAdmin)), m_activation(std::move(e.activation)),
      m_batteryConfirmer(std::move(e.batteryConfirmer)), m_menuConsentConfirmer(std::move(e.menuConsentConfirmer)),
      m_lidClosed(std::move(e.lidClosed)), m_externalDisplayActive(std::move(e.externalDisplayActive)),
      m_swapRetryDelay(e.swapRetryDelay), m_retryScheduler(std::move(e.retryScheduler))
{
    if (!m_retryScheduler)
        m_retryScheduler = std::make_unique<TimerEnergyScheduler>(this);
    m_preferences = m_settings.load(EnergySettings::key(), EnergySettings{});
    m_settingsObserver = m_settings.observe(EnergySettings::key(), [weak = QPointer(this)] {
        if (weak)
            weak->settingsDidChange();
    });
    connect(m_client.get(), &PowerHelperClienting::eventOccurred, this, &EnergyModule::clientEvent);
    connect(m_registrar.get(), &PowerHelperRegistering::statusChanged, this, [this] {
        const QString reason = m_heldStep.value_or(QStringLiteral("registro-mudou"));
        m_heldStep.reset();
        // A consent's step opens the approval when it finally runs.
        m_openSettingsAfterRegister = std::exchange(m_heldStepOpensSettings, false);
        apply(reason);
    });
}

EnergyModule::~EnergyModule()
{
    m_retries.clear();
}

Expected<void, SuiteError> EnergyModule::start()
{
    if (m_isRunning)
        return {};
    m_isRunning = true;
    const QPointer<EnergyModule> weak(this);
    const auto becameActive = [weak] {
        if (weak)
            weak->apply(QStringLiteral("ativação"));
    };
    if (m_activation)
        m_activationObserver = m_activation(becameActive);
    // Allowing the service is a return from the approval page.
    m_approvalObserver = Subscription(connect(m_registrar.get(), &PowerHelperRegistering::approvalFinished, this,
                                              [becameActive](const QString&) { becameActive(); }));
    apply(QStringLiteral("subida"));
    return {};
}

void EnergyModule::stop()
{
    if (!m_isRunning)
        return;
    m_isRunning = false;
    m_activationObserver.cancel();
    m_approvalObserver.cancel();
    m_client->release();
    setHelperState(EnergyHelperState::of(Kind::inactive));
}

void EnergyModule::userDisabled()
{
    stop();
    unregisterHelper(QStringLiteral("módulo-desligado"));
}

void EnergyModule::settingsDidChange()
{
    const EnergySettings stored = m_settings.load(EnergySettings::key(), EnergySettings{});
    if (stored == m_preferences)
        return;
    m_preferences = stored;
    Q_EMIT preferencesChanged(m_preferences);
    apply(QStringLiteral("política"));
}

void EnergyModule::setHelperState(const EnergyHelperState& state)
{
    if (state == m_helperState)
        return;
    m_helperState = state;
    Q_EMIT helperStateChanged(m_helperState);
}

void EnergyModule::saveSettings(const EnergySettings& settings)
{
    // A refused write is logged by the store and changes nothing: the module keeps the stored record.
    (void)m_settings.save(settings, EnergySettings::key());
}

bool EnergyModule::consentShown() const
{
    return m_settings.load(consentShownKey(), false);
}

void EnergyModule::markConsentShown()
{
    if (!consentShown())
        (void)m_settings.save(true, consentShownKey());
}

std::optional<QString> EnergyModule::registeredBuild() const
{
    const QString build = m_settings.load(registeredBuildKey(), QString());
    return build.isEmpty() ? std::nullopt : std::optional(build);
}

void EnergyModule::apply(const QString& reason)
{
    if (!m_isRunning)
        return;
    // Asked without waiting; an answer that changes what this step saw runs it again.
    m_registrar->refreshStatus();
    if (!m_registrar->isStatusKnown()) {
        m_heldStep = reason;
        m_heldStepOpensSettings = m_heldStepOpensSettings || m_openSettingsAfterRegister;
        if (m_preferences.lidPolicyOnAC() == LidPolicy::stayAwake)
            setHelperState(EnergyHelperState::of(Kind::checking));
        return;
    }
    if (m_preferences.lidPolicyOnAC() == LidPolicy::sleep) {
        m_client->release();
        unregisterHelper(reason);
        setHelperState(EnergyHelperState::of(Kind::inactive));
        return;
    }
    ensureRegistered(reason);
    switch (m_registrar->status()) {
    case S::enabled:
        markConsentShown();
        if (m_helperState.kind != Kind::helper)
            setHelperState(EnergyHelperState::of(Kind::connecting));
        m_client->hold(powerhelper::KeepAwakeRequest(m_preferences.stayAwakeOnBattery(),
                                                     m_preferences.batteryFloorPercent(), leaseSeconds));
        break;
    case S::requiresApproval:
        m_client->release();
        setHelperState(EnergyHelperState::needsApproval(m_isAdmin ? m_isAdmin() : false));
        if (m_openSettingsAfterRegister)
            m_registrar->openSettings();
        break;
    case S::notRegistered:
    case S::notFound:
        m_client->release();
        setHelperState(EnergyHelperState::of(Kind::registrationFailed));
        break;
    }
    m_openSettingsAfterRegister = false;
}

void EnergyModule::clientEvent(const PowerHelperClientEvent& event)
{
    if (!m_isRunning || m_preferences.lidPolicyOnAC() != LidPolicy::stayAwake)
        return;
    switch (event.kind) {
    case PowerHelperClientEvent::Kind::status:
        if (event.status)
            setHelperState(EnergyHelperState::helper(*event.status));
        return;
    case PowerHelperClientEvent::Kind::unreachable:
        if (m_registrar->status() == S::enabled)
            setHelperState(EnergyHelperState::of(Kind::unreachable));
        else
            apply(QStringLiteral("ajudante-inalcançável"));
        return;
    case PowerHelperClientEvent::Kind::version:
        break;
    }
    if (event.protocolVersion != powerhelper::PowerHelperInterface::protocolVersion) {
        qCCritical(lcEnergy).noquote() << QStringLiteral("protocolo do ajudante %1 ≠ %2")
                                              .arg(event.protocolVersion)
                                              .arg(powerhelper::PowerHelperInterface::protocolVersion);
    }
    if (event.build == m_appBuild || m_didReregisterThisRun)
        return;
    m_didReregisterThisRun = true;
    reregister(QStringLiteral("version() %1 ≠ %2").arg(event.build, m_appBuild));
    apply(QStringLiteral("troca-do-ajudante"));
}

bool EnergyModule::isHoldingWithLidClosed() const
{
    if (!m_isRunning || m_helperState.kind != Kind::helper || !m_helperState.status || !m_helperState.status->engaged())
        return false;
    if (!m_lidClosed || m_lidClosed() != std::optional(true))
        return false;
    const bool onAC = m_helperState.status->reason().kind == powerhelper::HelperReason::Kind::onAC;
    return !onAC || !(m_externalDisplayActive && m_externalDisplayActive());
}

bool EnergyModule::needsConsentForSavedPolicy()
{
    return m_isRunning && m_preferences.lidPolicyOnAC() == LidPolicy::stayAwake && m_registrar->status() != S::enabled
           && !consentShown();
}

void EnergyModule::consentToStayAwake(std::optional<bool> stayAwakeOnBattery)
{
    markConsentShown();
    m_openSettingsAfterRegister = true;
    const bool battery = stayAwakeOnBattery.value_or(m_preferences.stayAwakeOnBattery());
    if (m_preferences.lidPolicyOnAC() != LidPolicy::stayAwake || battery != m_preferences.stayAwakeOnBattery())
        saveSettings(EnergySettings(LidPolicy::stayAwake, battery, m_preferences.batteryFloorPercent()));
    else
        apply(QStringLiteral("consentimento"));
    m_openSettingsAfterRegister = false;
}

void EnergyModule::declineSavedStayAwake()
{
    markConsentShown();
    saveSettings(
        EnergySettings(LidPolicy::sleep, m_preferences.stayAwakeOnBattery(), m_preferences.batteryFloorPercent()));
}

void EnergyModule::chooseFromMenu(std::optional<bool> stayAwakeOnBattery)
{
    if (!stayAwakeOnBattery) {
        saveSettings(
            EnergySettings(LidPolicy::sleep, m_preferences.stayAwakeOnBattery(), m_preferences.batteryFloorPercent()));
        return;
    }
    if (*stayAwakeOnBattery && !m_preferences.stayAwakeOnBattery() && !confirmBattery())
        return;
    if (m_preferences.lidPolicyOnAC() != LidPolicy::stayAwake
        && !PowerHelperRegistration::isRegistered(m_registrar->status())) {
        if (m_menuConsentConfirmer && m_menuConsentConfirmer())
            consentToStayAwake(stayAwakeOnBattery);
        return;
    }
    saveSettings(EnergySettings(LidPolicy::stayAwake, *stayAwakeOnBattery, m_preferences.batteryFloorPercent()));
}

QList<QAction*> EnergyModule::menuItems(QObject* parent)
{
    const bool stayAwake = m_preferences.lidPolicyOnAC() == LidPolicy::stayAwake;
    const bool battery = m_preferences.stayAwakeOnBattery();
    QList<QAction*> items;
    const QPointer<EnergyModule> weak(this);
    const auto item = [&](const char* key, bool checked, bool wanted) {
        auto* action = new MenuActionItem(
            L::string(QString::fromLatin1(key)), checked,
            [weak, checked, wanted] {
                if (weak)
                    weak->chooseFromMenu(checked ? std::nullopt : std::optional(wanted));
            },
            parent);
        action->setObjectName(QString::fromLatin1(key));
        items.append(action);
    };
    item("energy.menu.stayAwakeOnAC", stayAwake && !battery, false);
    item("energy.menu.stayAwakeAlways", stayAwake && battery, true);
    return items;
}

EnergyPaneModel* EnergyModule::paneModel()
{
    if (!m_paneModel)
        m_paneModel = new EnergyPaneModel(this, this);
    return m_paneModel;
}

QWidget* EnergyModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new EnergyPane(paneModel(), context, parent);
}

// ---- registration of the daemon

void EnergyModule::ensureRegistered(const QString& reason)
{
    switch (m_registrar->status()) {
    case S::notRegistered:
    case S::notFound:
        registerOnce(reason);
        return;
    case S::requiresApproval:
        return;
    case S::enabled:
        break;
    }
    const auto recorded = registeredBuild();
    if (recorded == m_appBuild)
        return;
    reregister(QStringLiteral("build %1 ≠ %2").arg(recorded.value_or(QStringLiteral("-")), m_appBuild));
}

void EnergyModule::registerOnce(const QString& reason)
{
    const auto done = m_registrar->registerHelper();
    if (!done) {
        qCCritical(lcEnergy).noquote()
            << QStringLiteral("ajudante não registrado motivo=%1: %2").arg(reason, done.error());
        return;
    }
    (void)m_settings.save(m_appBuild, registeredBuildKey());
    qCInfo(lcEnergy).noquote()
        << QStringLiteral("ajudante registrado motivo=%1 status=%2").arg(reason, rawString(m_registrar->status()));
}

void EnergyModule::reregister(const QString& reason)
{
    m_client->release();
    if (const auto done = m_registrar->unregisterHelper(); !done)
        qCCritical(lcEnergy).noquote() << QStringLiteral("troca do ajudante: unregister falhou: %1").arg(done.error());
    registerAfterSwap(QStringLiteral("troca ") + reason, 1);
}

void EnergyModule::registerAfterSwap(const QString& reason, qint64 attempt)
{
    const auto done = m_registrar->registerHelper();
    if (done) {
        (void)m_settings.save(m_appBuild, registeredBuildKey());
        qCInfo(lcEnergy).noquote() << QStringLiteral("ajudante registrado motivo=%1 tentativa=%2 status=%3")
                                          .arg(reason)
                                          .arg(attempt)
                                          .arg(rawString(m_registrar->status()));
        if (attempt > 1)
            apply(QStringLiteral("troca-do-ajudante"));
        return;
    }
    if (attempt >= maxSwapAttempts) {
        qCCritical(lcEnergy).noquote() << QStringLiteral("ajudante não registrado motivo=%1 após %2 tentativas: %3")
                                              .arg(reason)
                                              .arg(attempt)
                                              .arg(done.error());
        return;
    }
    qCInfo(lcEnergy).noquote()
        << QStringLiteral("ajudante não registrado motivo=%1 tentativa=%2; nova tentativa").arg(reason).arg(attempt);
    m_retries.push_back(m_retryScheduler->once(m_swapRetryDelay, [weak = QPointer(this), reason, attempt] {
        if (!weak || !weak->m_isRunning || weak->m_preferences.lidPolicyOnAC() != LidPolicy::stayAwake)
            return;
        if (PowerHelperRegistration::isRegistered(weak->m_registrar->status())
            && weak->registeredBuild() == weak->m_appBuild)
            return;
        weak->registerAfterSwap(reason, attempt + 1);
    }));
}

void EnergyModule::unregisterHelper(const QString& reason)
{
    if (!PowerHelperRegistration::isRegistered(m_registrar->status()))
        return;
    const auto done = m_registrar->unregisterHelper();
    if (!done) {
        qCCritical(lcEnergy).noquote()
            << QStringLiteral("ajudante não desregistrado motivo=%1: %2").arg(reason, done.error());
        return;
    }
    (void)m_settings.save(QString(), registeredBuildKey());
    qCInfo(lcEnergy).noquote() << QStringLiteral("ajudante desregistrado motivo=%1").arg(reason);
}

}  // namespace qv::energy

#include "moc_EnergyModule.cpp"
