// The delegate's actions: preferences window and requests, language, login item, Dock, system settings,
// updates and the full-disk-access bridge.
#include <QPointer>
#include <QWidget>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/LoginItem.h"
#include "Agent/Permissions.h"
#include "Agent/PreferencesWindow.h"
#include "Agent/UpdateController.h"
#include "Agent/UpdateNotifier.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Satellites/LidClosedHoldReporting.h"
#include "QuorvelleCore/Satellites/SatelliteDockPinnable.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Satellites/TrashAccessReporting.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"

namespace qv::agent {

namespace {

const QString kEnergyModuleID = QStringLiteral("energy");

QString systemSettingErrorDescription(SystemSettingError error)
{
    return error == SystemSettingError::notPermitted ? QStringLiteral("notPermitted")
                                                     : QStringLiteral("originalUnavailable");
}

}  // namespace

Expected<void, QString> AppDelegate::storePreferences(const std::function<void(RerurPreferences&)>& change)
{
    RerurPreferences stored = m_settings->load(RerurPreferences::key, RerurPreferences{}).validated();
    change(stored);
    const RerurPreferences validated = stored.validated();
    if (auto saved = m_settings->save(validated, RerurPreferences::key); !saved) {
        m_model->setPreferences(m_settings->load(RerurPreferences::key, RerurPreferences{}).validated());
        return Unexpected(saved.error());
    }
    m_model->setPreferences(validated);
    return {};
}

SatelliteLocations AppDelegate::satelliteLocations() const
{
    return m_services.satelliteLocations ? m_services.satelliteLocations() : SatelliteLocations::standard();
}

// MARK: the preferences window

void AppDelegate::showPreferences(const std::optional<PreferencesSection>& section)
{
    // What a page may need from the I/O pool starts before the window is built, whichever way it was asked for.
    if (m_services.aheadOfPreferences)
        m_services.aheadOfPreferences();
    refreshSystemState();
    if (!m_preferences)
        m_preferences = std::make_unique<PreferencesWindow>(*this);
    if (section) {
        const bool usable =
            section->kind != PreferencesSection::Kind::module || m_registry->isEnabled(section->moduleID);
        m_preferences->selection().setSection(usable ? *section : PreferencesSection::general());
    }
    m_preferences->show();
}

void AppDelegate::present(QWidget& window)
{
    WindowPresenter::present(window, m_services.activation);
}

void AppDelegate::listenForPreferencesRequests()
{
    if (!m_services.requestChannel)
        return;
    m_preferenceRequests = m_services.requestChannel().observe(
        PreferencesRequest::notificationName, this, [self = QPointer(this)](const QJsonObject& payload) {
            if (!self)
                return;
            PreferencesSection section;
            if (const auto pane = PreferencesRequest::pane(payload)) {
                const auto module = self->m_registry->module(*pane);
                if (module && module->hasPreferencesPane())
                    section = PreferencesSection::module(*pane);
            }
            self->showPreferences(section);
        });
}

// MARK: language, login item, Dock, system settings

Expected<void, QString> AppDelegate::applyLanguage(const std::optional<QString>& language)
{
    speakLanguage(language);
    auto stored = storePreferences([&language](RerurPreferences& p) { p.language = language; });
    carryLanguageToSatellites(language);
    QWidget* window = m_preferences ? m_preferences->window() : nullptr;
    m_relauncher->offerRelaunch(m_relauncher->runningSatellites(), window && window->isVisible() ? window : nullptr);
    return stored;
}

void AppDelegate::carryLanguageToSatellites(const std::optional<QString>& language)
{
    (void)SatelliteLanguage::apply(language, m_services.languageDefaults
                                                 ? m_services.languageDefaults
                                                 : SatelliteLanguage::DefaultsLookup([](const QString& domain) {
                                                       return SatelliteLanguage::defaults(domain);
                                                   }));
}

Expected<void, QString> AppDelegate::setLaunchesAtLogin(bool launches)
{
    if (const auto changed = m_loginItem->setEnabled(launches); !changed)
        m_model->setLoginItemError(
            L::string(QStringLiteral("prefs.general.launchAtLoginError")).arg(changed.error().message));
    else
        m_model->setLoginItemError(std::nullopt);
    // What the desktop really has, whatever was asked.
    const bool real = m_loginItem->isEnabled();
    m_model->setLaunchesAtLogin(real);
    return storePreferences([real](RerurPreferences& p) { p.launchesAtLogin = real; });
}

Expected<void, QString> AppDelegate::setKeepsInDock(bool keeps, const QString& moduleID)
{
    auto stored = storePreferences([&](RerurPreferences& p) { p.setKeepsInDock(keeps, moduleID); });
    // The Dock follows only a choice that was stored, so that both agree at the next launch.
    if (!stored)
        return stored;
    if (const auto module = m_registry->module(moduleID)) {
        if (auto* pinnable = module->dockPinnable())
            pinnable->keepInDockChanged(keeps);
    }
    return stored;
}

void AppDelegate::revertSystemSettings()
{
    if (const auto restored = m_systemSettings->restoreAll(); !restored)
        m_model->setSystemSettingsError(L::string(QStringLiteral("prefs.general.revertSystemError"))
                                            .arg(systemSettingErrorDescription(restored.error())));
    else
        m_model->setSystemSettingsError(std::nullopt);
    m_model->setAppliedSystemSettings(m_systemSettings->applied());
}

// MARK: updates

UpdateController& AppDelegate::updates()
{
    if (!m_updates) {
        const QPointer<AppDelegate> self(this);
        UpdateController::Bindings bindings;
        bindings.preferences = [self] {
            return self ? self->m_model->preferences().updatePreferences() : UpdatePreferences{};
        };
        bindings.setInstallAutomatically = [self](bool automatically) {
            if (self)
                (void)self->setInstallsUpdatesAutomatically(automatically);
        };
        bindings.moduleBlockers = [self]() -> QList<UpdateInstallBlocker> {
            if (!self)
                return {};
            const auto energy = self->m_registry->module(kEnergyModuleID);
            auto* hold = energy ? energy->lidClosedHoldReporting() : nullptr;
            if (hold && hold->isHoldingWithLidClosed())
                return {UpdateInstallBlocker::energyHoldingLidClosed()};
            return {};
        };
        UpdateController::Environment env =
            m_services.updates ? m_services.updates(m_updateNotifier.get(), m_windowLayer.scheduler.get())
                               : UpdateController::production(m_updateNotifier.get(), m_windowLayer.scheduler.get());
        m_updates = std::make_unique<UpdateController>(std::move(bindings), std::move(env));
    }
    return *m_updates;
}

void AppDelegate::startUpdates()
{
    // Also before a notification server runs: it is heard once it owns the name.
    m_updateNotifier->attachToNotificationCenter();
    connect(m_updateNotifier.get(), &UpdateNotifier::availableClicked, this, [self = QPointer(this)] {
        if (self)
            self->updates().presentInstallPrompt();
    });
    updates().start();
}

Expected<void, QString> AppDelegate::setInstallsUpdatesAutomatically(bool automatically)
{
    auto stored =
        storePreferences([automatically](RerurPreferences& p) { p.installsUpdatesAutomatically = automatically; });
    updates().applyPreferences();
    return stored;
}

Expected<void, QString> AppDelegate::setNotifiesAboutUpdates(bool notifies)
{
    auto stored = storePreferences([notifies](RerurPreferences& p) { p.notifiesAboutUpdates = notifies; });
    if (notifies && m_updateNotifier->isSystemDeliveryPossible())
        m_updateNotifier->requestAuthorization();
    return stored;
}

// MARK: the full-disk-access bridge

void AppDelegate::installFullDiskAccessBridge()
{
    const QPointer<ModuleRegistry> registry(m_registry.get());
    auto explorer = [registry]() -> TrashAccessReporting* {
        const auto module = registry ? registry->module(SatelliteModuleID::explorer) : nullptr;
        return module ? module->trashAccessReporting() : nullptr;
    };
    Permissions::setFullDiskAccess(Permissions::FullDiskAccess{
        [explorer] {
            auto* e = explorer();
            return e ? e->trashAccessGranted() : std::nullopt;
        },
        [explorer] {
            if (auto* e = explorer())
                e->requestTrashAccessProbe();
        },
        [explorer] {
            auto* e = explorer();
            return e && e->isProcessRunning();
        },
    });
}

}  // namespace qv::agent
