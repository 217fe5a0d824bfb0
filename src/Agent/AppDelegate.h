#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "Agent/BuiltInModules.h"
#include "Agent/OnboardingModel.h"
#include "Agent/PreferencesSection.h"
#include "Agent/SatelliteRelauncher.h"
#include "Agent/SharedDomainFollower.h"
#include "Agent/UpdateController.h"
#include "Agent/WindowPresenter.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Keys/HotkeyError.h"
#include "QuorvelleCore/Keys/ShortcutStyle.h"
#include "QuorvelleCore/Modules/OnboardingItem.h"
#include "QuorvelleCore/Modules/OnboardingItemStatus.h"
#include "QuorvelleCore/Modules/OnboardingState.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleUI/ModuleServices.h"
#include "WindowKit/WindowRegistryFeeder.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace qv {
class ApplicationIdentity;
class DockPinning;
class HotkeyServicing;
class ModuleCoordinator;
class ModuleRegistry;
struct RerurPreferences;
class SettingsStore;
class SystemSettingControlling;
}  // namespace qv

namespace qv::windowkit {
class DelayScheduler;
class GroupProviderRegistry;
class ThumbnailCache;
class ThumbnailImageProviding;
class WindowEventHub;
class WindowObserving;
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::agent {

class AppModel;
class LoginItem;
class OnboardingWindow;
class PreferencesWindow;
class UpdateNotifier;
struct ModuleServices;

/// The agent's application delegate: builds every long-lived service in a fixed order, registers the
/// built-in modules, starts the enabled ones at launch, turns hot-key failures into the preferences' error
/// text, and stops everything in order at termination. One per process; main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    /// The window layer the delegate builds its hub, registry and feeder over.
    struct WindowLayer {
        std::shared_ptr<windowkit::WindowService> windows;
        std::shared_ptr<windowkit::WindowObserving> observer;
        std::shared_ptr<windowkit::ThumbnailImageProviding> thumbnails;
        windowkit::WindowRegistryFeeder::HiddenProcesses hiddenProcesses;
        windowkit::WindowRegistryFeeder::ActivationSource activations;
        std::shared_ptr<windowkit::DelayScheduler> scheduler;
        /// Whatever else the layer's sources need alive.
        std::shared_ptr<void> keepAlive;
        /// Applications' icons and the screens' usable areas, for the modules; empty where the layer has none.
        ProcessIcons processIcons;
        UsableScreens usableScreens;
    };

    /// Observes the screen locking (or the screen saver starting) and calls the handler on the main thread
    /// each time; the observation ends when the returned object is destroyed. None: the lock is not observed.
    using ScreenLockObserverFactory = std::function<std::unique_ptr<QObject>(std::function<void()> onLock)>;

    /// Every platform service the delegate uses, as factories. `production()` fills in the real ones;
    /// tests replace them with the in-memory doubles.
    struct Services {
        std::function<std::unique_ptr<HotkeyServicing>()> hotkeys;
        std::function<std::unique_ptr<LoginItem>()> loginItem;
        std::function<std::shared_ptr<DockPinning>()> dockPinner;
        std::function<std::unique_ptr<SettingsStore>()> settings;
        std::function<WindowLayer()> windowLayer;
        std::function<std::unique_ptr<SystemSettingControlling>(SettingsStore&)> systemSettings;
        ScreenLockObserverFactory screenLock;
        /// Gives the agent's text fields their editing shortcuts; none: they have only their own.
        std::function<void()> installEditMenu;
        /// A new per-session signing key for the suite's signed channels; its result is not used.
        std::function<void()> rotateSessionKey;
        /// Runs once on the main thread after the agent is ready and before any module starts; none: nothing.
        std::function<void()> beforeModulesStart;
        /// Runs on the main thread whenever the status menu opens, whose choices may open the preferences window
        /// next, and whenever the window is asked for; hands its work to the I/O pool. None: nothing.
        std::function<void()> aheadOfPreferences;
        QList<BuiltInModule> builtInModules;
        /// The agent on the session bus, claimed once pane requests are heard; none: not on the bus.
        std::function<std::unique_ptr<ApplicationIdentity>()> identity;
        /// Where signed show-preferences requests arrive; none: they are not heard.
        std::function<SignedChannel()> requestChannel;
        /// How a presented window's activation is judged: the check (none: the window manager's answer) and
        /// how long the window manager may take.
        WindowPresenter::ActivationWatch activation;
        /// The relauncher's processes, locations, timers and questions.
        std::function<SatelliteRelauncher::Environment()> relauncher;
        /// Where the document applications lie, for their icons; none: the standard locations.
        std::function<SatelliteLocations()> satelliteLocations;
        /// The defaults of each domain the interface language is written into; none: the standard ones.
        SatelliteLanguage::DefaultsLookup languageDefaults;
        /// The update controller's engine, domain, clocks and questions over the delegate's notifier and
        /// scheduler; none: `UpdateController::production`.
        std::function<UpdateController::Environment(UpdateNoticePosting*, windowkit::DelayScheduler*)> updates;
        /// Whether the agent runs from its installed location, for notices; none: the installed agent's path.
        std::function<bool()> runsFromInstalledLocation;
        SteadyNow steadyNow;
        WallNow wallNow;
        std::chrono::milliseconds shareableRefreshDelay = windowkit::WindowRegistryFeeder::defaultShareableRefreshDelay;
        std::chrono::milliseconds frameRefreshDelay = windowkit::WindowRegistryFeeder::defaultFrameRefreshDelay;
        /// Paces the looks at what other programs store in the shared domain; none: the main loop's timers.
        std::shared_ptr<windowkit::DelayScheduler> sharedDomainScheduler;

        /// The production services over `windowLayer` (the X11 one, made by the entry point) and the given
        /// modules.
        static Services production(std::function<WindowLayer()> windowLayer, QList<BuiltInModule> modules);
        /// The production screen-lock observation: the X screen saver and the desktop's lock notices.
        static std::unique_ptr<QObject> observeScreenLock(std::function<void()> onLock);
    };

    /// Whether the agent would show in a Dock. No Linux desktop has the choice, so it is only recorded.
    enum class ActivationPolicy { regular, accessory };

    explicit AppDelegate(Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// The start-up sequence, once the event loop runs.
    void applicationDidFinishLaunching();
    /// The stop sequence, once; then `terminated`. Later calls do nothing.
    void terminate();

    AppModel& model() const { return *m_model; }
    ModuleRegistry& registry() const { return *m_registry; }
    ModuleCoordinator& coordinator() const { return *m_coordinator; }
    windowkit::ThumbnailCache& cache() const { return *m_cache; }
    const OnboardingStatuses& onboardingStatus() const { return m_onboardingStatus; }
    ActivationPolicy activationPolicy() const { return m_activationPolicy; }
    void setActivationPolicy(ActivationPolicy policy) { m_activationPolicy = policy; }

    /// The module's localized name; the id itself when no module has it.
    QString displayName(const QString& moduleID) const;
    /// The user's switch of one module.
    void setModuleEnabled(bool enabled, const QString& moduleID);

    // The actions the menus and panes call. Each one that changes the suite preferences stores them afresh
    // and returns the store's refusal; the model then keeps the stored record.

    /// The write path of every change to the suite preferences: loads the stored record afresh, applies
    /// `change`, stores it validated and puts it into the model, so that another process's changes since are
    /// kept. A refused write leaves the model at the stored record and returns the store's reason.
    [[nodiscard]] Expected<void, QString> storePreferences(const std::function<void(RerurPreferences&)>& change);

    /// Shows the one preferences window; no section keeps the current one, and a switched-off module's
    /// section shows General.
    void showPreferences(const std::optional<PreferencesSection>& section);
    /// None before the first show.
    PreferencesWindow* preferencesWindow() const { return m_preferences.get(); }
    /// Brings an agent window to the front (twice: now and on the next main-loop turn).
    void present(QWidget& window);
    /// None follows the system's languages. Offers to relaunch the running document applications.
    [[nodiscard]] Expected<void, QString> applyLanguage(const std::optional<QString>& language);
    /// The model and the stored record get the login item's real state, whatever was asked.
    [[nodiscard]] Expected<void, QString> setLaunchesAtLogin(bool launches);
    [[nodiscard]] Expected<void, QString> setKeepsInDock(bool keeps, const QString& moduleID);
    void revertSystemSettings();
    [[nodiscard]] Expected<void, QString> setInstallsUpdatesAutomatically(bool automatically);
    [[nodiscard]] Expected<void, QString> setNotifiesAboutUpdates(bool notifies);
    /// Built at the first call and kept.
    UpdateController& updates();
    UpdateNotifier& updateNotifier() const { return *m_updateNotifier; }
    SatelliteRelauncher& satelliteRelauncher() const { return *m_relauncher; }
    /// Where the document applications lie.
    SatelliteLocations satelliteLocations() const;
    /// Reads the desktop's answers: accessibility trust, screen recording, login item, applied settings.
    void refreshSystemState();

    // The status item and its menu.

    /// Applies the activation policy and shows the status item unless the presence is Dock only.
    void refreshStatusItem();
    /// None while the presence is Dock only (and before the first refresh).
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    /// Fills `menu` from the current state, as at each opening of the status menu.
    void buildMenu(QMenu& menu);
    /// Writes the style's primary modifier: the shared one, or every document application's in per-application
    /// scope, keeping each twin rule.
    [[nodiscard]] Expected<void, QString> setShortcutStyle(ShortcutStyle style);

    // Onboarding.

    /// The agent's own items, then every module's in registration order.
    QList<OnboardingItem> allOnboardingItems() const;
    /// The state for `items` over the enabled modules (and the agent's own) and the reconciled answers.
    OnboardingState onboardingState(const QList<OnboardingItem>& items, OnboardingState::Mode mode) const;
    /// Shows onboarding for `items`; with nothing to ask, a first run still completes.
    void showOnboarding(const QList<OnboardingItem>& items, bool isReopened);
    /// Stores the answers and the suite preferences, starts the enabled modules and refreshes the status item.
    void onboardingFinished(const OnboardingStatuses& answers);
    /// None while no onboarding is shown.
    OnboardingWindow* onboardingWindow() const { return m_onboarding.get(); }

Q_SIGNALS:
    /// The stop sequence has run; the process may end.
    void terminated();
    /// Another agent took the bus name first and was asked to come forward, and answered or gave up; this one
    /// must end at once, without the stop sequence, which would undo the other agent's system settings.
    void lostToRunningInstance();

private:
    /// The icon's tooltip and its menu's accessible name, in the language of the moment.
    void retitleStatusItem();
    void registerBuiltInModules();
    void showHotkeyError(const HotkeyError& error, const QString& moduleID);
    /// Takes up the stored record, here or from another program: the model, the language, the update flags.
    void reloadPreferences();
    /// Makes `language` the one every window speaks (none: the system's).
    void speakLanguage(const std::optional<QString>& language);
    /// Writes the language into each document application's domain, which it reads at its next start.
    void carryLanguageToSatellites(const std::optional<QString>& language);
    bool isFirstRun() const;
    /// Starts the enabled modules; from then on, modules other programs switch are switched here too.
    void startModules();
    void stopForTermination();
    /// False when another agent owns the name.
    bool claimIdentity();

    void installFullDiskAccessBridge();
    void listenForPreferencesRequests();
    void startUpdates();
    void refreshActivationPolicy();
    QAction* shortcutStyleItem(QMenu& menu);
    OnboardingStatuses reconciledFullDiskAccess(const OnboardingStatuses& statuses) const;
    /// What the onboarding model acts through: the login item, the system settings, texts and the poll's timer.
    OnboardingModel::Environment onboardingEnvironment();
    void showOnboardingForNewlyEnabled(const QString& moduleID);

    Services m_services;
    // Declared so that every user goes before what it uses; the constructor builds them in its own order.
    std::unique_ptr<HotkeyServicing> m_hotkeys;
    std::unique_ptr<windowkit::ThumbnailCache> m_cache;
    std::unique_ptr<windowkit::GroupProviderRegistry> m_groupProviders;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<UpdateNotifier> m_updateNotifier;
    std::unique_ptr<UpdateController> m_updates;
    QList<BuiltInModule> m_builtInModules;
    std::shared_ptr<DockPinning> m_dockPinner;
    std::unique_ptr<SettingsStore> m_settings;
    WindowLayer m_windowLayer;
    std::unique_ptr<windowkit::WindowEventHub> m_windowEvents;
    std::unique_ptr<windowkit::WindowRegistry> m_windowRegistry;
    std::unique_ptr<windowkit::WindowRegistryFeeder> m_registryFeeder;
    std::unique_ptr<SystemSettingControlling> m_systemSettings;
    std::unique_ptr<ModuleRegistry> m_registry;
    std::unique_ptr<ModuleCoordinator> m_coordinator;
    std::unique_ptr<AppModel> m_model;
    OnboardingStatuses m_onboardingStatus;
    std::unique_ptr<QObject> m_screenLock;
    std::unique_ptr<SatelliteRelauncher> m_relauncher;
    std::unique_ptr<PreferencesWindow> m_preferences;
    std::unique_ptr<OnboardingWindow> m_onboarding;
    // The icon goes before its menu, which it points to.
    std::unique_ptr<QMenu> m_statusMenu;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    bool m_toldNoTrayHost = false;
    std::unique_ptr<ApplicationIdentity> m_identity;
    qv::Subscription m_preferenceRequests;
    std::shared_ptr<windowkit::DelayScheduler> m_sharedDomainScheduler;
    std::unique_ptr<SharedDomainFollower> m_sharedDomain;
    qv::Subscription m_preferencesObserver;
    qv::Subscription m_sharedDomainObserver;
    qv::Subscription m_cacheInvalidation;
    ActivationPolicy m_activationPolicy = ActivationPolicy::regular;
    bool m_terminated = false;
};

}  // namespace qv::agent
