#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include "ExplorerApp/EjectableVolumeCache.h"
#include "ExplorerApp/LaunchListing.h"
#include "ExplorerApp/VolumeEjectCommand.h"
#include "ExplorerCore/ClipboardState.h"
#include "ExplorerCore/ColumnLayout.h"
#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/DriveCapacity.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/FileSystemError.h"
#include "ExplorerCore/FolderTemplate.h"
#include "ExplorerCore/NavigationState.h"
#include "ExplorerCore/OpenTarget.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/ResolvedFolderTemplate.h"
#include "ExplorerCore/SearchEngineKind.h"
#include "ExplorerCore/SelectionKind.h"
#include "ExplorerCore/SpaceSwitchShortcuts.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"
#include "QuorvelleCore/System/ConnectedPhone.h"
#include "QuorvelleCoreUI/ResponderChain.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/TabbedWindowDelegate.h"
#include <vector>

class QLabel;
class QAction;
class QMenu;
class QSplitter;
class QWidget;

namespace qv::platform {
class X11SelectionReader;
}

namespace qv {
struct RerurPreferences;
class PreferenceWriter;
class PreferencesProviding;
class NotificationCenter;
class SignedChannel;
}  // namespace qv

namespace qv::explorer {
class FileSystemService;
class DirectoryWatching;
class FolderTemplateStore;
class TrashOriginsStore;
class TrashAccessStore;
struct OperationReport;
class RecentsStore;
struct SearchProgress;
class TreeModel;
class UndoStack;
}  // namespace qv::explorer

namespace qv::explorerapp {

class CommandActions;
class CommandSurfaceHost;
class CommandSurfaceView;
class DrivesViewController;
class ExplorerDialogs;
class ExplorerWindowController;
class ExplorerWindowToolbar;
class ListViewController;
class OperationRunner;
class PasteboardMirror;
class PathBarView;
class PickFolderBarView;
class PreviewPaneController;
class PropertiesWindowController;
class SearchFieldView;
class SearchSession;
class SearchStatusView;
struct SearchOutcome;
enum class SearchScopeChoice;
class StatusBarView;
class TreeViewController;
class MountChanges;

/// What the window is for: browsing, or choosing the suite's start folder (a picker).
enum class ExplorerWindowMode { browse, pickFolder };

/// How a window asks the application for another window or tab.
class ExplorerWindowFactory {
public:
    virtual ~ExplorerWindowFactory() = default;
    /// A browse window at `folder`, as a tab of `tabbedWith` when given; `frame` places it.
    virtual ExplorerWindowController* openWindow(const QString& folder, TabbedWindow* tabbedWith, bool activating,
                                                 std::optional<QRect> frame) = 0;
};

/// One explorer tab (a `TabbedWindow` page): its models, the tree, the listing, the drives page, the preview, the
/// bars and the command surface, built in a fixed order around the start folder and joined by signals. It
/// reports to the application by signals; its state stays private behind one small surface per concern.
/// Main thread only.
class ExplorerWindowController final : public QObject, private TabbedWindowDelegate {
    Q_OBJECT
public:
    static inline const QString frameName = QStringLiteral("explorer.main");
    static inline const QString splitKey = QStringLiteral("explorer.split");
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 400;

    /// The window's questions and outside effects; tests pass doubles.
    struct Services {
        std::shared_ptr<const explorer::FileSystemService> fs;
        /// The read of the folder begun at launch, for the listing (`LaunchListing::take`); none reads it anew.
        std::function<std::unique_ptr<LaunchListing>(const QString& folder)> launchListing;
        /// The shared suite domain; none reads and writes nothing.
        std::shared_ptr<PreferencesProviding> preferences;
        /// Recent items shared by every window; none records nothing.
        explorer::RecentsStore* recents = nullptr;
        std::shared_ptr<ExplorerDialogs> dialogs;
        /// Opens a file or package with its default application; nothing is ever executed. False when it did not
        /// open (the user was told why).
        std::function<bool(const QString& path)> openFile;
        /// The This computer name; none asks the system (`localMachineName`).
        std::optional<QString> machineName;
        /// The user's trash folder; none: the platform's.
        std::optional<QString> trashURL;
        std::optional<QString> home;
        /// Where the split view's divider positions are kept; none keeps them nowhere.
        std::function<std::optional<QByteArray>()> loadSplit;
        std::function<void(const QByteArray&)> saveSplit;
        /// The clipboard, read for Paste; none never reads it.
        std::shared_ptr<platform::X11SelectionReader> clipboardReader;
        /// The folder watcher; none: inotify, coalesced on the steady clock.
        std::shared_ptr<explorer::DirectoryWatching> watcher;
        /// Per-folder templates and sorts; none: the folders' attributes with the shared fallback list.
        std::shared_ptr<explorer::FolderTemplateStore> templates;
        /// Runs `fire` after `delay` unless `context` is gone (the column layout's quiet time); none: a timer.
        std::function<void(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire)> schedule;
        /// The trash folders of the mounted volumes; none: the mount table's.
        std::function<QStringList()> volumeTrashes;
        /// The desktop's key bindings, for the workspace-switching notice; none: GSettings.
        explorer::SpaceSwitchShortcuts::Reader keyBindings;
        /// Shows the notice that the workspace keys take the arrows; true when the user asks for the settings.
        std::function<QCoro::Task<bool>(QPointer<QWidget> window)> showSpaceShortcutNotice;
        std::function<void()> openKeyboardSettings;
        /// Which volumes can be ejected; none: the system's.
        std::optional<EjectableVolumeCache::Lookups> ejectLookups;
        /// The one writer of the suite domain; none: the window's setting changes stay in the window.
        QPointer<PreferenceWriter> settingsWriter;
        /// Where the phone catalogue refresh is posted; none: the session bus.
        std::shared_ptr<NotificationCenter> notifications;
        /// Shows the suite's preferences at a pane, alerts on `window`; none does nothing.
        std::function<void(const QString& pane, QPointer<QWidget> window)> openPreferences;
        // Trash and volumes (+Trash, +Volumes)
        /// Reads the user's trash for the access probe; none: `TrashAccessStore::readNames`.
        std::function<Expected<void, explorer::FileSystemError>(const QString& folder)> trashReader;
        /// Where the agent's signed probe requests arrive; none: `SignedChannel::rerur()`.
        std::shared_ptr<const SignedChannel> probeChannel;
        /// The mounts and unmounts followed; none: the process's one watcher of the mount table.
        QPointer<MountChanges> mounts;
        /// Changes the volume ejector's system parts (UDisks2, the traits reader, the display's windows).
        std::function<void(VolumeEjectCommand::Services&)> configureEjector;
        /// How long the drives page waits for the volume list and for each capacity; none: `DriveReader::limit`.
        std::optional<std::chrono::nanoseconds> driveReadLimit;
        /// Makes the window's search session; none: the system's engines over `fs`.
        std::function<SearchSession*(QObject* parent)> makeSearchSession;
        /// Where the quick actions lie; none: the user's quick-actions folder.
        std::optional<QString> quickActionsFolder;
    };

    ExplorerWindowController(Services services, const QString& start, explorer::ExplorerSettings settings,
                             bool wantsTab, ExplorerWindowMode mode);
    ~ExplorerWindowController() override;

    ExplorerWindowMode mode() const { return m_mode; }
    TabbedWindow* window() const { return m_window; }
    const explorer::ExplorerSettings& settings() const { return m_settings; }
    const QString& machineName() const { return m_machineName; }
    bool wantsTab() const { return m_wantsTab; }
    void setFactory(ExplorerWindowFactory* factory) { m_factory = factory; }

    /// The This computer name: the pretty host name, else the host name less a trailing ".local", else the
    /// localized "explorer.tree.thisComputer".
    static QString localMachineName(const std::optional<QString>& prettyName, const QString& hostName);
    static QString localMachineName();

    // Navigation (+Navigation)
    const explorer::NavigationState& navigation() const { return m_navigation; }
    QString currentFolder() const { return m_navigation.current(); }
    void goBack();
    void goForward();
    void goUp();
    /// Brings every part of the window into line with the shown folder.
    void refresh();
    void open(const QString& folder, explorer::OpenTarget target);
    /// Opens a listed item: a link through its target, a file with its default application, a folder as the
    /// settings' open target says.
    void openItem(const explorer::FileEntry& entry);
    /// Shows the item's folder with the item selected.
    void reveal(const QString& path);
    void newWindowForTab();
    QString title() const;
    /// The folder a picker returns now: the one selected folder, else the shown folder.
    QString pickedFolder() const;
    void applyPhones(const QList<ConnectedPhone>& phones);

    // Presentation (+Presentation)
    /// The view-mode commands: every window's default, or this window's own choice while a template is in force.
    void setViewMode(explorer::ViewMode mode);
    /// This window's choice, else the template's, else the settings' default.
    explorer::ViewMode currentViewMode() const;
    /// The folder's own sort, else the template's, else the settings' default.
    explorer::ListingSortOrder currentSort() const;
    void applyPresentation();
    /// The user sorted the listing: stored on the folder when it has its own sort or a template, else for all.
    void sortDidChange(explorer::ListingSortOrder sort);
    /// The view, sort and group-by submenus of the listing's context menu; the caller owns them.
    QHash<explorer::CommandID, QMenu*> presentationSubmenus();
    const std::optional<explorer::ResolvedFolderTemplate>& folderTemplate() const { return m_folderTemplate; }
    std::optional<explorer::ListingSortOrder> folderSort() const { return m_folderSort; }
    /// The view mode chosen in this window over a template's; never stored.
    std::optional<explorer::ViewMode> windowViewMode() const { return m_windowViewMode; }

    // Folder templates and columns (+Templates)
    static inline const QString columnsKey = QStringLiteral("explorer.columns");
    static constexpr std::chrono::milliseconds columnQuietTime{400};
    /// The stored layout, with a template's column order in place of the stored one.
    explorer::ColumnLayout columnLayoutInForce() const;
    const explorer::ColumnLayout& storedColumnLayout() const { return m_storedColumnLayout; }
    void applyColumns();
    /// The user moved or resized a column: written once the columns stay quiet for `columnQuietTime`.
    void saveColumns(const explorer::ColumnLayout& layout);
    /// Writes a layout still waiting at once.
    void flushColumns();
    bool hasPendingColumns() const { return m_pendingColumnLayout.has_value(); }
    /// Writes what waits and finishes once the window's writes are stored (the quit waits for it).
    QFuture<void> flushPendingWrites();
    /// The optimize-folder commands; none removes the folder's template.
    void setTemplate(std::optional<explorer::FolderTemplate> value, const QString& folder);
    /// Looks the shown folder's template and sort up again off the GUI thread.
    void refreshFolderTemplate();
    /// The optimize-folder submenu; none where the shown folder cannot be optimized now. The caller owns it.
    QMenu* optimizeSubmenu(const QString& folder);
    void optimizeFolderMenuAction(QAction* item);
    /// Two paths name one folder: equal once trailing slashes are gone ("/" stays "/").
    static bool samePath(const QString& a, const QString& b);

    // Watching, status line and free space (+Watching)
    /// What the command context needs of the listing, rebuilt with the status line.
    struct ListSnapshot {
        explorer::SelectionKind::Value selection = explorer::SelectionKind::None{};
        qint64 itemCount = 0;
        QSet<explorer::ContentClass> types;
        bool canRestore = false;
        bool isPlainText = false;
        std::optional<QString> ejectableVolume;
        bool operator==(const ListSnapshot&) const = default;
    };
    const ListSnapshot& listSnapshot() const { return m_listSnapshot; }
    std::optional<qint64> freeBytes() const { return m_freeBytes; }
    std::optional<QString> watchedURL() const { return m_watchedURL; }
    QStringList watchedVolumeTrashes() const { return m_watchedVolumeTrashes; }
    static constexpr std::chrono::seconds freeSpaceLimit{5};
    void updateWatch();
    void updateVolumeTrashWatch();
    void updateFreeSpace();
    /// The shown folder went away: the window goes up, the folder on its back list.
    void folderVanished(const QString& folder);
    /// Once per window, and once ever: the workspace keys take the arrows the icon views move by.
    void showSpaceShortcutNoticeIfNeeded();
    static inline const QString spaceShortcutNoticeKey = QStringLiteral("explorer.notice.spaceShortcuts");

    // Settings, language and recents (+Settings)
    /// Re-localizes every part of the window after the language changed.
    void applyLanguage();
    /// Whether the path lies in the user trash or a volume's trash, never by a bare ".Trash" name.
    static bool isInTrash(const QString& path, const std::optional<QString>& userTrash);
    bool isInTrash(const QString& path) const { return isInTrash(path, m_trashURL); }
    void recordRecentFile(const QString& path);
    void pruneRecents();

    /// Whether this window keeps the saved frame "explorer.main" (one live browse window at a time).
    bool ownsFrame() const;

    // Layout (+Layout)
    void applyPanes();
    bool isTreeShown() const;
    bool isPreviewShown() const;
    bool isStatusBarShown() const;
    /// Collapses or shows a side pane as the user's splitter drag would.
    void setPaneShownByUser(bool tree, bool shown);
    int previewMaximumWidth() const;

    // Settings
    /// Applies the settings to this window only.
    void apply(const explorer::ExplorerSettings& settings);
    /// Applies and announces a change made in this window, for the application to store.
    void commit(const explorer::ExplorerSettings& settings);
    void setShortcutPolicy(ShortcutPolicy policy);

    // Suite preferences and the command surface (+Surface)
    /// Takes the explorer's shortcut policy of the suite preferences: the listing's, the window's actions' and the
    /// surface's keys, and the title.
    void apply(const RerurPreferences& rerur);
    /// A recent folder as the ribbon lists it.
    struct RecentFolderEntry {
        QString title;
        QString folder;
        bool operator==(const RecentFolderEntry&) const = default;
    };
    /// The recent folders, most recent first, under their tree titles; none without a recents store.
    QList<RecentFolderEntry> recentFolderEntries() const;
    /// Exchanges the surface when the settings ask for the other kind, then fits the window to it.
    void applyCommandSurface();
    /// Reads "explorer.columns" again after another window or program stored it; a change waiting here wins.
    void reloadStoredColumns();

    // Commands (+Commands)
    /// Runs a command of the window; false when the window does not take it.
    bool perform(explorer::CommandID command);
    bool validate(explorer::CommandID command);
    /// The menu title of the favorite command in force: Remove for a favorite.
    explorer::CommandID favoriteCommand() const;
    void cut();
    void copy();
    void paste();
    /// Says in the status bar that nothing is pasted (`pasting`) or created in a trash.
    void sayRefusedInTrash(bool pasting);
    void selectAll();
    void undoLastOperation();
    void redoLastOperation();
    void renameSelection();
    /// Whether a line or text edit of this window holds the focus.
    bool isTextEditing() const;
    bool clipboardHasContent() const { return m_clipboardHasContent; }
    void updateCommandContext();
    void focusList();
    /// Leaves the search: the session stops, the listing shows the folder again and the status row hides.
    void exitSearch();
    /// Shows the window's page and its group, as key window when `activating`.
    void showWindow(bool activating);

    // Dispatch and context (+Dispatch, +Context)
    /// The menu-item entry: Add to favorites chosen from a menu for a favorite removes it.
    void performCommand(explorer::CommandID command);
    /// Every command the window answers, validated over its command context; selection commands go on to the
    /// listing's table.
    const ActionTable<explorer::CommandID>& actionTable() const { return m_commandTable; }
    const ActionTable<explorer::CommandID>& listingTable() const { return m_listingTable; }
    /// The last context pushed; none before the first.
    const std::optional<explorer::CommandContext>& commandContext() const { return m_commandContext; }
    explorer::CommandContext makeCommandContext();
    /// The one selected folder or volume, else the shown folder: what favorites and folder templates act on.
    QString commandFolder() const;
    /// The trash Empty trash empties: the one holding the shown folder, else the user's.
    std::optional<QString> trashToEmpty() const;
    /// Starts finding out whether the shown folder takes new items, off the window's thread.
    void updateWritability();
    bool isFolderWritable() const { return m_isFolderWritable; }
    /// One scroll-wheel delta in points, and one pinch magnification step, of a zoom gesture.
    void zoomBy(double delta);
    void zoomMagnification(double magnification);

    // Trash (+Trash)
    /// Whether the trash holding the shown folder (with its emptying scope) has content; read off the window's
    /// thread, so it follows `updateTrashContents` a moment later.
    bool trashHasItems() const { return m_trashHasItems; }
    void updateTrashContents();
    /// Puts trashed items back where they came from: the recorded origin, else the item's own trash record.
    void restoreFromTrash(const QStringList& paths);
    explorer::TrashAccessStore* trashAccess() const { return m_trashAccess; }
    explorer::TrashOriginsStore* trashOrigins() const { return m_trashOrigins; }

    // Volumes and properties windows (+Volumes)
    /// Ejects the volume mounted at `volume` when the rules allow it; a failure is told on the window.
    void eject(const QString& volume);
    /// The volumes changed: `unmounted` are the mount points that left the table, `mountPointsBefore` every mount
    /// point it held before.
    void volumesChanged(const QStringList& unmounted, const QStringList& mountPointsBefore);
    /// A browse window standing on the volume goes to This computer, a picker home.
    void leaveUnmountedVolume(const QString& volume);
    QList<PropertiesWindowController*> propertiesWindows() const;
    // Drives page (+Drives)
    /// Reads the volumes and then their capacities for the drives page again, dropping every earlier read;
    /// nothing more away from This computer.
    void updateDrives();
    /// Shows the drives page exactly while This computer is shown without a search, else the listing.
    void syncDrivesVisibility();
    /// The volumes last read for the drives page.
    const QList<explorer::FileEntry>& driveVolumes() const { return m_driveVolumes; }
    /// The locale of the window's texts: the suite's chosen language, else the user's.
    static QLocale textLocale();

    // Search (+Search)
    /// The engine of the search shown; none before the session names one and once the search is left.
    const std::optional<explorer::SearchEngineKind>& searchKind() const { return m_searchKind; }

    // Transfer and quick-action submenus (+TransferMenus)
    /// A command's submenu made at the moment it opens (Open With, Quick actions, Move to, Copy to, Optimize
    /// folder); none for any other command. The caller owns it.
    QMenu* dynamicSubmenu(explorer::CommandID id);
    /// The quick actions that take every one of the items; none when no item or no action fits. The chosen one
    /// runs on these items, whatever the selection is by then. The caller owns it.
    QMenu* quickActionsSubmenu(const QStringList& urls);
    const QStringList& quickActionsTarget() const { return m_quickActionsTarget; }

    // Tree commands (+TreeCommands)
    /// A command of the tree's context menu, on the node's folder alone, never on the listing's selection.
    void performTreeMenu(explorer::CommandID command, const QString& url);

    // The parts, for the application and tests
    TreeViewController* tree() const { return m_tree; }
    ListViewController* list() const { return m_list; }
    PreviewPaneController* preview() const { return m_preview; }
    DrivesViewController* drives() const { return m_drives; }
    StatusBarView* statusBar() const { return m_statusBar; }
    PickFolderBarView* pickFolderBar() const { return m_pickBar; }
    CommandSurfaceHost* commandSurface() const { return m_surface; }
    OperationRunner* runner() const { return m_runner; }
    explorer::TreeModel* treeModel() const { return m_treeModel.get(); }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* content() const { return m_content; }
    PathBarView* pathBar() const { return m_pathBar; }
    ExplorerWindowToolbar* toolbar() const { return m_toolbar; }
    SearchFieldView* searchField() const { return m_searchField; }
    SearchStatusView* searchStatus() const { return m_searchStatus; }
    SearchSession* searchSession() const { return m_search; }
    const QList<explorer::PathBar::MountRoot>& phoneRoots() const { return m_phoneRoots; }
    std::optional<quint64> phoneFreeSpace(const QString& path) const;

Q_SIGNALS:
    /// The window closed; the application forgets the controller.
    void closed(qv::explorerapp::ExplorerWindowController* controller);
    void becameKey(qv::explorerapp::ExplorerWindowController* controller);
    /// A settings change made in this window, to store under "explorer.settings".
    void settingsCommitted(const qv::explorer::ExplorerSettings& settings);
    /// The shown folder changed (after the refresh).
    void refreshed(const QString& folder);
    void titleChanged(const QString& title);
    /// A file went to its default application and was recorded as recent.
    void fileOpened(const QString& path);
    void statusNoteShown(const QString& text);
    /// The column layout, a template or the free space changed what the window shows.
    void columnsWritten(const qv::explorer::ColumnLayout& layout);
    /// A background lookup of the shown folder's template ended; `applied` when it changed the window.
    void folderTemplateRefreshed(bool applied);
    void freeSpaceChanged(std::optional<qint64> bytes);
    /// The stored columns, templates and favorites were read after construction.
    void storedStateLoaded();
    /// A changed command context was pushed to the surface, the menus and the status bar.
    void commandContextChanged(const qv::explorer::CommandContext& context);
    /// The writability check of `folder` answered and was taken.
    void writabilityAnswered(const QString& folder, bool writable);
    /// An optimize-folder command: the template for the command folder.
    void folderTemplateRequested(qv::explorer::FolderTemplate value, const QString& folder);
    /// The trash flag was read again (changed or not).
    void trashContentsUpdated(bool hasItems);
    /// An eject ended: `tried` false when the rules refused the volume.
    void ejectFinished(const QString& volume, bool tried);
    /// The window took in a change of the mounted volumes.
    void volumesUpdated();
    /// A volume read of the drives page ended; `applied` when the page took it (a late or superseded one is
    /// dropped).
    void drivesRead(bool applied);
    /// A capacity read of a drive tile ended; `applied` when the tile took it.
    void driveCapacityRead(const QString& id, bool applied);
    /// A shortcut asked for from the tree was made, or failed with its alert shown.
    void treeShortcutFinished(bool created);

private:
    // TabbedWindowDelegate
    void windowWillClose(TabbedWindow* window) override;
    void windowDidBecomeKey(TabbedWindow* window) override;

    void configureFrame();

    // +Layout
    void buildSplitView();
    QWidget* buildContentPane();
    void buildContent();
    void buildPathBar();
    void paneDidChangeOnScreen();
    void boundPreview();
    // +Toolbar
    void buildToolbar();
    // +Wiring
    void wireTreeSelection();
    void wireRunner();
    void wireContextMenus();
    void wireListEvents();
    void wireBars();
    void wireTreeModel();
    void wireListRequests();
    void answerListSources();
    CommandSurfaceView* makeSurface();
    void wireSurface(CommandSurfaceView* surface);

    // +Search
    void wirePathBar();
    void wireSearch();
    void cancelSearch();
    void operationFinished(const explorer::OperationReport& report);
    // +Navigation
    void openShortcut(const explorer::FileEntry& entry);
    void openFile(const QString& path);
    void goTo(const QString& folder);
    /// `refresh()` with the item on the way to `left`, the folder just left, selected once listed.
    void refreshComingFrom(const QString& left);
    void updateTitle();
    void updateStatus();
    void showSelectionInPreview();
    void recordRecentFolder(const QString& folder);
    // +Commands
    void buildActions();
    bool quickLook();
    // +Presentation
    bool performPresentation(explorer::CommandID command);
    void resolveFolderTemplate();
    void wireWatching();
    void writeColumns(explorer::ColumnLayout layout);
    QCoro::Task<> runTemplateRefresh(quint64 serial, QString folder);
    QCoro::Task<> runFreeSpace(quint64 serial, QString folder);
    QCoro::Task<> runSpaceShortcutNotice();
    QCoro::Task<> showError(QString message);
    void folderChanged(const QString& folder);
    void volumeTrashChanged();
    void settingsDidChange(const explorer::ExplorerSettings& previous);
    void wireState();
    void observeMenus();
    void menuAboutToShow();
    void applyMinimumSize();
    void loadStoredState();
    QCoro::Task<> runStoredState(quint64 serial);
    void stopWatching();
    explorer::CommandContext currentContext();
    // +Dispatch, +Context
    void buildCommandTables();
    bool dispatch(explorer::CommandID command);
    void performListExtra(explorer::CommandID command);
    void performViewCommand(explorer::CommandID command);
    void performShowCommand(explorer::CommandID command);
    void performNavigationCommand(explorer::CommandID command);
    void closeWindowWithTabs();
    void emptyTrash(const QString& trash);
    void writeChangedSettings(const explorer::ExplorerSettings& before, const explorer::ExplorerSettings& after);
    void wireContext();
    void showProperties(const QString& path);
    void stepViewMode(explorer::ViewMode next);
    // +Trash, +Volumes
    void wireTrashAndVolumes();
    void observeTrashAccess();
    void probeTrashAccess(bool unlessGranted);
    void syncTrashOrigins(const explorer::OperationReport& report);
    void askTrashAccess();
    void observeVolumes();
    // +Drives
    std::chrono::nanoseconds driveReadLimit() const;
    void readDriveCapacities();
    void driveVolumesArrived(quint64 serial, std::optional<QList<explorer::FileEntry>> volumes);
    void driveCapacityArrived(quint64 serial, const QString& id, std::optional<explorer::DriveCapacity> capacity);
    // +Search
    void searchTextChanged(const QString& text, SearchScopeChoice scope);
    void searchDidBegin(const explorer::SearchEngineKind& kind);
    void searchDidProgress(const explorer::SearchProgress& progress);
    void searchDidFinish(const SearchOutcome& outcome);
    /// Stops the session, empties and collapses the field, hides the status row and forgets the engine.
    void stopSearchSession();
    /// The listing's search is no longer running; a search without hits says so in the listing.
    void markSearchEnded();
    // +TransferMenus
    QMenu* transferSubmenu(explorer::ClipboardMode mode);
    void transferMenuAction(QAction* item);
    void transferSelection(const QString& destination, explorer::ClipboardMode mode);
    void chooseTransferLocation(explorer::ClipboardMode mode);
    QCoro::Task<> runTransferChooser(explorer::ClipboardMode mode);
    void quickActionMenuAction(QAction* item);
    // +TreeCommands
    void runTreeShortcut(const QString& url);
    QCoro::Task<> showTreeShortcutError(QString message);
    void shareFromTree(const QString& url);

    Services m_services;
    ExplorerWindowMode m_mode;
    bool m_wantsTab;
    explorer::ExplorerSettings m_settings;
    QString m_machineName;
    std::optional<QString> m_trashURL;
    QString m_home;
    explorer::NavigationState m_navigation;
    std::unique_ptr<explorer::TreeModel> m_treeModel;
    std::unique_ptr<explorer::UndoStack> m_undoStack;
    ExplorerWindowFactory* m_factory = nullptr;

    QPointer<TabbedWindow> m_window;
    QWidget* m_content = nullptr;
    QSplitter* m_splitter = nullptr;
    TreeViewController* m_tree = nullptr;
    ListViewController* m_list = nullptr;
    DrivesViewController* m_drives = nullptr;
    PreviewPaneController* m_preview = nullptr;
    StatusBarView* m_statusBar = nullptr;
    PickFolderBarView* m_pickBar = nullptr;
    CommandSurfaceHost* m_surface = nullptr;
    CommandActions* m_actions = nullptr;
    PathBarView* m_pathBar = nullptr;
    ExplorerWindowToolbar* m_toolbar = nullptr;
    SearchFieldView* m_searchField = nullptr;
    SearchStatusView* m_searchStatus = nullptr;
    SearchSession* m_search = nullptr;
    // The engine of the search shown, for the status texts; none before the session names one.
    std::optional<explorer::SearchEngineKind> m_searchKind;
    bool m_isExitingSearch = false;
    OperationRunner* m_runner = nullptr;
    PasteboardMirror* m_pasteboard = nullptr;

    static inline QPointer<TabbedWindow> s_frameOwner;
    bool m_isApplyingPanes = false;
    bool m_clipboardHasContent = false;
    bool m_closing = false;
    QList<explorer::PathBar::MountRoot> m_phoneRoots;
    QList<ConnectedPhone> m_phonesWithSpace;

    // Presentation, templates and columns
    std::shared_ptr<explorer::FolderTemplateStore> m_templates;
    std::optional<explorer::ResolvedFolderTemplate> m_folderTemplate;
    std::optional<explorer::ListingSortOrder> m_folderSort;
    std::optional<explorer::ViewMode> m_windowViewMode;
    quint64 m_templateRefreshSerial = 0;
    // The folder the template state belongs to.
    std::optional<QString> m_templateFolder;
    std::optional<QString> m_optimizeMenuTarget;
    explorer::ColumnLayout m_storedColumnLayout = explorer::ColumnLayout::defaultLayout();
    std::optional<explorer::ColumnLayout> m_appliedColumnLayout;
    std::optional<explorer::ColumnLayout> m_pendingColumnLayout;
    quint64 m_columnSaveSerial = 0;
    // Stored column layouts written by other windows or programs.
    Subscription m_columnsObservation;
    quint64 m_columnsReadSerial = 0;
    // The delegate's writer when it gives one, so the windows and the delegate write the domain in one order.
    QPointer<PreferenceWriter> m_writer;
    std::unique_ptr<PreferenceWriter> m_ownWriter;
    // Watching, status and free space
    std::optional<QString> m_watchedURL;
    QStringList m_watchedVolumeTrashes;
    std::optional<qint64> m_freeBytes;
    quint64 m_freeSpaceSerial = 0;
    IoJob<std::optional<std::optional<qint64>>> m_freeSpaceJob;
    EjectableVolumeCache* m_ejectableVolumes = nullptr;
    // The mount points at the last change of the table, to tell which volume now holds the shown folder.
    QStringList m_mountPoints;
    explorer::TrashOriginsStore* m_trashOrigins = nullptr;
    ListSnapshot m_listSnapshot;
    bool m_didCheckSpaceShortcutNotice = false;
    // Settings
    std::optional<quint64> m_pasteboardChangeCount;
    quint64 m_setupSerial = 0;
    // Dispatch and context
    ActionTable<explorer::CommandID> m_commandTable;
    ActionTable<explorer::CommandID> m_listingTable;
    std::optional<explorer::CommandContext> m_commandContext;
    bool m_isFolderWritable = true;
    IoJob<bool> m_writabilityJob;
    quint64 m_writabilityGeneration = 0;
    // One gesture's sums, carried across the deltas of the wheel and of the pinch.
    double m_zoomAccumulator = 0;
    double m_magnifyAccumulator = 0;
    QList<QPointer<PropertiesWindowController>> m_propertiesWindows;
    // Trash and volumes
    bool m_trashHasItems = false;
    quint64 m_trashContentsSerial = 0;
    explorer::TrashAccessStore* m_trashAccess = nullptr;
    std::vector<Subscription> m_probeRequests;
    VolumeEjectCommand* m_ejector = nullptr;
    // Drives page: the volumes last read, and the reads under way (dropping a job stops its race).
    QList<explorer::FileEntry> m_driveVolumes;
    quint64 m_drivesSerial = 0;
    IoJob<std::optional<QList<explorer::FileEntry>>> m_drivesJob;
    std::vector<IoJob<std::optional<explorer::DriveCapacity>>> m_driveCapacityJobs;
    // Search: the folder name the progress text shows.
    std::optional<QString> m_lastProgressFolder;
    // Transfer and quick-action submenus: the items of the quick-actions menu built last.
    QStringList m_quickActionsTarget;
};

}  // namespace qv::explorerapp
