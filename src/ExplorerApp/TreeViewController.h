#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "ExplorerApp/DragOperations.h"
#include "ExplorerApp/UndecidedEjectMenu.h"
#include "ExplorerCore/Coalescer.h"
#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/OperationReport.h"
#include "ExplorerCore/TreeExpansionPolicy.h"
#include "ExplorerCore/TreeFolderWatch.h"
#include "ExplorerCore/TreeNode.h"

class QIcon;
class QKeyEvent;
class QMenu;
class QMimeData;

namespace QCoro {
template <typename T>
class Task;
}

namespace qv::explorer {
class FileSystemService;
class FolderEventStream;
class TreeModel;
}  // namespace qv::explorer

namespace qv::explorerapp {

class DragSessionCache;
class ExplorerOutlineView;
class OperationRunner;
class RenameField;
class TreeOutlineModel;

/// The navigation sidebar of an explorer window: the tree model's sections in one outline, folders read when
/// first opened and filtered like the listing, the user's expansions remembered apart from the controller's own,
/// open folders watched (the unread rows in sight looked into again as they scroll into view, as the pointer
/// reaches one and as the window comes back), the window's folder revealed, rows dragged out and dropped on, a
/// context menu per row and folders renamed in place. What the user chooses reaches the window by signals; what the
/// tree asks of the window comes through `WindowSources`.
class TreeViewController final : public QWidget {
    Q_OBJECT

public:
    TreeViewController(explorer::TreeModel* model, std::shared_ptr<const explorer::FileSystemService> fs,
                       QWidget* parent = nullptr);
    ~TreeViewController() override;

    ExplorerOutlineView* view() const { return m_view; }
    TreeOutlineModel* outline() const { return m_outline; }
    const QList<explorer::TreeNode::Ptr>& roots() const { return m_roots; }

    /// False in a folder-picking window: This computer cannot be chosen.
    void setAllowsComputerLocation(bool allows) { m_allowsComputer = allows; }
    bool allowsComputerLocation() const { return m_allowsComputer; }
    /// The window's runner: drops, the trash row and renames go through it; without one they are refused.
    void setRunner(OperationRunner* runner);
    /// Commands the window leaves out of every row's menu.
    void setHiddenCommands(QSet<explorer::CommandID> commands) { m_hiddenCommands = std::move(commands); }

    /// What the tree's menus ask of the window; a missing one answers no (no paste, no submenu, not ejectable, and
    /// the trash's own content decides whether it is empty).
    struct WindowSources {
        std::function<bool()> clipboardHasContent;
        std::function<bool(const QString& trash)> trashHasContent;
        /// A submenu owned by the caller of the menu; none leaves the command out.
        std::function<QMenu*(const QString& folder)> optimizeSubmenu;
        std::function<QMenu*(const QString& folder)> quickActionsSubmenu;
        /// The window's cache of ejectable volumes; none while it is still finding out, and then
        /// `ejectabilityChanged()` follows.
        std::function<std::optional<bool>(const QString& volume)> isEjectable;
        /// The refused favorites drop; the application's beep when empty.
        std::function<void()> beep;
    };
    void setWindowSources(WindowSources sources) { m_sources = std::move(sources); }
    /// The window learnt whether more volumes can be ejected: an open menu of a volume not known then gains Eject.
    void ejectabilityChanged();

    /// Rebuilds the rows from the model's roots, keeping the headers' expansion; `rereadingLoaded` reads every
    /// loaded folder again (the window's refresh), else only the window's folder with its open subfolders.
    void reloadRoots(bool rereadingLoaded = false);
    /// Names the tree in the language of now.
    void applyLanguage();
    void reloadFavorites();
    void reloadRecents();
    void applyFilter(explorer::ListingFilter filter);
    const explorer::ListingFilter& filter() const { return m_filter; }
    /// The children the filter lets through, cached per node until its children change.
    QList<explorer::TreeNode::Ptr> visibleChildren(const explorer::TreeNode::Ptr& node);
    int visibleChildrenFilterCount() const { return m_filterCount; }
    /// Every loaded node showing the folder.
    QList<explorer::TreeNode::Ptr> nodesAt(const QString& url) const;
    /// The roots, each locations header followed by its This computer node.
    void readTrash();
    QList<explorer::TreeNode::Ptr> defaultNodes() const;
    /// Reads the node's folder through the model and opens its row.
    void loadAndExpand(const explorer::TreeNode::Ptr& node);
    /// Whether a read of the node's folder is under way.
    bool isLoading(const explorer::TreeNode::Ptr& node) const { return m_loading.value(node.get()) > 0; }

    /// Opens the rows above the folder, short of one the user collapsed, and selects the deepest row reached; a
    /// newer reveal wins.
    void reveal(const QString& url);
    const std::optional<QString>& revealedURL() const { return m_revealed; }
    /// The window's current folder without a reveal (a later roots reload reveals it).
    void setRevealedURL(std::optional<QString> url) { m_revealed = std::move(url); }

    /// Where watching takes its clock, its delayed runs and the remote mount points from; tests give their own.
    /// `remoteMounts` runs off the window's thread.
    struct WatchSources {
        explorer::Coalescer::Now now = explorer::Coalescer::systemNow();
        explorer::Coalescer::Schedule schedule = explorer::Coalescer::mainQueueSchedule();
        std::function<QStringList()> remoteMounts;
    };
    /// Before the first watch; the default leaves remote mount points to the suite's mount table.
    void setWatchSources(WatchSources sources);
    /// Reads the folder again in every row showing it (deep: their open subfolders too), keeping open rows open.
    void refreshFolder(const QString& url, bool deep);
    /// After an operation: reads the folders again and opens a moved or renamed folder's open rows at its new place.
    void refreshFolders(const QStringList& urls, const QList<explorer::ItemOutcome>& outcomes);
    /// The window closes: no watch stays and none starts.
    void stopWatchingFolders();
    const explorer::TreeFolderWatch::Plan& watchPlan() const { return m_watchPlan; }
    /// Plans computed so far, the ones dropped included.
    int watchGeneration() const { return m_watchGeneration; }
    /// The open, read folders that are watched, each once.
    QSet<QString> expandedFolderPaths() const;

    void highlight(const explorer::TreeNode::Ptr& node);
    void restoreHighlight();

    std::optional<QString> navigationURL(const explorer::TreeNode& node) const;
    QString tooltip(const explorer::TreeNode& node) const;
    QIcon image(const explorer::TreeNode& node) const;
    /// The tree's own keys; false lets the outline handle the key.
    bool handleKey(QKeyEvent* event);
    bool removeSelectedFavorite();
    /// A click on a row; `onTriangle` when it fell on the row's disclosure arrow.
    void handleClick(const explorer::TreeNode::Ptr& node, bool onTriangle);
    void handleDoubleClick(const explorer::TreeNode::Ptr& node, bool onTriangle);

    explorer::TreeNode::Ptr selectedNode() const;
    bool isExpanded(const explorer::TreeNode::Ptr& node) const;
    const explorer::TreeExpansionPolicy& expansionPolicy() const { return m_expansion; }
    /// Opens or closes a row as the user would.
    void setExpandedByUser(const explorer::TreeNode::Ptr& node, bool expanded);

    // Dragging out and dropping in.
    /// The text/uri-list of a row that can be dragged: one with a path that is no header.
    QMimeData* dragData(const explorer::TreeNode::Ptr& node) const;
    /// Where a drop lands after the tree moved it: a node and a child index (-1: onto the node itself).
    struct DropTarget {
        explorer::TreeNode::Ptr node;
        int childIndex = -1;
    };
    struct DropAnswer {
        Qt::DropAction action = Qt::IgnoreAction;
        DropTarget target;
    };
    /// Every movement of a drag over a row (none: beside the rows); `controlHeld` swaps copy and move.
    DropAnswer validateDrop(const QMimeData* data, DragOperations sourceMask, qint64 dragSequence,
                            const explorer::TreeNode::Ptr& node, int childIndex, bool controlHeld);
    bool acceptDrop(const QMimeData* data, DragOperations sourceMask, qint64 dragSequence,
                    const explorer::TreeNode::Ptr& node, int childIndex, bool controlHeld);
    DragSessionCache* dragSession() const { return m_dragSession; }
    /// Whether these items may go to the trash: none is "/", a mount point, the home folder or the trash.
    bool canTrash(const QStringList& paths) const;

    // The context menu and the in-place rename.
    /// The menu of a row, or none; the caller shows it and deletes it, then calls `menuClosed`.
    QMenu* contextMenu(const explorer::TreeNode::Ptr& node);
    void menuClosed();
    const std::optional<QString>& menuURL() const { return m_menuURL; }
    explorer::TreeNode::Ptr menuNode() const { return m_menuNode.lock(); }
    void beginRename(const explorer::TreeNode::Ptr& node);
    bool isRenaming() const { return m_renamingNode != nullptr; }
    RenameField* renamingField() const;
    explorer::TreeNode::Ptr renamingNode() const { return m_renamingNode; }
    /// The rows above the one being renamed, nearest first.
    QList<explorer::TreeNode::Ptr> ancestorsOfRenamingRow() const;

Q_SIGNALS:
    void folderSelected(const QString& url);
    void fileSelected(const QString& url);
    void fileActivated(const QString& url);
    /// Backspace and Escape belong to the window's list; the receiver sets `handled`.
    void listKey(QKeyEvent* event, bool* handled);
    /// A command of a row's menu, other than Rename, for the window to run.
    void menuAction(qv::explorer::CommandID command, const QString& url);
    void rootsReloaded();
    /// A node's name began or ended being edited.
    void renamingChanged();
    /// A folder's rows were read again.
    void folderRefreshed(const QString& url);
    /// Every folder of `refreshFolders` was read again and the moved folders' rows opened.
    void foldersRefreshed();
    /// A reveal ended, with or without a row selected.
    void revealFinished(const QString& url);
    void childrenLoaded(const std::shared_ptr<qv::explorer::TreeNode>& node);
    /// A computed watch plan was applied, or dropped because watching stopped or a newer one began.
    void watchPlanFinished(bool applied);
    /// The favorites drop ended (a newer one or the controller's end aside).
    void favoritesDropFinished(int accepted);

protected:
    bool event(QEvent* event) override;

private:
    struct VisibleEntry {
        std::weak_ptr<explorer::TreeNode> node;
        quint64 revision = 0;
        QList<explorer::TreeNode::Ptr> visible;
    };
    struct HighlightRestore {
        std::weak_ptr<explorer::TreeNode> node;
        std::optional<QString> revealed;
    };
    struct CarriedExpansion {
        explorer::TreeNode::Ptr parent;
        explorer::TreeNode::Ptr old;
        QString to;
        QList<QStringList> chains;
    };

    static QCoro::Task<void> runRootsReload(QPointer<TreeViewController> self, quint64 serial, bool rereading);
    static QCoro::Task<void> runReveal(QPointer<TreeViewController> self, QString url, quint64 serial);
    static QCoro::Task<void> runRefresh(QPointer<TreeViewController> self, QString url, bool deep);
    static QCoro::Task<void> runRefreshFolders(QPointer<TreeViewController> self, QStringList urls,
                                               QList<CarriedExpansion> carried,
                                               QList<std::pair<QString, QString>> moves);
    static QCoro::Task<void> runLoad(QPointer<TreeViewController> self, explorer::TreeNode::Ptr node, bool expand);
    static QCoro::Task<void> runPlan(QPointer<TreeViewController> self, QStringList paths, int generation);
    static QCoro::Task<void> runFavoritesDrop(QPointer<TreeViewController> self, QStringList paths, int childIndex,
                                              quint64 serial);
    static QCoro::Task<void> restoreExpansion(QPointer<TreeViewController> self, CarriedExpansion carried);
    void signalWatchUpdate();
    void updateFolderWatch();
    /// Looks again, once the events queued now are handled, into the folders of the unread rows in sight.
    void lookAgainIntoShownRows();
    void foldersChanged(const QList<explorer::TreeFolderWatch::Event>& events);
    QList<CarriedExpansion> expansionToCarry(const QList<std::pair<QString, QString>>& moves) const;
    void collectExpandedChains(const explorer::TreeNode::Ptr& node, const QStringList& prefix,
                               QList<QStringList>& into) const;
    void adoptRoots(QList<explorer::TreeNode::Ptr> roots, bool rereading);
    void expandDefaults(const QSet<QString>& known, const QSet<QString>& expanded);
    void expandProgrammatically(const explorer::TreeNode::Ptr& node);
    /// Shows the node's children again, keeping its row and its open subrows open.
    void reloadRow(const explorer::TreeNode::Ptr& node);
    /// Shows the nodes' children again; when the selected row went with them, the window's folder is found again,
    /// whichever read took the row away.
    void reloadRowsKeepingTheWindowsFolder(const QList<explorer::TreeNode::Ptr>& nodes);
    /// The ids of the open rows below `under` (the top level when invalid), at any depth under open rows.
    QSet<QString> openRowIds(const QModelIndex& under) const;
    /// Opens again the rows among `rows`, and below them, whose ids are in `ids`.
    void reopenRows(const QList<explorer::TreeNode::Ptr>& rows, const QSet<QString>& ids);
    void selectProgrammatically(const explorer::TreeNode::Ptr& node);
    void onExpansionChanged(const QModelIndex& index, bool expanded);
    void onSelectionChanged();
    void menuCommand(explorer::CommandID command);
    void cancelRename();
    void endRename(bool cancelled);
    void commitRename(const QString& name);
    /// Whether another item of the renamed row's folder holds `name` already.
    bool isNameTakenBeside(const explorer::TreeNode::Ptr& node, const QString& name) const;
    void beep() const;

    explorer::TreeModel* m_model;
    std::shared_ptr<const explorer::FileSystemService> m_fs;
    ExplorerOutlineView* m_view;
    TreeOutlineModel* m_outline;
    QList<explorer::TreeNode::Ptr> m_roots;
    quint64 m_rootsSerial = 0;
    quint64 m_revealSerial = 0;
    quint64 m_dropSerial = 0;
    /// Reads in flight per node.
    QHash<const explorer::TreeNode*, int> m_loading;
    explorer::TreeExpansionPolicy m_expansion;
    int m_programmaticExpansions = 0;
    explorer::ListingFilter m_filter;
    QHash<const explorer::TreeNode*, VisibleEntry> m_visibleCache;
    int m_filterCount = 0;
    bool m_allowsComputer = true;
    QPointer<OperationRunner> m_runner;
    QSet<explorer::CommandID> m_hiddenCommands;
    WindowSources m_sources;
    /// The menu built while the window did not know whether its volume can be ejected.
    UndecidedEjectMenu m_undecidedEject;
    bool m_isRevealing = false;
    bool m_shownRowsLookQueued = false;
    std::optional<QString> m_revealed;
    std::optional<HighlightRestore> m_highlightRestore;
    DragSessionCache* m_dragSession;
    std::optional<QString> m_menuURL;
    std::weak_ptr<explorer::TreeNode> m_menuNode;
    explorer::TreeNode::Ptr m_renamingNode;
    QPointer<RenameField> m_renamingField;
    bool m_isCancellingRename = false;
    WatchSources m_watchSources;
    explorer::FolderEventStream* m_folderStream = nullptr;
    explorer::TreeFolderWatch::Plan m_watchPlan;
    std::unique_ptr<explorer::Coalescer> m_watchUpdate;
    int m_watchGeneration = 0;
    bool m_watchStopped = false;
};

}  // namespace qv::explorerapp
