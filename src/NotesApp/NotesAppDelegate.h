#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "NotesApp/NotesActionTable.h"
#include "NotesCore/FindOptions.h"
#include "NotesCore/NotesSettings.h"
#include "QuorvelleCore/Documents/RecentFiles.h"
#include "QuorvelleCore/Foundation/CoalescedLoad.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/ResponderChain.h"
#include "QuorvelleCoreUI/SuitePreferencesOpener.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace qv {
class KeyValueStore;
class PreferencesProviding;
class PreferenceWriter;
}  // namespace qv

namespace qv::notes {
class DraftStorage;
class DraftStore;
}  // namespace qv::notes

namespace qv {
class TabbedWindow;
}

namespace qv::notesapp {

class NoteQuestions;
class NoteWindowController;
class TabController;

/// The one object that ties the editor together for the life of the process: it holds the preference records
/// and follows their changes, creates the draft store and the tab controller once launching has finished,
/// opens what the system asks for, builds the menus and runs the orderly quit, which can be refused. Main
/// thread only.
class NotesAppDelegate final : public QObject {
    Q_OBJECT

public:
    /// What the delegate is made over; the defaults are the production ones.
    struct Environment {
        /// The shared suite domain.
        std::shared_ptr<PreferencesProviding> preferences;
        /// The editor's own defaults (window session).
        std::shared_ptr<KeyValueStore> standardDefaults;
        /// The drafts folder's storage; made at launch when none is given.
        std::shared_ptr<notes::DraftStorage> draftStorage;
        /// How long a quit waits for draft writes still queued: a stalled disk must not keep the editor from
        /// ending. The quit then gives them up, logged.
        std::chrono::milliseconds terminationDraftWait = std::chrono::seconds(10);
        WallNow now = systemWallNow();
        /// What the windows ask the user; none shows window-modal boxes.
        std::shared_ptr<NoteQuestions> questions;
        /// Asks the agent to show a pane; replaced in tests.
        std::function<void(const QString& pane, QPointer<QWidget> window)> requestPreferencesPane;
    };
    static Environment defaultEnvironment();
    /// The editor's texts for the suite preferences' failure alert.
    static SuitePreferencesOpener::Texts preferencesTexts();

    explicit NotesAppDelegate(Environment environment, QObject* parent = nullptr);
    ~NotesAppDelegate() override;

    // Records, as last loaded.
    const RerurPreferences& rerur() const { return m_rerur; }
    const notes::NotesSettings& settings() const { return m_settings; }
    const notes::FindOptions& findOptions() const { return m_findOptions; }
    const RecentFiles& recentFiles() const { return m_recentFiles; }
    bool hasLoadedPreferences() const { return m_hasLoadedPreferences; }
    TabController* tabs() const { return m_tabs.get(); }
    notes::DraftStore* drafts() const { return m_drafts.get(); }
    QStringList queuedPaths() const { return m_queuedPaths; }

    /// The launch road: preferences, draft store, tab controller, what the launch shows, then the observation
    /// of preference changes. Returns at once; open requests that arrive meanwhile are queued.
    void applicationDidFinishLaunching(const QStringList& arguments);
    /// Files the system or a second launch asks to open, in order.
    void open(const QStringList& paths);
    /// Files a second launch hands over, taken before its call is answered and opened a turn later (so that a
    /// question their opening asks leaves that launch free to end): a quit in between keeps them for the next launch.
    void takeHandedOver(const QStringList& paths);
    /// The application was activated with no visible window.
    void handleReopen();
    /// The orderly quit: ends the process through `QCoreApplication::exit(0)` unless refused. A request while
    /// a quit runs starts nothing.
    void terminate();
    /// An editor that is not kept in the dock quits with its last window.
    bool shouldTerminateAfterLastWindowClosed() const;

    // Menu commands answered by the application.
    void newNotesTab();
    void newNotesWindow();
    void notesCloseTab();
    void openDocument();
    void openRerurPreferences();
    void openRecentFile(const QString& path);
    void clearRecentFiles();

    /// Runs a menu command through the responders: the focused control (edit commands), the key window's
    /// controller, then the delegate. False when nobody answered it or its item is disabled.
    bool dispatch(NotesAction command);
    /// Enables and checks a menu item (whose object name is its command's raw value).
    void validate(QAction* item);
    /// The menus of the last build, in menu-bar order; every window's menu bar shows them.
    QList<QMenu*> menus() const { return m_menus; }
    /// The menu item of a command in the last build.
    QAction* action(NotesAction command) const;
    /// Fills `menuBar` with the current menus; kept in step on every rebuild.
    void attachMenuBar(QMenuBar* menuBar);

    /// The first load of the records, also used by the observation (exposed for tests).
    QCoro::Task<> loadPreferences();
    /// Follows changes of the editor's records in the suite domain.
    void observePreferences();

    /// The recent-files submenu is refilled from the list (also done each time it opens).
    void rebuildRecentsMenu(QMenu* menu);

protected:
    /// Gives every editor window a menu bar with the current menus when it is first shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    /// After each completed load of the records.
    void preferencesLoaded();
    /// The launch road has finished (the tab controller exists and the launch restore ran).
    void launchFinished();
    void menusRebuilt();
    /// A quit began: it ends the program unless `terminationReplied(false)` follows.
    void terminationStarted();
    /// The answer of a quit request: true when the process is about to end.
    void terminationReplied(bool proceeds);

private:
    QCoro::Task<> launch(std::optional<SatelliteWindowSession> session, bool rerurRequested);
    QCoro::Task<> runTermination();
    /// A quit before the tabs exist keeps the files asked for meanwhile as clean drafts, for the next launch.
    void keepUnopenedBeforeLaunch();
    void persist(const notes::NotesSettings& settings);
    void applyDockPresence(bool isReload);
    void writeRecentFiles();
    TabbedWindow* keyWindow() const;
    NoteWindowController* keyController() const;
    ResponderChain<NotesAction> responders() const;
    NotesActionTable makeOwnActions();
    static NotesActionTable makeFocusActions();

    // NotesAppDelegate+Menus.cpp
    void buildMenu();
    QMenu* addMenu(const QString& titleKey);
    QAction* addCommand(QMenu* menu, const QString& titleKey, NotesAction command);
    void addSeparator(QMenu* menu);
    void menuAboutToShow(QMenu* menu);

    Environment m_environment;
    /// The delegate's own commands and the edit commands of the focused control.
    const NotesActionTable m_ownActions;
    const NotesActionTable m_focusActions;
    std::unique_ptr<PreferenceWriter> m_writer;
    RerurPreferences m_rerur;
    notes::NotesSettings m_settings;
    notes::FindOptions m_findOptions;
    RecentFiles m_recentFiles;
    QPointer<QMenu> m_recentsMenu;
    std::shared_ptr<notes::DraftStore> m_drafts;
    std::unique_ptr<TabController> m_tabs;
    Subscription m_observation;
    bool m_observing = false;
    bool m_hasLoadedPreferences = false;
    // One load at a time: a change seen during a load is read by one more load after it.
    CoalescedLoad m_reloads{this, [this] { return loadPreferences(); }};
    QStringList m_queuedPaths;
    /// Handed over, not yet given to `open`.
    QStringList m_handedOver;
    /// Holds every menu of the current build; the menus go with it.
    std::unique_ptr<QWidget> m_menuOwner;
    QList<QMenu*> m_menus;
    QList<QPointer<QMenuBar>> m_menuBars;
};

}  // namespace qv::notesapp
