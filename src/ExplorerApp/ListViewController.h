#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include "ExplorerApp/DragOperations.h"
#include "ExplorerApp/LaunchListing.h"
#include "ExplorerApp/LayoutMemory.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListingPresentation.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerApp/UndecidedEjectMenu.h"
#include "ExplorerCore/CheckboxState.h"
#include "ExplorerCore/ClipboardState.h"
#include "ExplorerCore/ColumnLayout.h"
#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/ExplorerAction.h"
#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/FileSystemError.h"
#include "ExplorerCore/GroupField.h"
#include "ExplorerCore/IconStyle.h"
#include "ExplorerCore/ItemGroup.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/MenuTarget.h"
#include "ExplorerCore/NewItemKind.h"
#include "ExplorerCore/OpenTarget.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/SearchHit.h"
#include "ExplorerCore/SelectionKind.h"
#include "ExplorerCore/SelectionModel.h"
#include "ExplorerCore/ViewMode.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
class QMouseEvent;
class QTimer;
class QPushButton;
class QTreeView;

namespace qv::explorer {
class FileSystemService;
class ThumbnailStore;
class UndoStack;
}  // namespace qv::explorer

namespace qv::explorerapp {

class ListHeaderView;
class ListCellDelegate;
class DragSessionCache;
class ExplorerDialogs;
class ExternalApps;
class PasteboardMirror;
class MarqueeOverlay;
class OperationRunner;

/// The one process-wide announcement that a window's cut marks stopped being valid; `sender` is the listing
/// that posted it, so that it leaves its own marks alone.
class CutCancelledNotifier final : public QObject {
    Q_OBJECT
public:
    static CutCancelledNotifier& instance();
    void post(const QObject* sender) { Q_EMIT cutCancelled(sender); }
Q_SIGNALS:
    void cutCancelled(const QObject* sender);
};

/// The content pane of an explorer window: one folder, or the hits of a search, in the details table or (every
/// other view mode) the grid. It owns the listing, its presentation, the selection and the keyboard cursor, and
/// reports by signals; everything that belongs to the window (opening, navigating, the status bar) it only
/// announces. Folders are listed on the I/O pool and large listings presented on a worker thread; a listing is
/// adopted only while its generation is the newest, so a late answer never replaces a newer one.
class ListViewController final : public QWidget, private ListTableHandler, private ListGridSource {
    Q_OBJECT
public:
    /// Until the icons land, the window passes its own; none draws no icon.
    struct Services {
        std::shared_ptr<const explorer::FileSystemService> fs;
        /// Thumbnails of the thumbnail icon style; none makes the controller its own store over the system's
        /// thumbnails (500 entries, 64 MiB, 8 generations at once).
        explorer::ThumbnailStore* thumbnails = nullptr;
        ListTableModel::IconFunction icon;
        ListTableModel::KindFunction kind;
        /// The read of a folder begun at launch (`LaunchListing::take`); none reads every folder itself.
        std::function<std::unique_ptr<LaunchListing>(const QString& folder)> launchListing;
    };
    enum class FilterFlag { showsHidden, showsSystem };

    explicit ListViewController(Services services, QWidget* parent = nullptr);
    ~ListViewController() override;

    // Loading
    void show(const QString& folder);
    /// Shows the current folder again; nothing while search results are shown.
    void reload();
    void reapply();
    void showMessage(const QString& key);
    void applyLanguage();
    /// Folders listed together with the shown one (the volume trashes with the user's trash).
    void setAdditionalFolders(std::function<QStringList(const QString&)> folders);
    void setTrashFolder(std::optional<QString> path) { m_trashFolder = std::move(path); }

    // Presentation
    void sortAscending(bool ascending);
    void sortBy(explorer::SortField field);
    /// The sort the window restores from its settings: never reported back.
    void applySort(explorer::ListingSortOrder sort);
    void toggleFilter(FilterFlag flag);
    void applyPresentation(const explorer::ExplorerSettings& settings);
    /// A kind column left at the core's default width is widened to `commonKindWidth`.
    void installColumns(const explorer::ColumnLayout& layout);
    explorer::ColumnLayout columnLayout() const;
    /// The fill column (the name, else the leftmost shown) takes the width the others leave free in the table, down
    /// to its minimum, as the layout installs it: the columns reach the table's right edge. `onlyGrow` keeps a fill
    /// column wider than that as it is (one the user widened, or fitted to its names).
    void fillFreeWidth(bool onlyGrow = false);
    /// Wide enough for the kinds of common files and folders, as this listing words them, in the table's font.
    double commonKindWidth() const;
    void reveal(qsizetype entry);

    // Selection and search
    void select(qsizetype entry, bool extending);
    void toggleCheckbox(qsizetype entry);
    void selectEverything();
    void clearSelection();
    void headerCheckboxClicked();
    void openFocused();
    /// Selected once listed: one path waits through later listings until it appears.
    void setPendingSelection(std::optional<QString> path) { m_pendingSelect = std::move(path); }
    void beginSearch();
    void showSearchResults(const QList<explorer::SearchHit>& hits);
    void endSearch();
    /// Cleared by the window when its search finishes or is cancelled.
    void setSearchRunning(bool running);
    /// The window's operation touched these items: those of them shown as search hits that are no longer there
    /// (moved, put in the trash, deleted) leave the hits, now and in later deliveries of the same search. Looked
    /// at off the window's thread.
    void dropGoneSearchHits(const QStringList& paths);

    // In-place rename
    /// Begins editing the entry's name in the details table; nothing for an entry not listed, in search results,
    /// in a folder that cannot be written, with the rename command hidden, or while another rename runs.
    void beginRename(qsizetype entry);
    /// The rename key and the rename commands: the cursor's item, else the lowest selected one.
    void renameSelected();
    bool isRenaming() const { return m_renamingPath.has_value(); }
    RenameField* renameField() const { return m_renameField; }
    /// Asked when a rename would begin; none takes the folder as writable.
    void setFolderWritable(std::function<bool()> writable) { m_isFolderWritable = std::move(writable); }
    void setRenameHidden(bool hidden) { m_renameHidden = hidden; }
    /// Tests replace the system beep of a refused name.
    void setRenameBeep(std::function<void()> beep) { m_renameBeep = std::move(beep); }
    /// How long a slow second click on the name waits for a double click before renaming; none takes the
    /// system's double-click interval.
    void setClickToRenameInterval(std::optional<int> milliseconds) { m_clickToRenameInterval = milliseconds; }
    bool isClickToRenamePending() const;
    /// Starts renaming the item at `path` after the double-click interval, when it is then still listed and the
    /// only selected item; a newer call replaces a waiting one. The grid's click-to-rename comes here too.
    void scheduleRenameOnClick(const QString& path);
    void cancelRenameOnClick();
    /// The item renamed in place as soon as a listing holds it (a new item); search results drop it.
    void setPendingEdit(std::optional<QString> path) { m_pendingEdit = std::move(path); }
    std::optional<QString> pendingEdit() const { return m_pendingEdit; }
    /// Creates a new item of the kind under a free untitled name in the shown folder, through the runner, and
    /// renames it in place once it is listed. Nothing without a runner or a folder.
    void createItem(explorer::NewItemKind kind);

    // Operations
    /// The window's runner renames, creates, undoes and redoes; `undoStack` is the one it records into, which
    /// decides whether undo and redo are enabled. None: names are edited but never committed.
    void setRunner(OperationRunner* runner, explorer::UndoStack* undoStack);
    /// The modifier that makes a click a Command click comes from the explorer's shortcut policy.
    void setShortcutPolicy(ShortcutPolicy policy);
    /// Puts the keyboard on the surface the view mode shows, when the pane is on screen.
    void focus();

    // The mouse in the table
    /// Makes exactly these entries the selection (those not listed are dropped); the cursor goes to the highest.
    void applyMarquee(const QList<qsizetype>& entries);
    bool isMarqueeActive() const { return m_tableMarquee.has_value(); }
    /// The files of the rows a drag carries, each once; none when no row is an item. A drag that starts stops
    /// the press from opening or renaming.
    QMimeData* dragData(const QModelIndexList& rows);
    MarqueeOverlay* marqueeOverlay() const { return m_marqueeOverlay; }

    // The marks of cut and copied items
    void setClipboard(explorer::ClipboardState clipboard);
    const explorer::ClipboardState& clipboard() const { return m_clipboard; }
    /// This window's cut stopped being valid: every other listing drops its cut marks.
    void postCutCancelled();

    // What it shows
    std::optional<QString> currentFolder() const { return m_currentFolder; }
    /// Empty while a fresh folder's listing is being presented in the background, which holds it; see `rawCount`.
    const QList<explorer::FileEntry>& rawEntries() const { return m_rawEntries; }
    qsizetype rawCount() const { return m_rawLoan ? m_rawLoanCount : m_rawEntries.size(); }
    const QList<explorer::FileEntry>& entries() const { return m_entries; }
    const QList<explorer::ItemGroup>& groups() const { return m_groups; }
    const ListingRowMap& rows() const { return *m_rows; }
    const explorer::SelectionModel& selection() const { return m_selection; }
    std::optional<qsizetype> cursor() const { return m_cursor; }
    QStringList selectedPaths() const;
    std::optional<qsizetype> entryIndex(const QString& path) const;
    std::optional<QString> messageKey() const { return m_messageKey; }
    bool isShowingTrashNotice() const { return m_showingTrashNotice; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool isSearching() const { return m_isSearching; }
    /// Whether the search shown is still marked running (cleared when it finishes or is cancelled).
    bool isSearchRunning() const { return m_isSearchRunning; }
    qint64 generation() const { return m_generation; }
    qsizetype distinctItemCount() const { return m_distinctItemCount; }
    explorer::ListingSortOrder sort() const { return m_sort; }
    explorer::ListingFilter filter() const { return m_filter; }
    explorer::ViewMode viewMode() const { return m_viewMode; }
    explorer::GroupField groupField() const { return m_groupField; }
    std::optional<explorer::HeaderCheckboxState> headerCheckboxState() const;
    /// How many presentations ran off the window's thread.
    qint64 backgroundPresentations() const { return m_backgroundPresentations; }
    /// The message's wrapping width: the view's width less 32, at most 420, 0 when that is not positive.
    int messageWrapWidth() const { return m_messageWrapWidth; }
    static int messageWrapWidthFor(int viewWidth);
    /// The locale of the suite's chosen language, else the system's: dates, numbers and group titles.
    static QLocale listLocale();
    ListTableView* table() const { return m_table; }
    ListTableModel* model() const { return m_model; }
    ListHeaderView* header() const { return m_header; }
    ListGridView* grid() const { return m_grid; }
    ListCellDelegate* cellDelegate() const { return m_delegate; }

    // The grid and the listing-wide services (ListViewController+Grid.cpp)
    /// Sizes the details columns to the texts of the visible rows and the 200 after them.
    void fitColumns();
    /// The window's layout; an empty order is ignored, the sort survives.
    void applyColumnLayout(const explorer::ColumnLayout& layout);
    struct StatusCounts {
        qsizetype items = 0;
        qint64 selected = 0;
        std::optional<qint64> bytes;
    };
    StatusCounts statusCounts() const;
    /// The grid's context menu, built once the selection fits the click; none shows no menu. Unset, the grid shows
    /// the listing's own context menu.
    void setContextMenuFactory(std::function<QMenu*()> factory) { m_contextMenuFactory = std::move(factory); }
    void moveCursor(KeyCode key, explorer::ArrowModifier modifier, const explorer::GridFlow& flow);
    QMenu* gridMenu(std::optional<qsizetype> index) override;
    Qt::DropAction gridValidateDrop(const DraggingInfo& info, std::optional<qsizetype> index,
                                    bool controlHeld) override;
    bool gridAcceptDrop(const DraggingInfo& info, std::optional<qsizetype> index, bool controlHeld) override;

Q_SIGNALS:
    /// The first arrow key in an icon mode (once per listing).
    void iconArrowKeysPressed();
    void zoomScrollRequested(double amount);
    void zoomMagnifyRequested(double amount);
    void openRequested(const qv::explorer::FileEntry& entry);
    /// While search results are shown, opening reveals the hit in its folder instead.
    void revealResultRequested(const qv::explorer::FileEntry& entry);
    void statusChanged();
    void commandStateChanged();
    void columnLayoutChanged(const qv::explorer::ColumnLayout& layout);
    void sortChanged(qv::explorer::ListingSortOrder sort);
    void filterChanged(qv::explorer::ListingFilter filter);
    /// A built listing was adopted (the folder's, or search results).
    void listingAdopted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> load(QPointer<ListViewController> self, QString folder, qint64 serial);
    static QCoro::Task<> dropGoneSearchHits(QPointer<ListViewController> self, QStringList paths, qint64 search);
    void forgetSearchHits();
    static QCoro::Task<> presentInBackground(QPointer<ListViewController> self, PresentationInput input,
                                             qint64 generation, std::unique_ptr<LayoutMemory> memory,
                                             std::optional<qint64> loan);
    void beginLoading();
    void apply(QList<explorer::FileEntry> entries);
    /// Every change of the raw listing goes through here: a listing still lent is then not taken back.
    void setRawEntries(QList<explorer::FileEntry> entries);
    void takeRawBack(QList<explorer::FileEntry> raw, qint64 loan);
    void showFailure(std::optional<explorer::FileSystemError> error);
    /// The table's accessible description says how many items it lists, and its change announces a new listing.
    void describeListing();
    void adopt(BuiltListing built, qint64 generation);
    void clearListing();
    void hideMessage();
    /// The notice's words are also what assistive tools read for it.
    void setMessageText(const QString& text);
    void setSettingsButtonText();
    void nameForAssistiveTools();
    QHash<QString, QString> kindTexts();
    void tableSortDidChange(explorer::ListingSortOrder sort);
    void headerSectionClicked(int section);
    void updateSortIndicator();
    void rebuildRows();
    void refreshSurfaces();
    void spanHeaderRows();
    void syncSelection();
    void updateHeaderCheckbox();
    void applyPendingSelection();
    void applyViewMode();
    std::optional<qsizetype> firstVisibleEntry() const;
    void pushPresentation();
    void cutCancelledElsewhere(const QObject* sender);
    void adoptTableSelection();
    void setHoveredRow(int row);
    /// Says on the listing's log, once its paint is done, that an adopted listing's rows are on screen.
    void announceRowsDrawn();
    /// The header section of the fill column; -1 when every column is hidden.
    int fillSection() const;
    void endRename(bool cancelled);
    void commitRename(const QString& path, const QString& name);
    void restoreLabel(const QString& path);
    void clickToRenameElapsed();
    void runDeferredReload();
    void openPendingEdit();
    void focusSurfaceIfNeeded();
    QWidget* surface() const;
    void openEntry(qsizetype entry);

    // ListTableHandler: the table's events
    Press tableMousePressed(const QMouseEvent& event, int clickCount) override;
    void reconcileSelectionAfterTracking() override;
    bool hasPendingRowPress() const override { return m_pendingRowPress.has_value(); }
    void updateRowPress(const QMouseEvent& event) override;
    void endRowPress(const QMouseEvent& event) override;
    bool hasTableMarquee() const override { return m_tableMarquee.has_value(); }
    void tableMarqueeStep(const QMouseEvent& event) override;
    void endTableMarquee(const QMouseEvent& event) override;
    QMimeData* tableDragData(const QModelIndexList& rows) override { return dragData(rows); }
    bool handleKeyDown(const QKeyEvent& event) override;
    bool isEditActionEnabled(ListEditAction action) const override;
    void performEditAction(ListEditAction action) override;
    void rowCheckboxClicked(int row) override;
    void tableContextMenuRequested(const QPoint& viewportPosition) override;

    void beginRowPress(const QPoint& contentPoint, qsizetype entry, explorer::ClickModifier modifier);
    void marqueeStep(const QPoint& viewportPosition);
    void abandonTableMarquee();
    void showMarqueeOverlay(const QRect& contentRect);
    /// The name cell's icon and drawn text, where a press starts a drag; the drawn text alone.
    bool hitsHandle(const QPoint& viewportPosition, int row) const;
    bool hitsNameText(const QPoint& viewportPosition, int row) const;

    Services m_services;
    std::unique_ptr<explorer::ThumbnailStore> m_ownThumbnails;
    ListTableView* m_table = nullptr;
    ListTableModel* m_model = nullptr;
    ListHeaderView* m_header = nullptr;
    ListCellDelegate* m_delegate = nullptr;
    ListGridView* m_grid = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_settingsButton = nullptr;

    std::function<QStringList(const QString&)> m_additionalFolders;
    std::optional<QString> m_trashFolder;
    std::optional<QString> m_currentFolder;
    QList<explorer::FileEntry> m_rawEntries;
    /// A fresh folder's raw listing is lent whole to its presentation, so that it is sorted where it lies: the
    /// serial of that listing while it is out (m_rawEntries is empty meanwhile), and its size.
    std::optional<qint64> m_rawLoan;
    qsizetype m_rawLoanCount = 0;
    qint64 m_rawSerial = 0;
    /// A re-application asked for while the listing was out runs once it is back.
    bool m_reapplyAfterLoan = false;
    QList<explorer::FileEntry> m_entries;
    /// Made with m_entries, off the window's thread for a big folder.
    EntryIndex m_index;
    QList<explorer::ItemGroup> m_groups;
    /// Shared with the table's model.
    std::shared_ptr<const ListingRowMap> m_rows = std::make_shared<const ListingRowMap>();
    explorer::SelectionModel m_selection;
    std::optional<qsizetype> m_cursor;
    explorer::ListingFilter m_filter;
    explorer::ListingSortOrder m_sort;
    bool m_isApplyingSort = false;
    /// A new order is being presented: once adopted, the selected item it moved is scrolled back into view.
    bool m_revealsSelectionOnAdopt = false;
    void revealSelection();
    explorer::ViewMode m_viewMode = explorer::ViewMode::details;
    explorer::GroupField m_groupField = explorer::GroupField::none;
    explorer::IconStyle m_iconStyle = explorer::IconStyle::byType;
    bool m_showsTooltips = true;
    bool m_showsExtensions = true;
    bool m_opensOnSingleClick = false;
    bool m_usesCheckboxes = false;
    bool m_isSearching = false;
    bool m_isSearchRunning = false;
    QHash<QString, QString> m_searchInnerPaths;
    // The hits as the search last delivered them, those found gone since, and which search they are of.
    QList<explorer::SearchHit> m_searchHits;
    QSet<QString> m_goneSearchHits;
    qint64 m_searchSerial = 0;
    QStringList m_selectionBeforeSearch;
    std::optional<QString> m_pendingSelect;
    QStringList m_pendingSelectList;
    QHash<QString, QString> m_kindTextCache;
    qint64 m_generation = 0;
    qint64 m_loadSerial = 0;
    std::stop_source m_loadStop;
    qsizetype m_distinctItemCount = 0;

    /// Calls `visit` with each selected item once, in display order, until it answers false. Only a listing where an
    /// item shows more than once (grouped by tag) pays for a set of the paths already seen.
    template <typename Visit>
    void forEachSelectedEntry(Visit visit) const
    {
        const bool mayRepeat = m_distinctItemCount != m_entries.size();
        QSet<QString> seen;
        for (const qint64 index : m_selection.selected()) {
            if (index < 0 || index >= m_entries.size())
                continue;
            const explorer::FileEntry& entry = m_entries[qsizetype(index)];
            if (mayRepeat) {
                if (seen.contains(entry.id))
                    continue;
                seen.insert(entry.id);
            }
            if (!visit(entry))
                return;
        }
    }
    bool m_hasLoaded = false;
    /// The rows of a listing adopted but not yet painted, while the listing's log is on.
    std::optional<qsizetype> m_rowsToAnnounce;
    bool m_isInstallingColumns = false;
    bool m_syncingTable = false;
    std::optional<QString> m_messageKey;
    bool m_showingTrashNotice = false;
    int m_messageWrapWidth = 0;
    qint64 m_backgroundPresentations = 0;
    explorer::ClipboardState m_clipboard;

    QPointer<RenameField> m_renameField;
    std::optional<QString> m_renamingPath;
    std::function<bool()> m_isFolderWritable;
    std::function<void()> m_renameBeep;
    bool m_renameHidden = false;
    /// What arrived while a name was edited, applied once the edit ends.
    std::optional<std::pair<BuiltListing, qint64>> m_listingAfterRename;
    bool m_reloadAfterRename = false;
    QTimer* m_clickToRename = nullptr;
    std::optional<QString> m_clickToRenamePath;
    std::optional<int> m_clickToRenameInterval;
    std::optional<QString> m_pendingEdit;
    QPointer<OperationRunner> m_runner;
    QPointer<explorer::UndoStack> m_undoStack;
    ShortcutPolicy m_shortcutPolicy;

    /// A press on a row away from its icon and name, until it moves far enough to become a marquee.
    struct PendingRowPress {
        QPoint origin;  ///< table (content) coordinates
        QString path;
        explorer::ClickModifier modifier = explorer::ClickModifier::none;
        explorer::SelectionModel::Indices base;
    };
    struct TableMarquee {
        QPoint origin;
        /// Kept selected under the marquee: the selection at its start for a Command marquee.
        explorer::SelectionModel::Indices base;
    };
    /// What click-to-rename needs of a plain press on a row's icon or name once the table has tracked it.
    struct ClickCandidate {
        QString path;
        int clickCount = 0;
        bool wasSoleSelection = false;
        bool hitName = false;
    };
    std::optional<PendingRowPress> m_pendingRowPress;
    std::optional<TableMarquee> m_tableMarquee;
    QPointer<MarqueeOverlay> m_marqueeOverlay;
    std::optional<qsizetype> m_trackingClickRow;
    std::optional<ClickCandidate> m_clickCandidate;
    bool m_didStartDrag = false;
    /// The item of the last plain press on a row, while no press of another kind came after it.
    std::optional<QString> m_lastPlainPress;
    bool isSecondClickOn(qsizetype entry) const;

    // The grid
    void wireGrid();
    void pushGridPresentation();
    QString gridDisplayName(const explorer::FileEntry& entry) const override;
    bool gridIsDimmed(const QString& path) const override { return m_clipboard.isDimmed(path); }
    QIcon gridIcon(const explorer::FileEntry& entry) const override;
    bool gridKeyDown(const QKeyEvent& event) override { return handleKeyDown(event); }
    bool gridIsEditActionEnabled(ListEditAction action) const override { return isEditActionEnabled(action); }
    std::optional<QString> gridDragItem(qsizetype index) override;
    bool gridIsDropTarget(qsizetype index) const override;
    bool m_didReportIconArrowKeys = false;
    std::function<QMenu*()> m_contextMenuFactory;
    // ---- File commands, context menu, drag and drop and keys ----
public:
    /// What the listing asks of its window; a missing question answers no (an unset `isFolderWritable` is the
    /// rename writability set by `setFolderWritable`), a missing submenu leaves its head out.
    struct WindowSources {
        std::function<bool(const QString& folder)> isFavorite;
        std::function<bool(const QStringList& paths)> canRestoreFromTrash;
        /// Whether the items lie in a trash (then they can only be deleted for good).
        std::function<bool(const QStringList& paths)> isSelectionInTrash;
        /// Whether the shown folder is a trash, and whether it holds items.
        std::function<std::pair<bool, bool>()> trashFolderState;
        /// Submenus owned by the caller of the menu; the built menu takes them over.
        std::function<QMenu*(const QString& folder)> optimizeSubmenu;
        std::function<QHash<explorer::CommandID, QMenu*>()> presentationSubmenus;
        std::function<QMenu*(const QStringList& paths)> quickActionsSubmenu;
        /// The window's cache of ejectable volumes; none while it is still finding out, and then
        /// `ejectabilityChanged()` follows.
        std::function<std::optional<bool>(const QString& volume)> isEjectable;
        /// Whether the clipboard holds files; the listing's own mirror answers when unset.
        std::function<bool()> clipboardHasFiles;
    };
    void setWindowSources(WindowSources sources) { m_sources = std::move(sources); }
    /// The window learnt whether more volumes can be ejected: an open menu of a volume not known then gains Eject.
    void ejectabilityChanged();
    /// Commands never shown in the listing's menus and whose keys do nothing.
    void setHiddenCommands(QSet<explorer::CommandID> commands);
    const QSet<explorer::CommandID>& hiddenCommands() const { return m_hiddenCommands; }
    /// The programs and boxes the commands use; tests give their own.
    struct CommandServices {
        std::shared_ptr<ExternalApps> apps;
        std::shared_ptr<ExplorerDialogs> dialogs;
        /// Opens a terminal in the folder, and a file in its default application (through `apps` when unset).
        std::function<void(const QString& folder)> openInTerminal;
        std::function<void(const QString& path)> openWithDefault;
        /// Sets the desktop picture; none (with the reason shown) when it could not.
        std::function<std::optional<explorer::OperationError>(const QString& path)> setDesktopPicture;
        /// Starts the mail program with the files attached; false when it could not be started.
        std::function<bool(const QStringList& paths)> mailFiles;
        /// Presents items in the preview panel; false when it cannot.
        std::function<bool(const QStringList& paths, QWidget* window)> quickLook;
        /// Shows a context menu or the share picker at a global position; it deletes itself once closed.
        std::function<void(QMenu* menu, const QPoint& global)> showMenu;
    };
    void setCommandServices(CommandServices services);
    PasteboardMirror* mirror() const { return m_mirror; }

    // Views of the selection: each item once, in display order.
    QList<explorer::FileEntry> selectedEntries() const;
    std::optional<explorer::FileEntry> singleSelectedEntry() const;
    std::optional<explorer::FileEntry> focusedEntry() const;
    explorer::SelectionKind::Value selectionKind() const;
    QSet<explorer::ContentClass> selectionContentClasses();
    /// A folder directly inside a mount parent, "/", or a phone's storage root.
    static bool isVolume(const QString& path);

    // Commands
    /// Runs one command on the selection; a menu's commands carry its target.
    void perform(explorer::CommandID command, std::optional<explorer::MenuTarget> target = std::nullopt);
    void setClipboard(const QStringList& paths, explorer::ClipboardMode mode);
    void paste(const QString& folder);
    void copyPaths(const QStringList& paths);
    void cancelPendingCut();
    void refreshDimming();
    void copyContentsOfSelection();
    void deleteSelection(bool permanent);
    void compressSelection();
    /// The share picker at the selection (or at `anchor`, in global coordinates, when given).
    void shareSelection(std::optional<QRect> anchor = std::nullopt);
    /// The selection's place on screen, in global coordinates.
    QRect selectionAnchor() const;
    /// Why copying contents failed: the text key's ending ("tooLarge", "notText", "vanished").
    enum class CopyContentsFailure { tooLarge, notText, vanished };
    /// Reads and decodes a file for Copy contents, off the window's thread.
    static QCoro::Task<Expected<QString, CopyContentsFailure>>
    readTextContents(std::shared_ptr<const explorer::FileSystemService> fs, QString path);

    // The context menu
    /// The menu of the current selection; none when nothing is left. The caller owns it.
    std::unique_ptr<QMenu> makeContextMenu();
    /// The table's menu for a secondary click at a viewport position, which first selects the row under it.
    std::unique_ptr<QMenu> contextMenu(const QPoint& viewportPosition);
    explorer::MenuTarget menuTarget() const;
    std::optional<explorer::MenuTarget> pendingMenuTarget() const { return m_pendingMenuTarget; }
    /// The Open With submenu of the one selected file, for the window's menus.
    std::unique_ptr<QMenu> openWithSubmenu();

    // Drags and drops on the table
    bool isDuplicateInDrag(qsizetype entry) const;
    bool acceptsPromise(const QString& destination) const;
    /// Where a drop at a row lands: the folder row's folder when `onRow`, else the shown folder.
    std::optional<QString> dropDestination(int row, bool onRow) const;
    struct TableDropAnswer {
        Qt::DropAction action = Qt::IgnoreAction;
        /// The row highlighted; -1 for the whole table.
        int row = -1;
    };
    TableDropAnswer validateTableDrop(const QMimeData* data, DragOperations sourceMask, qint64 dragSequence, int row,
                                      bool onRow, bool controlHeld);
    bool acceptTableDrop(const QMimeData* data, DragOperations sourceMask, qint64 dragSequence, int row, bool onRow,
                         bool controlHeld);
    DragSessionCache* dragSession() const { return m_dragSession; }

    // Keys
    /// A key press on the listing, as the table and the grid pass it on; true when it was used.
    bool handleListKey(const QKeyEvent& event) { return handleKeyDown(event); }
    /// Backspace and Escape from the tree; every other key is left to the tree.
    bool handleKeyFromTree(const QKeyEvent& event);
    void move(explorer::ExplorerAction::Direction direction, bool extending);
    void jump(const QString& character);

Q_SIGNALS:
    void openInTargetRequested(const QString& path, qv::explorer::OpenTarget target);
    /// Back, forward and up: the window navigates.
    void navigateRequested(const qv::explorer::ExplorerAction& action);
    void focusPathBarRequested();
    void addFavoriteRequested(const QString& path);
    void removeFavoriteRequested(const QString& path);
    void restoreFromTrashRequested(const QStringList& paths);
    void emptyTrashRequested();
    void propertiesRequested(const QString& path);
    void ejectRequested(const QString& path);
    /// A paste this listing started has finished.
    void pasteFinished();
    /// A paste (`pasting`) or a new item was asked for in a trash, where nothing can be put.
    void refusedInTrash(bool pasting);

private:
    bool performAction(const explorer::ExplorerAction& action);
    /// A trash or a folder inside one: nothing is created or pasted there.
    bool refusesNewItems(const QString& folder) const;
    std::optional<QString> terminalFolder(const std::optional<explorer::MenuTarget>& target) const;
    void createShortcuts();
    void playSelection();
    void setSelectionAsWallpaper();
    void rotateSelection(int quarterTurns);
    void chooseOpenWith(std::optional<QString> id);
    void showError(const QString& message);
    std::optional<int> tableDragEvent(QDropEvent& event, bool drop) override;
    void tableDragLeft() override;
    void initCommands();
    static QCoro::Task<> runPaste(QPointer<ListViewController> self, QString folder);
    static QCoro::Task<> runCopyContents(QPointer<ListViewController> self, QString path, QString name);
    static QCoro::Task<> runShortcuts(QPointer<ListViewController> self, QStringList paths, QString suffix);
    static QCoro::Task<> runChooseApplication(QPointer<ListViewController> self, QString path);

    WindowSources m_sources;
    CommandServices m_commandServices;
    QSet<explorer::CommandID> m_hiddenCommands;
    PasteboardMirror* m_mirror = nullptr;
    DragSessionCache* m_dragSession = nullptr;
    std::optional<explorer::MenuTarget> m_pendingMenuTarget;
    /// The menu built while the window did not know whether its volume can be ejected.
    UndecidedEjectMenu m_undecidedEject;
    QHash<QString, explorer::ContentClass> m_contentClassCache;
    std::optional<qint64> m_tableDragSequence;
};

}  // namespace qv::explorerapp
