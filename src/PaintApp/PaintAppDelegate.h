#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include "PaintApp/PaintWindowController.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintSettings.h"
#include "QuorvelleCore/Bus/QuitReply.h"
#include "QuorvelleCore/Foundation/CoalescedLoad.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/SuitePreferencesOpener.h"

class QAction;
class QMenu;

namespace qv {
class KeyValueStore;
class PreferencesProviding;
class PreferenceWriter;
}  // namespace qv

namespace qv::paint {
class TextRenderer;
}

namespace qv::paintapp {

class PaintPasteboard;
class PaintWindowQuestions;
class PaintWindowController;

/// The paint program as a process: it loads and follows the suite's records, makes its one window (fresh or
/// from the window session), writes back what the window changes, answers open and reopen requests and decides
/// termination. Main thread only.
class PaintAppDelegate final : public QObject {
    Q_OBJECT
public:
    static inline const QString bundleIdentifier = QStringLiteral("app.quorvelle.paint");

    enum class TerminateReply { now, cancel, later };

    /// What the delegate is made over; the defaults are the production ones.
    struct Environment {
        /// The shared suite domain.
        std::shared_ptr<PreferencesProviding> preferences;
        /// The program's own defaults (window session, window frames).
        std::shared_ptr<KeyValueStore> standardDefaults;
        WallNow now = systemWallNow();
        /// The process's clipboard inspector; none reads nothing.
        std::shared_ptr<PaintPasteboard> pasteboard;
        /// The window's questions; none shows nothing and gives up no unsaved work.
        std::shared_ptr<PaintWindowQuestions> questions;
        /// Where the unsaved-work entry goes (the shared suite domain); none reports nothing.
        std::shared_ptr<KeyValueStore> unsavedWorkStore;
        /// Reads the files the window opens; none: `PaintFile::readDocument`.
        PaintWindowController::DocumentReader readDocument;
        /// Asks the agent to show a preferences pane, any failure alert going to the window; none does nothing.
        std::function<void(const QString& pane, QPointer<QWidget> window)> requestPreferencesPane;
        /// How long the launch's window, made, stays hidden for the picture named at launch, so that it shows
        /// with the picture instead of an empty canvas first; a slower read shows the window opening it.
        std::chrono::milliseconds launchPictureWait = std::chrono::milliseconds(500);
        /// Work the launch leaves until its window is shown and the launch is over, so as not to take the processor
        /// from the window and the picture's decode; none: nothing.
        std::function<void()> afterLaunch;
    };
    static Environment defaultEnvironment();
    /// The paths named at launch, once this process is the one to open them: the first is read from here on.
    static void launchesWith(const QStringList& paths);
    /// The paint program's texts for the suite preferences' failure alert.
    static SuitePreferencesOpener::Texts preferencesTexts();

    explicit PaintAppDelegate(Environment environment, QObject* parent = nullptr);
    ~PaintAppDelegate() override;

    const RerurPreferences& rerur() const { return m_rerur; }
    const paint::PaintSettings& settings() const { return m_settings; }
    PaintWindowController* controller() const { return m_controller.get(); }
    bool isReady() const { return m_isReady; }
    bool hasLoadedPreferences() const { return m_hasLoadedPreferences; }

    /// The launch: records, then the window fresh or restored, then the following of changes. Returns at once.
    void applicationDidFinishLaunching(const QStringList& arguments);
    /// Files handed to the program: queued until the launch is ready, afterwards the first one only.
    void open(const QStringList& paths);
    /// A second launch or the Dock icon: a window when there is none.
    void handleReopen();
    /// The termination decision; after "now" the main loop ends with 0. A request while a decision is pending
    /// starts nothing.
    void terminate();
    /// A quit request from another program; the caller is answered through `reply` once it is decided.
    void handleQuitRequest(QuitReply reply);
    /// The app menu's preferences item: the suite's paint pane, over the active window.
    void openRerurPreferences();
    /// The app menu's quit item.
    void paintQuit();
    bool shouldTerminateAfterLastWindowClosed() const;

    QCoro::Task<> loadPreferences();
    void observePreferences();
    /// The window controller, made and (unless `showing` is false) shown when absent.
    QCoro::Task<PaintWindowController*> makeWindowController(bool activating, bool showing = true);
    SatelliteWindowSession currentSession() const;

    // The main menu, rebuilt whole when the language or the shortcut policy changes.
    /// The application, File, Edit, Image, View and Window menus, in order; empty before the first load.
    const QList<QMenu*>& menus() const { return m_menus; }
    /// Action of every command item: to the window, or the windowless rules without one.
    void performCommand(const QAction* item);
    /// Enabling and check marks of one item; answers whether it is enabled.
    bool validateMenuItem(QAction* item);
    void validateMenus();

Q_SIGNALS:
    void preferencesLoaded();
    void launchFinished();
    void menusRebuilt();
    /// The recent-files submenu opens, emptied: the window fills it.
    void recentsMenuAboutToShow(QMenu* menu);
    void preferencesRequested();
    /// A file is handed to the window to open.
    void openingFile(const QUrl& url);
    /// The decision of a termination request: true when the process is about to end.
    void terminationReplied(bool proceeds);

private:
    QCoro::Task<> launch(std::optional<SatelliteWindowSession> session);
    QCoro::Task<> restoreWindow(SatelliteWindowSession session);
    QCoro::Task<> openFirst(QUrl url);
    void showWindow(bool activating);
    /// A new image of the settings' size.
    std::unique_ptr<PaintDocument> blankDocument() const;
    /// Whether the read finished within the launch's wait for it.
    QCoro::Task<bool> launchPictureArrives(std::shared_ptr<OpeningReadAhead> ahead);
    QCoro::Task<> finishTermination(bool ask);
    void finish(bool proceeds);
    void saveSession();
    void buildMenu();
    QMenu* addMenu(const QString& titleKey);
    QAction* addFixed(QMenu* menu, const QString& titleKey);
    QAction* addCommand(QMenu* menu, paint::PaintCommand command, const QString& titleKey = {});
    void addGridSpacingMenu(QMenu* view);
    void attachMenus();
    void validateMenu(QMenu* menu);
    QCoro::Task<> openWindowFor(paint::PaintCommand command);
    void pushShortcutPolicy();
    void relabelWindow();
    void persistViewSettings(const paint::PaintSettings& window);
    void writeViewSettings(paint::PaintSettings window, paint::PaintSettings previous);
    void applyDockPresence(bool isReload);
    QCoro::Task<> loadRecords();

    Environment m_environment;
    std::unique_ptr<paint::TextRenderer> m_textRenderer;
    std::unique_ptr<PreferenceWriter> m_writer;
    RerurPreferences m_rerur;
    paint::PaintSettings m_settings;
    std::unique_ptr<PaintWindowController> m_controller;
    Subscription m_observation;
    bool m_observing = false;
    // One load at a time: a change seen during a load is read by one more load after it.
    CoalescedLoad m_reloads{this, [this] { return loadPreferences(); }};
    bool m_hasLoadedPreferences = false;
    QList<QUrl> m_queuedUrls;
    /// The first queued file, read while the window is made.
    std::shared_ptr<OpeningReadAhead> m_readAhead;
    bool m_isReady = false;
    bool m_terminating = false;
    /// The window's view settings that could not be written over an unreadable record.
    std::optional<std::pair<paint::PaintSettings, paint::PaintSettings>> m_heldViewFields;
    bool m_loggedUnreadableSettings = false;
    /// Owns the menus; replaced whole by a rebuild.
    std::unique_ptr<QWidget> m_menuOwner;
    QList<QMenu*> m_menus;
    QPointer<QMenu> m_recentsMenu;
    QPointer<QAction> m_windowItem;
};

}  // namespace qv::paintapp
