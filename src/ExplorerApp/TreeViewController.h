#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "ExplorerCore/Coalescer.h"
#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/TreeExpansionPolicy.h"
#include "ExplorerCore/TreeFolderWatch.h"
#include "ExplorerCore/TreeNode.h"

class QKeyEvent;
class QTreeView;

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

class TreeOutlineModel;

/// The navigation sidebar of an explorer window: the tree model's sections in one outline, folders read when
/// first opened and filtered like the listing, the user's expansions remembered apart from the controller's own,
/// and the chosen folder or file reported by signals.
class TreeViewController final : public QWidget {
    Q_OBJECT

public:
    TreeViewController(explorer::TreeModel* model, std::shared_ptr<const explorer::FileSystemService> fs,
                       QWidget* parent = nullptr);
    ~TreeViewController() override;

    QTreeView* view() const { return m_view; }
    TreeOutlineModel* outline() const { return m_outline; }
    const QList<explorer::TreeNode::Ptr>& roots() const { return m_roots; }

    /// False in a folder-picking window: This computer cannot be chosen.
    void setAllowsComputerLocation(bool allows) { m_allowsComputer = allows; }
    bool allowsComputerLocation() const { return m_allowsComputer; }
    /// The window's current folder; a later roots reload reveals it again.
    void setRevealedURL(std::optional<QString> url) { m_revealed = std::move(url); }
    const std::optional<QString>& revealedURL() const { return m_revealed; }

    /// Rebuilds the rows from the model's roots, keeping the headers' expansion.
    void reloadRoots();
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
    QList<explorer::TreeNode::Ptr> defaultNodes() const;
    /// Reads the node's folder through the model and opens its row.
    void loadAndExpand(const explorer::TreeNode::Ptr& node);
    /// Whether a read of the node's folder is under way.
    bool isLoading(const explorer::TreeNode::Ptr& node) const { return m_loading.value(node.get()) > 0; }

    /// Opens the rows above the folder, short of one the user collapsed, and selects the deepest row reached; a
    /// newer reveal wins.
    void reveal(const QString& url);

    /// Where watching takes its clock, its delayed runs and the remote mount points from; tests give their own.
    struct WatchSources {
        explorer::Coalescer::Now now = explorer::Coalescer::systemNow();
        explorer::Coalescer::Schedule schedule = explorer::Coalescer::mainQueueSchedule();
        std::function<QStringList()> remoteMounts = [] { return QStringList(); };
    };
    /// Before the first watch; the default leaves remote mount points to the suite's mount table.
    void setWatchSources(WatchSources sources);
    /// Reads the folder again in every row showing it (deep: their open subfolders too), keeping open rows open.
    void refreshFolder(const QString& url, bool deep);
    /// The window closes: no watch stays and none starts.
    void stopWatchingFolders();
    const explorer::TreeFolderWatch::Plan& watchPlan() const { return m_watchPlan; }
    /// How many plans were applied.
    int watchGeneration() const { return m_watchGeneration; }

    void highlight(const explorer::TreeNode::Ptr& node);
    void restoreHighlight();

    std::optional<QString> navigationURL(const explorer::TreeNode& node) const;
    QString tooltip(const explorer::TreeNode& node) const;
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

Q_SIGNALS:
    void folderSelected(const QString& url);
    void fileSelected(const QString& url);
    void fileActivated(const QString& url);
    /// Backspace and Escape belong to the window's list; the receiver sets `handled`.
    void listKey(QKeyEvent* event, bool* handled);
    void rootsReloaded();
    /// A folder's rows were read again.
    void folderRefreshed(const QString& url);
    /// A reveal ended, with or without a row selected.
    void revealFinished(const QString& url);
    void childrenLoaded(const std::shared_ptr<qv::explorer::TreeNode>& node);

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

    static QCoro::Task<void> runRootsReload(QPointer<TreeViewController> self, quint64 serial);
    static QCoro::Task<void> runReveal(QPointer<TreeViewController> self, QString url, quint64 serial);
    static QCoro::Task<void> runRefresh(QPointer<TreeViewController> self, QString url, bool deep);
    void signalWatchUpdate();
    void applyWatchPlan();
    static QCoro::Task<void> runLoad(QPointer<TreeViewController> self, explorer::TreeNode::Ptr node, bool expand);
    void adoptRoots(QList<explorer::TreeNode::Ptr> roots);
    void expandDefaults(const QSet<QString>& known, const QSet<QString>& expanded);
    void expandProgrammatically(const explorer::TreeNode::Ptr& node);
    void selectProgrammatically(const explorer::TreeNode::Ptr& node);
    void onExpansionChanged(const QModelIndex& index, bool expanded);
    void onCurrentChanged();
    bool eventFilter(QObject* watched, QEvent* event) override;

    explorer::TreeModel* m_model;
    std::shared_ptr<const explorer::FileSystemService> m_fs;
    QTreeView* m_view;
    TreeOutlineModel* m_outline;
    QList<explorer::TreeNode::Ptr> m_roots;
    quint64 m_rootsSerial = 0;
    quint64 m_revealSerial = 0;
    /// Reads in flight per node.
    QHash<const explorer::TreeNode*, int> m_loading;
    explorer::TreeExpansionPolicy m_expansion;
    int m_programmaticExpansions = 0;
    explorer::ListingFilter m_filter;
    QHash<const explorer::TreeNode*, VisibleEntry> m_visibleCache;
    int m_filterCount = 0;
    bool m_allowsComputer = true;
    bool m_isRevealing = false;
    std::optional<QString> m_revealed;
    std::optional<HighlightRestore> m_highlightRestore;
    WatchSources m_watchSources;
    bool m_watchSourcesGiven = false;
    explorer::FolderEventStream* m_folderStream = nullptr;
    explorer::TreeFolderWatch::Plan m_watchPlan;
    std::unique_ptr<explorer::Coalescer> m_watchUpdate;
    int m_watchGeneration = 0;
    bool m_watchStopped = false;
};

}  // namespace qv::explorerapp
