#include "Agent/AppDelegate.h"

#include "Agent/AgentImages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

#include "Agent/AppModel.h"
#include "Agent/LoginItem.h"
#include "Agent/OnboardingWindow.h"
#include "Agent/Permissions.h"
#include "Agent/PreferencesWindow.h"
#include "Agent/UpdateController.h"
#include "Agent/UpdateNotifier.h"
#include "Platform/TerminationSignals.h"
#include "PlatformGSettings/GSettingsDomainDefaults.h"
#include "PlatformGSettings/SystemDockPreferences.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Keys/HotkeyServicing.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Satellites/SatelliteDockPinnable.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QuorvelleCore/System/SystemDockPinner.h"
#include "QuorvelleCoreUI/X11HotkeyService.h"
#include "QuorvelleUI/AgentEditMenu.h"
#include "QuorvelleUI/ModuleServices.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowObserving.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::agent {

namespace {

/// Where the process's termination signals go: the delegate that launched last.
QPointer<AppDelegate> g_terminationTarget;

QString systemSettingErrorText(SystemSettingError error)
{
    return error == SystemSettingError::notPermitted ? QStringLiteral("notPermitted")
                                                     : QStringLiteral("originalUnavailable");
}

}  // namespace

std::unique_ptr<QObject> AppDelegate::Services::observeScreenLock(std::function<void()> onLock)
{
    auto observer = std::make_unique<ui::ScreenLockObserver>();
    QObject::connect(observer.get(), &ui::ScreenLockObserver::locked, observer.get(), std::move(onLock));
    return observer;
}

AppDelegate::Services AppDelegate::Services::production(std::function<WindowLayer()> windowLayer,
                                                        QList<BuiltInModule> modules)
{
    Services s;
    s.hotkeys = [] { return std::make_unique<X11HotkeyService>(); };
    s.loginItem = [] {
        return std::make_unique<LoginItem>(LoginItem::defaultAutostartFolder(), SuiteBus::installedAgentPath());
    };
    s.dockPinner = [] {
        return std::make_shared<SystemDockPinner>(std::make_shared<platform::SystemDockPreferences>());
    };
    s.settings = [] { return RerurSettings::settingsStore(); };
    s.windowLayer = std::move(windowLayer);
    s.systemSettings = [](SettingsStore& settings) -> std::unique_ptr<SystemSettingControlling> {
        return std::make_unique<DirectSystemSettingController>(std::make_shared<platform::GSettingsDomainDefaults>(),
                                                               settings);
    };
    s.screenLock = observeScreenLock;
    s.installEditMenu = [] { ui::AgentEditMenu::install(QCoreApplication::instance()); };
    s.rotateSessionKey = [] { (void)SessionKeychain::rotate(); };
    s.builtInModules = std::move(modules);
    s.identity = [] { return std::make_unique<ApplicationIdentity>(PreferencesRequest::rerurBundleID); };
    s.requestChannel = [] { return SignedChannel::rerur(); };
    s.relauncher = SatelliteRelauncher::production;
    s.languageDefaults = [](const QString& domain) { return SatelliteLanguage::defaults(domain); };
    s.steadyNow = systemSteadyNow();
    s.wallNow = systemWallNow();
    return s;
}

AppDelegate::AppDelegate(Services services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    // Before any window of the agent or its modules draws a module's symbol.
    AgentImages::load();
    m_hotkeys = m_services.hotkeys();
    // Fresh for 30 s, stale without limit, at most 512 images and 96 MiB.
    m_cache = std::make_unique<windowkit::ThumbnailCache>(30.0, std::numeric_limits<double>::infinity(), 512,
                                                          windowkit::ThumbnailCache::defaultMaxBytes);
    m_groupProviders = std::make_unique<windowkit::GroupProviderRegistry>();
    m_loginItem = m_services.loginItem();
    m_updateNotifier = std::make_unique<UpdateNotifier>(
        m_services.runsFromInstalledLocation ? m_services.runsFromInstalledLocation
                                             : std::function<bool()>(&UpdateController::runsFromInstalledAgentPath));
    m_builtInModules = BuiltInModules::inRegistrationOrder(m_services.builtInModules);
    m_dockPinner = m_services.dockPinner();
    m_settings = m_services.settings();
    m_windowLayer = m_services.windowLayer();
    m_windowEvents = std::make_unique<windowkit::WindowEventHub>(*m_windowLayer.observer);
    m_windowRegistry = std::make_unique<windowkit::WindowRegistry>();
    m_registryFeeder = std::make_unique<windowkit::WindowRegistryFeeder>(
        *m_windowRegistry, *m_windowLayer.windows, *m_windowEvents, *m_windowLayer.thumbnails, *m_windowLayer.scheduler,
        m_windowLayer.hiddenProcesses, m_windowLayer.activations, m_services.shareableRefreshDelay,
        m_services.frameRefreshDelay);
    m_registry = std::make_unique<ModuleRegistry>(*m_settings);
    m_coordinator = std::make_unique<ModuleCoordinator>(*m_registry, *m_hotkeys);
    m_systemSettings = m_services.systemSettings(*m_settings);
    m_model = std::make_unique<AppModel>(m_settings->load(RerurPreferences::key, RerurPreferences{}).validated());
    m_onboardingStatus = OnboardingStorage::load(*m_settings);
    m_relauncher = std::make_unique<SatelliteRelauncher>(m_services.relauncher ? m_services.relauncher()
                                                                               : SatelliteRelauncher::Environment{});
}

AppDelegate::~AppDelegate()
{
    if (Permissions::service() == m_windowLayer.windows.get())
        Permissions::setService(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_services.rotateSessionKey)
        m_services.rotateSessionKey();
    Permissions::setService(m_windowLayer.windows.get());
    L::setPreferredLanguage(m_model->preferences().language);
    L::applyLocale();
    if (m_services.installEditMenu)
        m_services.installEditMenu();

    connect(m_registry.get(), &ModuleRegistry::errorOccurred, this,
            [this](const QString&, const SuiteError&) { refreshStatusItem(); });
    connect(m_coordinator.get(), &ModuleCoordinator::hotkeyErrorOccurred, this,
            [this](const QString& moduleID, const HotkeyError& error) { showHotkeyError(error, moduleID); });
    registerBuiltInModules();
    installFullDiskAccessBridge();

    if (m_services.screenLock) {
        m_screenLock = m_services.screenLock([self = QPointer(this)] {
            // Later on the main loop, as the capture threads may be storing right now.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        self->m_cache->clearAll();
                },
                Qt::QueuedConnection);
        });
    }
    // X11 reuses window numbers: a gone window's image must not be shown for the next window given its number.
    m_cacheInvalidation = m_windowEvents->subscribe([cache = m_cache.get()](const windowkit::WindowEvent& event) {
        std::visit(overloaded{
                       [cache](const windowkit::WindowEvent::Destroyed& e) { cache->invalidate(e.handle); },
                       [cache](const windowkit::WindowEvent::AppTerminated& e) { cache->invalidate(e.pid); },
                       [](const auto&) {},
                   },
                   static_cast<const windowkit::windowevent::Variant&>(event));
    });

    m_sharedDomainScheduler = m_services.sharedDomainScheduler ? m_services.sharedDomainScheduler
                                                               : std::make_shared<windowkit::TimerDelayScheduler>();
    m_sharedDomain = std::make_unique<SharedDomainFollower>(SharedDomainFollower::Environment{
        .storedEnabled =
            [settings = m_settings.get()] {
                return settings->load(RerurPreferences::key, RerurPreferences{}).enabledModuleIDs;
            },
        .modules =
            [registry = m_registry.get()] {
                QList<SharedDomainFollower::ModuleState> modules;
                for (const auto& module : registry->all())
                    modules.append({module->id(), module->isRunning()});
                return modules;
            },
        .switchModule = [this](bool enabled, const QString& moduleID) { setModuleEnabled(enabled, moduleID); },
        .reload = [this] { reloadPreferences(); },
        .scheduler = m_sharedDomainScheduler.get(),
    });
    m_preferencesObserver = m_settings->observe(RerurPreferences::key, [self = QPointer(this)] {
        if (!self)
            return;
        self->reloadPreferences();
        self->m_sharedDomain->storedHere();
    });
    // Another program of the suite (a document application's preferences, qvctl) may store the record too: the
    // modules it switched are switched as the user switches them here, then the record is read back. The agent's own
    // writes come back here as well and end there.
    m_sharedDomainObserver = m_settings->observeSharedDomain([self = QPointer(this)] {
        if (self)
            self->m_sharedDomain->domainChanged();
    });
    listenForPreferencesRequests();
    // Only now can this process answer what its name promises: the key is new and requests are heard.
    if (!claimIdentity())
        return;
    startUpdates();
    refreshSystemState();
    refreshStatusItem();
    // The dock request of the tray icon leaves now, so that the tray host embeds it while the modules start
    // rather than after.
    QGuiApplication::sync();

    g_terminationTarget = this;
    platform::TerminationSignals::routeToTerminate([] {
        if (g_terminationTarget)
            g_terminationTarget->terminate();
    });

    if (m_services.beforeModulesStart)
        m_services.beforeModulesStart();
    if (isFirstRun())
        showOnboarding(allOnboardingItems(), false);
    else
        startModules();
    qCInfo(lcShell).noquote() << QStringLiteral("agente iniciado");
}

bool AppDelegate::isFirstRun() const
{
    // Presence alone ends the first run, whether or not the bytes decode.
    return !m_settings->store().data(RerurPreferences::key).has_value();
}

void AppDelegate::reloadPreferences()
{
    const RerurPreferences stored = m_settings->load(RerurPreferences::key, RerurPreferences{}).validated();
    const RerurPreferences previous = m_model->preferences();
    if (stored == previous)
        return;
    m_model->setPreferences(stored);
    // A language the agent chose itself is spoken already (it is stored after it is applied); only another
    // writer's choice is taken up here.
    if (stored.language != previous.language && stored.language != L::preferredLanguage()) {
        speakLanguage(stored.language);
        // The document applications read their own domain's list at their next start, after the record's language.
        carryLanguageToSatellites(stored.language);
    }
    if (m_updates && stored.updatePreferences() != previous.updatePreferences())
        m_updates->applyPreferences();
    refreshStatusItem();
}

void AppDelegate::speakLanguage(const std::optional<QString>& language)
{
    L::setPreferredLanguage(language);
    L::applyLocale();
    if (m_services.installEditMenu)
        m_services.installEditMenu();
    m_model->incrementLanguageVersion();
}

void AppDelegate::registerBuiltInModules()
{
    const ModuleServices services{*m_settings,
                                  *m_windowLayer.windows,
                                  *m_windowEvents,
                                  *m_windowRegistry,
                                  *m_windowLayer.thumbnails,
                                  *m_cache,
                                  *m_systemSettings,
                                  *m_groupProviders,
                                  m_windowLayer.processIcons,
                                  m_windowLayer.usableScreens};
    for (const BuiltInModule& factory : m_builtInModules) {
        std::shared_ptr<Module> module = factory.make(services);
        if (!module)
            continue;
        const QString id = module->id();
        const QPointer<ModuleCoordinator> coordinator = m_coordinator.get();
        const QPointer<ModuleRegistry> registry = m_registry.get();
        connect(module.get(), &Module::hotkeysChanged, m_coordinator.get(), [coordinator, id] {
            if (coordinator)
                coordinator->refreshHotkeys(id);
        });
        connect(module.get(), &Module::errorOccurred, m_registry.get(), [registry, id](const SuiteError& error) {
            if (registry)
                Q_EMIT registry->errorOccurred(id, error);
        });
        if (auto* pinnable = module->dockPinnable())
            pinnable->setDockPinner(m_dockPinner);
        connect(module.get(), &Module::disableRequested, m_coordinator.get(), [coordinator, id] {
            if (coordinator)
                coordinator->setEnabled(false, id);
        });
        m_registry->registerModule(std::move(module));
    }
}

QString AppDelegate::displayName(const QString& moduleID) const
{
    // Read so that a view showing the name follows the language.
    (void)m_model->languageVersion();
    const auto module = m_registry->module(moduleID);
    return module ? L::string(module->displayNameKey()) : moduleID;
}

void AppDelegate::showHotkeyError(const HotkeyError& error, const QString& moduleID)
{
    const QString key = std::holds_alternative<hotkeyerror::RegistrationFailed>(error)
                            ? QStringLiteral("prefs.general.hotkeyRegistrationFailed")
                            : QStringLiteral("prefs.general.hotkeyConflict");
    m_model->setHotkeyError(L::string(key).arg(displayName(moduleID)));
}

void AppDelegate::setModuleEnabled(bool enabled, const QString& moduleID)
{
    m_model->setHotkeyError(std::nullopt);
    m_coordinator->setEnabled(enabled, moduleID);
    if (!enabled)
        return;
    const auto module = m_registry->module(moduleID);
    if (!module || !module->isRunning())
        return;
    m_model->setAppliedSystemSettings(m_systemSettings->applied());
    showOnboardingForNewlyEnabled(moduleID);
}

void AppDelegate::terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    stopForTermination();
    Q_EMIT terminated();
}

void AppDelegate::startModules()
{
    m_coordinator->startEnabled();
    m_sharedDomain->followModules();
}

void AppDelegate::stopForTermination()
{
    // A module stopped here stays in the stored set: no later look may start it again.
    if (m_sharedDomain)
        m_sharedDomain->stop();
    m_coordinator->stopAll();
    m_registryFeeder->stop();
    if (const auto restored = m_systemSettings->restoreAll(); !restored) {
        qCCritical(lcShell).noquote() << QStringLiteral("falha ao restaurar os ajustes de sistema no encerramento: %1")
                                             .arg(systemSettingErrorText(restored.error()));
    }
    m_windowLayer.observer->stop();
}

// MARK: the system's state

void AppDelegate::refreshSystemState()
{
    const bool trusted = Permissions::isAccessibilityTrusted();
    m_model->setAccessibilityGranted(trusted);
    if (trusted)
        m_registryFeeder->start();
    m_model->setScreenRecordingGranted(m_windowLayer.thumbnails->isAuthorized());
    m_model->setLaunchesAtLogin(m_loginItem->isEnabled());
    m_model->setAppliedSystemSettings(m_systemSettings->applied());
}

bool AppDelegate::claimIdentity()
{
    if (!m_services.identity)
        return true;
    m_identity = m_services.identity();
    m_identity->refuseOpen(QStringLiteral("o agente não abre documentos"));
    connect(m_identity.get(), &ApplicationIdentity::activateRequested, this, [this] { showPreferences(std::nullopt); });
    connect(m_identity.get(), &ApplicationIdentity::quitRequested, this, &AppDelegate::terminate);
    const auto claimed = m_identity->claim();
    if (claimed)
        return true;
    if (claimed.error() == ApplicationIdentity::ClaimError::alreadyRunning) {
        qCInfo(lcShell).noquote() << QStringLiteral("outro agente já está em execução; ele é trazido à frente");
        // Ending only once the other agent answered: it refuses a caller already gone from the bus.
        SuiteBus::activateAndAwait(m_identity->bundleIdentifier(), std::chrono::seconds(10), this,
                                   [self = QPointer(this)](bool) {
                                       if (self)
                                           Q_EMIT self->lostToRunningInstance();
                                   });
        return false;
    }
    // Without the name the agent still works; other processes cannot reach it.
    qCCritical(lcShell).noquote()
        << QStringLiteral("o agente não obteve o nome %1 no barramento").arg(m_identity->bundleIdentifier());
    return true;
}

}  // namespace qv::agent

#include "moc_AppDelegate.cpp"
