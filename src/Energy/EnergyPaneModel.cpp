#include "Energy/EnergyPaneModel.h"

#include "Energy/EnergyModule.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::energy {

EnergyPaneModel::EnergyPaneModel(EnergyModule* module, QObject* parent)
    : QObject(parent), m_module(module), m_settings(module->preferences()), m_helperState(module->helperState())
{
    connect(module, &EnergyModule::preferencesChanged, this, &EnergyPaneModel::setSettings);
    connect(module, &EnergyModule::helperStateChanged, this, &EnergyPaneModel::setHelperState);
}

void EnergyPaneModel::setSettings(const EnergySettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged(m_settings);
}

void EnergyPaneModel::setHelperState(const EnergyHelperState& state)
{
    if (state == m_helperState)
        return;
    m_helperState = state;
    Q_EMIT helperStateChanged(m_helperState);
}

void EnergyPaneModel::setShowsConsent(bool shows)
{
    if (shows == m_showsConsent)
        return;
    m_showsConsent = shows;
    Q_EMIT showsConsentChanged(shows);
}

void EnergyPaneModel::setConsentIsForSavedPolicy(bool forSaved)
{
    if (forSaved == m_consentIsForSavedPolicy)
        return;
    m_consentIsForSavedPolicy = forSaved;
    Q_EMIT consentIsForSavedPolicyChanged(forSaved);
}

void EnergyPaneModel::save(const EnergySettings& settings)
{
    if (!m_module)
        return;
    // A refused write is logged by the store; the controls keep showing the stored record.
    (void)m_module->settings().save(settings, EnergySettings::key());
}

void EnergyPaneModel::chooseLidPolicy(LidPolicy policy)
{
    if (!m_module || policy == m_settings.lidPolicyOnAC())
        return;
    if (policy == LidPolicy::stayAwake && !PowerHelperRegistration::isRegistered(m_module->registrar().status())) {
        setShowsConsent(true);
        return;
    }
    EnergySettings changed = m_settings;
    changed.setLidPolicyOnAC(policy);
    save(changed);
}

void EnergyPaneModel::setStayAwakeOnBattery(bool on)
{
    if (!m_module || on == m_settings.stayAwakeOnBattery())
        return;
    if (on && !m_module->confirmBattery())
        return;
    EnergySettings changed = m_settings;
    changed.setStayAwakeOnBattery(on);
    save(changed);
}

void EnergyPaneModel::setBatteryFloor(qint64 percent)
{
    EnergySettings changed = m_settings;
    changed.setBatteryFloorPercent(percent);
    save(changed);
}

void EnergyPaneModel::confirmConsent()
{
    setShowsConsent(false);
    setConsentIsForSavedPolicy(false);
    if (m_module)
        m_module->consentToStayAwake(std::nullopt);
}

void EnergyPaneModel::cancelConsent()
{
    setShowsConsent(false);
    if (!m_consentIsForSavedPolicy)
        return;
    setConsentIsForSavedPolicy(false);
    if (m_module)
        m_module->declineSavedStayAwake();
}

void EnergyPaneModel::dismissConsent()
{
    setShowsConsent(false);
}

void EnergyPaneModel::openLoginItems()
{
    if (m_module)
        m_module->registrar().openSettings();
}

void EnergyPaneModel::paneDidAppear()
{
    if (!m_module)
        return;
    m_module->apply(QStringLiteral("aba"));
    if (m_module && m_module->needsConsentForSavedPolicy())
        showConsentForSavedPolicy();
}

void EnergyPaneModel::showConsentForSavedPolicy()
{
    if (m_showsConsent)
        return;
    setConsentIsForSavedPolicy(true);
    setShowsConsent(true);
}

}  // namespace qv::energy

#include "moc_EnergyPaneModel.cpp"
