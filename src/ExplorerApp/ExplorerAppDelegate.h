#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QMenu;

#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/PickFolderRequest.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/CoalescedLoad.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"

namespace qv {
class KeyValueStore;
class PreferenceWriter;
class PreferencesProviding;
}  // namespace qv

namespace qv::explorer {
class RecentsStore;
}

namespace qv::explorerapp {

class ExplorerMainMenu;

/// The explorer as a process: it loads the suite's records, opens its first windows in a fixed order (a folder
/// picker, the folders asked for, a restored session, else one window at the start folder unless the launch only
/// handed files to their applications), keeps the list of open windows, opens folders as the open target says, and
/// quits at once when asked. Main thread only.
class ExplorerAppDelegate final : public QObject, public ExplorerWindowFactory {
    Q_OBJECT
public:
    static inline const QString bundleIdentifier = QStringLiteral("app.quorvelle.explorer");
    /// How long the quit waits for preference writes still under way.
    static constexpr std::chrono::seconds quitWriteBound{3};

    /// What the delegate is made over; the defaults are the production ones.
    struct Environment {
        /// The shared suite domain.
        std::shared_ptr<PreferencesProviding> preferences;
        /// The explorer's own defaults (window session, window frames, split view).
        std::shared_ptr<KeyValueStore> standardDefaults;
        /// Where the unsaved-work entry goes (the shared suite domain); none reports nothing.
        std::shared_ptr<KeyValueStore> unsavedWorkStore;
        WallNow now = systemWallNow();
        /// What every window is made over (file system, dialogs, default applications, clipboard).
        ExplorerWindowController::Services window;
        /// Ends the process after the quit was decided.
        std::function<void()> exit;
        /// Where the agent's folder-pick requests arrive, signed; none hears none.
        std::optional<SignedChannel> pickChannel;
        /// Where the agent is and how it is asked for the explorer's preferences pane; none is the installed agent.
        /// Used when `window.openPreferences` is not given.
        std::optional<PreferencesRequest::Environment> preferencesRequest;
        /// Runs once the first windows are shown (work the first frame does not need); none runs nothing.
        std::function<void()> afterLaunch;
    };
    /// `documents`: the paths of the command line; the first folder among them is read while the window is built.
    static Environment defaultEnvironment(const QStringList& documents = {});

    explicit ExplorerAppDelegate(Environment environment, QObject* parent = nullptr);
    ~ExplorerAppDelegate() override;

    const RerurPreferences& rerur() const { return m_rerur; }
    const explorer::ExplorerSettings& settings() const { return m_settings; }
    bool isReady() const { return m_isReady; }
    /// Every open window, browse and picker alike, in opening order.
    QList<ExplorerWindowController*> windowControllers() const;

    /// The launch: records, then the first windows. Returns at once; `launchFinished` follows.
    void applicationDidFinishLaunching(const QStringList& arguments);
    /// Items handed to the program: folders open as windows (queued until ready), anything else goes to its
    /// default application. A path that names nothing, or an item that cannot be read or opened, is told in an
    /// alert naming its path and why, over the front window (once the first windows stand). A launch that handed a
    /// file on and was asked for no folder opens no window.
    void open(const QStringList& paths);
    /// A second launch or `Activate()`: a window when none is visible.
    void handleReopen();
    /// Saves the session and the front frame, then ends at once, running operations or not.
    void terminate();
    bool shouldTerminateAfterLastWindowClosed() const;

    ExplorerWindowController* openWindow(const QString& folder, TabbedWindow* tabbedWith, bool activating,
                                         std::optional<QRect> frame) override;
    ExplorerWindowController* openFolderPicker(explorer::PickFolderRequest::Target target);
    /// The browse window commands from the application act on: the key one, else the first.
    ExplorerWindowController* frontController() const;
    /// Brings the first window forward, or opens one at the start folder (home when none is set).
    void showWindow();
    /// Shows a folder as the settings' open target says.
    void present(const QString& folder);
    /// Shows an item in the file viewer: there is no other viewer to ask, so a window opens at its folder with the
    /// item selected.
    ExplorerWindowController* revealInNewWindow(const QString& path);
    SatelliteWindowSession currentSession() const;
    /// One rebuilt window: `selected` becomes its group's selected tab, and every tab takes `frame`.
    static void settle(const QList<TabbedWindow*>& windows, std::optional<QRect> frame, TabbedWindow* selected);
    /// The arguments less the launch option of a pick request and its value, so that the value is never read as a
    /// folder to open.
    static QStringList withoutOwnOptions(const QStringList& arguments);
    /// Whether any window's operations are queued or running.
    static bool isBusy();

    // Main menu (+Menus)
    /// The menu every group window shows; built at the first preference load.
    ExplorerMainMenu* mainMenu() const { return m_mainMenu; }
    /// Rebuilds the main menu when the explorer's shortcut policy or the suite language differs from its last build
    /// (and builds it the first time); each preference load calls it.
    void updateMainMenu();
    /// The commands the application answers when no explorer window takes them: new window, close window and tab.
    const ActionTable<explorer::CommandID>& actionTable() const { return m_ownActions; }
    /// The controller of the key window, browse or picker; none without one.
    ExplorerWindowController* keyController() const;
    /// Asks the agent for the explorer's preferences pane; alerts go on the key window.
    void openRerurPreferences();

Q_SIGNALS:
    void preferencesLoaded();
    void launchFinished();
    void windowOpened(qv::explorerapp::ExplorerWindowController* controller);
    /// A file or package went to its default application.
    void fileHandedOn(const QString& path);
    void terminating();
    /// A pick request passed the channel's checks and named a target.
    void pickFolderRequested(qv::explorer::PickFolderRequest::Target target);
    /// The main menu's keys or titles changed (the first load, a new shortcut policy, a new language): the menus
    /// are built again.
    void menusNeedRebuild();

private:
    QCoro::Task<> launch(std::optional<SatelliteWindowSession> session);
    QCoro::Task<> loadPreferences();
    void restoreWindows(const SatelliteWindowSession& session);
    ExplorerWindowController* makeController(const QString& folder, bool wantsTab, ExplorerWindowMode mode);
    void storeSettings(const explorer::ExplorerSettings& settings);
    void finishTerminating(QList<QFuture<void>> writes);
    QString startFolder() const;
    // Folder picker (+Picker)
    void listenForPickFolderRequests();
    void takeLaunchPick(const QStringList& arguments);
    void pickRequestArrived(explorer::PickFolderRequest::Target target);

    // +Menus
    void setUpMainMenu();
    void attachMainMenu(ExplorerWindowController* controller);
    std::function<void(const QString& pane, QPointer<QWidget> window)> makePreferencesOpener();
    static QMenu* dynamicSubmenu(ExplorerWindowController* controller, explorer::CommandID head);

    Environment m_environment;
    std::unique_ptr<PreferenceWriter> m_writer;
    std::unique_ptr<explorer::RecentsStore> m_recents;
    RerurPreferences m_rerur;
    explorer::ExplorerSettings m_settings;
    QList<QPointer<ExplorerWindowController>> m_windows;
    // Closed windows whose deletion still waits for the event loop: they work over the records below, so they go
    // with the application at the latest.
    QList<QPointer<ExplorerWindowController>> m_closedWindows;
    QStringList m_pendingFolders;
    // Why items asked for before readiness did not open: told once the first windows stand.
    QStringList m_pendingFailures;
    void tellOpenFailure(const QString& message);
    bool m_isReady = false;
    bool m_terminating = false;
    bool m_launching = true;
    // A file went to its application before the first windows opened.
    bool m_handedOnAtLaunch = false;
    // Folder picker: the request that came before readiness (a later one replaces it), and the listener.
    std::optional<explorer::PickFolderRequest::Target> m_pendingPick;
    Subscription m_pickRequests;
    // Suite preferences (+Preferences)
    void observePreferences();
    void applyDockPresence(bool isReload);
    bool m_hasLoadedPreferences = false;
    Subscription m_observation;
    // One load at a time: a change seen during a load is read by one more load after it.
    CoalescedLoad m_reloads{this, [this] { return loadPreferences(); }};
    // Main menu
    ExplorerMainMenu* m_mainMenu = nullptr;
    ActionTable<explorer::CommandID> m_ownActions;
    // The policy and language of the last menu build.
    std::optional<std::pair<ShortcutPolicy, std::optional<QString>>> m_menuBuiltFor;
};

}  // namespace qv::explorerapp
