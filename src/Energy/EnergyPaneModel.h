#pragma once

#include <QObject>
#include <QPointer>

#include "Energy/EnergyHelperState.h"
#include "Energy/EnergySettings.h"

namespace qv::energy {

class EnergyModule;

/// What the keep-awake page shows, and its actions. It follows the module's record and helper state; a control shows
/// a new value only after the store has it. Every action does nothing once the module is gone. Main thread only.
class EnergyPaneModel final : public QObject {
    Q_OBJECT
public:
    explicit EnergyPaneModel(EnergyModule* module, QObject* parent = nullptr);

    const EnergySettings& settings() const { return m_settings; }
    const EnergyHelperState& helperState() const { return m_helperState; }
    bool showsConsent() const { return m_showsConsent; }
    bool consentIsForSavedPolicy() const { return m_consentIsForSavedPolicy; }

    void setSettings(const EnergySettings& settings);
    void setHelperState(const EnergyHelperState& state);

    void chooseLidPolicy(LidPolicy policy);
    void setStayAwakeOnBattery(bool on);
    void setBatteryFloor(qint64 percent);
    void confirmConsent();
    void cancelConsent();
    /// The alert went away without either button.
    void dismissConsent();
    void openLoginItems();
    void paneDidAppear();
    void showConsentForSavedPolicy();

Q_SIGNALS:
    void settingsChanged(const qv::energy::EnergySettings& settings);
    void helperStateChanged(const qv::energy::EnergyHelperState& state);
    void showsConsentChanged(bool shows);
    void consentIsForSavedPolicyChanged(bool forSaved);

private:
    void save(const EnergySettings& settings);
    void setShowsConsent(bool shows);
    void setConsentIsForSavedPolicy(bool forSaved);

    QPointer<EnergyModule> m_module;
    EnergySettings m_settings;
    EnergyHelperState m_helperState;
    bool m_showsConsent = false;
    bool m_consentIsForSavedPolicy = false;
};

}  // namespace qv::energy
