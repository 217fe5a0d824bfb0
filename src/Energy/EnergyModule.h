#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>

#include "Energy/EnergyHelperState.h"
#include "Energy/EnergyScheduler.h"
#include "Energy/EnergySettings.h"
#include "Energy/PowerHelperClienting.h"
#include "Energy/PowerHelperRegistration.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Satellites/LidClosedHoldReporting.h"

namespace qv {
class SettingsStore;
}

namespace qv::energy {

class EnergyPaneModel;

/// The agent's keep-awake module ("energy"). It keeps a copy of the user's choices and applies them when it starts,
/// on every change, when the agent becomes active and after an approval: under `stayAwake` it registers the power
/// helper (swapping it when its build differs from the agent's) and holds a 60 s lease through the client; under
/// `sleep` it lets go and unregisters. Main thread only.
class EnergyModule final : public Module, public LidClosedHoldReporting {
    Q_OBJECT
public:
    /// Subscribes a handler to the agent's "became active" moments.
    using ActivationSource = std::function<Subscription(std::function<void()> becameActive)>;

    struct Environment {
        SettingsStore& settings;
        std::unique_ptr<PowerHelperRegistering> registrar;
        std::unique_ptr<PowerHelperClienting> client;
        QString appBuild;
        std::function<bool()> isAdmin;
        ActivationSource activation;
        /// Asks before keeping awake on battery; true means confirmed.
        std::function<bool()> batteryConfirmer;
        /// Asks before the menu first uses the helper; replaceable with `setMenuConsentConfirmer`.
        std::function<bool()> menuConsentConfirmer;
        std::chrono::milliseconds swapRetryDelay{1000};
        /// None when unknown.
        std::function<std::optional<bool>()> lidClosed;
        std::function<bool()> externalDisplayActive;
        /// Runs the swap's retries; null: QTimers with the module as their context.
        std::unique_ptr<EnergyScheduler> retryScheduler;
    };

    static constexpr qint64 leaseSeconds = 60;
    static constexpr int maxSwapAttempts = 5;
    static QString consentShownKey() { return QStringLiteral("energy.helper.consentShown"); }
    static QString registeredBuildKey() { return QStringLiteral("energy.helper.registeredBuild"); }

    explicit EnergyModule(Environment environment, QObject* parent = nullptr);
    ~EnergyModule() override;

    QString id() const override { return QStringLiteral("energy"); }
    QString symbolName() const override { return QStringLiteral("bolt"); }
    ModuleKind kind() const override { return ModuleKind::builtIn; }
    bool isRunning() const override { return m_isRunning; }
    Expected<void, SuiteError> start() override;
    void stop() override;
    void userDisabled() override;
    QList<QAction*> menuItems(QObject* parent) override;
    LidClosedHoldReporting* lidClosedHoldReporting() override { return this; }
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;
    /// Made on the first request and kept for the module's life.
    EnergyPaneModel* paneModel();

    bool isHoldingWithLidClosed() const override;

    /// The module's one decision step. It never waits for systemd: until the registrar has its first answer the
    /// state is `checking` and the step runs again when the answer comes; every step asks again, and an answer that
    /// changes the registration runs it again.
    void apply(const QString& reason);
    bool needsConsentForSavedPolicy();
    void consentToStayAwake(std::optional<bool> stayAwakeOnBattery);
    void declineSavedStayAwake();
    /// The menu's handler: none turns keep-awake off, a value turns it on with or without battery.
    void chooseFromMenu(std::optional<bool> stayAwakeOnBattery);
    void setMenuConsentConfirmer(std::function<bool()> confirmer) { m_menuConsentConfirmer = std::move(confirmer); }

    const EnergySettings& preferences() const { return m_preferences; }
    const EnergyHelperState& helperState() const { return m_helperState; }
    SettingsStore& settings() const { return m_settings; }
    PowerHelperRegistering& registrar() const { return *m_registrar; }
    bool confirmBattery() const { return m_batteryConfirmer ? m_batteryConfirmer() : false; }

Q_SIGNALS:
    void helperStateChanged(const qv::energy::EnergyHelperState& state);
    void preferencesChanged(const qv::energy::EnergySettings& settings);

private:
    void settingsDidChange();
    void clientEvent(const PowerHelperClientEvent& event);
    void setHelperState(const EnergyHelperState& state);
    void saveSettings(const EnergySettings& settings);
    bool consentShown() const;
    void markConsentShown();
    std::optional<QString> registeredBuild() const;

    void ensureRegistered(const QString& reason);
    void registerOnce(const QString& reason);
    void reregister(const QString& reason);
    void registerAfterSwap(const QString& reason, qint64 attempt);
    void unregisterHelper(const QString& reason);

    SettingsStore& m_settings;
    std::unique_ptr<PowerHelperRegistering> m_registrar;
    std::unique_ptr<PowerHelperClienting> m_client;
    QString m_appBuild;
    std::function<bool()> m_isAdmin;
    ActivationSource m_activation;
    std::function<bool()> m_batteryConfirmer;
    std::function<bool()> m_menuConsentConfirmer;
    std::function<std::optional<bool>()> m_lidClosed;
    std::function<bool()> m_externalDisplayActive;
    std::chrono::milliseconds m_swapRetryDelay;
    std::unique_ptr<EnergyScheduler> m_retryScheduler;

    EnergySettings m_preferences;
    EnergyHelperState m_helperState;
    Subscription m_settingsObserver;
    Subscription m_activationObserver;
    Subscription m_approvalObserver;
    std::vector<Subscription> m_retries;
    QPointer<EnergyPaneModel> m_paneModel;
    bool m_openSettingsAfterRegister = false;
    /// The reason of a step held until the registrar's first answer.
    std::optional<QString> m_heldStep;
    bool m_heldStepOpensSettings = false;
    bool m_didReregisterThisRun = false;
    bool m_isRunning = false;
};

}  // namespace qv::energy
