#include "ExplorerApp/TreeViewController.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FolderEventStream.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/TreeReveal.h"
#include "ExplorerCore/TreeRootsReload.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

TreeViewController::TreeViewController(explorer::TreeModel* model,
                                       std::shared_ptr<const explorer::FileSystemService> fs, QWidget* parent)
    : QWidget(parent), m_model(model), m_fs(std::move(fs)), m_view(new QTreeView(this))
{
    setObjectName(QStringLiteral("explorerTree"));
    m_outline = new TreeOutlineModel([this](const explorer::TreeNode::Ptr& node) { return visibleChildren(node); },
                                     [this](const explorer::TreeNode& node) { return tooltip(node); }, this);
    m_view->setObjectName(QStringLiteral("explorerTreeOutline"));
    m_view->setAccessibleName(L::text("explorer.tree.accessibleName"));
    m_view->setHeaderHidden(true);
    m_view->setIndentation(14);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setUniformRowHeights(true);
    m_view->setModel(m_outline);
    m_view->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(
        m_outline, &TreeOutlineModel::loadRequested, this,
        [this](const explorer::TreeNode::Ptr& node) { (void)runLoad(QPointer(this), node, false); },
        Qt::QueuedConnection);
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex& i) { onExpansionChanged(i, true); });
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex& i) { onExpansionChanged(i, false); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TreeViewController::onCurrentChanged);
    connect(m_view, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const QPoint at = m_view->viewport()->mapFromGlobal(QCursor::pos());
        const QRect row = m_view->visualRect(index);
        // The arrow lies in the indentation left of the row's own rectangle.
        handleClick(m_outline->node(index), at.x() < row.left());
    });
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const QPoint at = m_view->viewport()->mapFromGlobal(QCursor::pos());
        handleDoubleClick(m_outline->node(index), at.x() < m_view->visualRect(index).left());
    });
}

TreeViewController::~TreeViewController() = default;

void TreeViewController::reloadRoots()
{
    (void)runRootsReload(QPointer(this), ++m_rootsSerial);
}

QCoro::Task<void> TreeViewController::runRootsReload(QPointer<TreeViewController> self, quint64 serial)
{
    QFuture<QList<explorer::TreeNode::Ptr>> future = self->m_model->roots();
    co_await future;
    // A newer reload or the window's end overtook this one; an invalidated load finishes without a result.
    if (!self || serial != self->m_rootsSerial || future.isCanceled() || future.resultCount() == 0)
        co_return;
    self->adoptRoots(future.result());
}

void TreeViewController::adoptRoots(QList<explorer::TreeNode::Ptr> roots)
{
    QSet<QString> known;
    QSet<QString> expanded;
    for (const explorer::TreeNode::Ptr& node : defaultNodes()) {
        known.insert(node->id());
        if (isExpanded(node))
            expanded.insert(node->id());
    }
    m_roots = std::move(roots);
    m_visibleCache.clear();
    m_outline->setRoots(m_roots);
    expandDefaults(known, expanded);
    Q_EMIT rootsReloaded();
    if (m_revealed)
        reveal(*m_revealed);
    signalWatchUpdate();
}

QList<explorer::TreeNode::Ptr> TreeViewController::defaultNodes() const
{
    QList<explorer::TreeNode::Ptr> nodes;
    for (const explorer::TreeNode::Ptr& root : m_roots) {
        nodes.append(root);
        if (root->section() == explorer::TreeSection::locations)
            if (explorer::TreeNode::Ptr machine = explorer::TreeModel::machineNode({root}))
                nodes.append(machine);
    }
    return nodes;
}

void TreeViewController::expandDefaults(const QSet<QString>& known, const QSet<QString>& expanded)
{
    const QList<explorer::TreeNode::Ptr> nodes = defaultNodes();
    QStringList defaults;
    QHash<QString, explorer::SectionExpansion> policies;
    for (const explorer::TreeNode::Ptr& node : nodes) {
        defaults.append(node->id());
        if (node->isSectionHeader() && node->section() == explorer::TreeSection::recentFiles)
            policies.insert(node->id(), m_model->settings().recentFilesExpansion);
        else if (node->isSectionHeader() && node->section() == explorer::TreeSection::recentFolders)
            policies.insert(node->id(), m_model->settings().recentFoldersExpansion);
    }
    QSet<QString> ids;
    for (const QString& id :
         explorer::TreeRootsReload::idsToExpand(defaults, known, expanded, policies, m_model->rememberedExpansion()))
        ids.insert(id);
    for (const explorer::TreeNode::Ptr& node : nodes)
        if (ids.contains(node->id()))
            expandProgrammatically(node);
}

void TreeViewController::expandProgrammatically(const explorer::TreeNode::Ptr& node)
{
    const QModelIndex index = m_outline->indexOf(node.get());
    if (!index.isValid())
        return;
    ++m_programmaticExpansions;
    m_view->expand(index);
    --m_programmaticExpansions;
}

void TreeViewController::setExpandedByUser(const explorer::TreeNode::Ptr& node, bool expanded)
{
    const QModelIndex index = m_outline->indexOf(node.get());
    if (index.isValid())
        m_view->setExpanded(index, expanded);
}

bool TreeViewController::isExpanded(const explorer::TreeNode::Ptr& node) const
{
    const QModelIndex index = m_outline->indexOf(node.get());
    return index.isValid() && m_view->isExpanded(index);
}

void TreeViewController::onExpansionChanged(const QModelIndex& index, bool expanded)
{
    const explorer::TreeNode::Ptr node = m_outline->node(index);
    if (!node)
        return;
    // A folder is read when its row first opens; the view itself only asks while it is laid out.
    if (expanded && m_outline->canFetchMore(index))
        m_outline->fetchMore(index);
    signalWatchUpdate();
    if (m_programmaticExpansions > 0)
        return;
    if (expanded)
        m_expansion.userDidExpand(node->id());
    else
        m_expansion.userDidCollapse(node->id());
    // Only the recents headers follow a remembered state; the others open by their own rules.
    if (node->isSectionHeader()
        && (node->section() == explorer::TreeSection::recentFiles
            || node->section() == explorer::TreeSection::recentFolders))
        m_model->rememberExpansion(node->id(), expanded);
}

void TreeViewController::reloadFavorites()
{
    for (const explorer::TreeNode::Ptr& root : m_roots) {
        if (root->section() != explorer::TreeSection::favorites)
            continue;
        const bool wasOpen = isExpanded(root);
        m_outline->refreshChildren(root);
        if (wasOpen)
            expandProgrammatically(root);
        return;
    }
}

void TreeViewController::reloadRecents()
{
    for (const explorer::TreeNode::Ptr& root : m_roots) {
        if (root->section() != explorer::TreeSection::recentFiles
            && root->section() != explorer::TreeSection::recentFolders)
            continue;
        m_outline->refreshChildren(root);
        const explorer::SectionExpansion setting = root->section() == explorer::TreeSection::recentFiles
                                                       ? m_model->settings().recentFilesExpansion
                                                       : m_model->settings().recentFoldersExpansion;
        if (explorer::TreeRootsReload::expandsOnChange(m_expansion, root->id(), setting))
            expandProgrammatically(root);
    }
}

void TreeViewController::applyFilter(explorer::ListingFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    m_visibleCache.clear();
    QSet<QString> open;
    for (const explorer::TreeNode::Ptr& node : defaultNodes())
        if (isExpanded(node))
            open.insert(node->id());
    m_outline->setRoots(m_roots);
    for (const explorer::TreeNode::Ptr& node : defaultNodes())
        if (open.contains(node->id()))
            expandProgrammatically(node);
}

QList<explorer::TreeNode::Ptr> TreeViewController::visibleChildren(const explorer::TreeNode::Ptr& node)
{
    if (!node)
        return {};
    // The cache is keyed by the node object; a freed node's address can come back, so the entry checks it.
    auto found = m_visibleCache.find(node.get());
    if (found != m_visibleCache.end() && found->node.lock() == node && found->revision == node->childrenRevision())
        return found->visible;
    ++m_filterCount;
    QList<explorer::TreeNode::Ptr> visible;
    for (const explorer::TreeNode::Ptr& child : node->children().value_or(QList<explorer::TreeNode::Ptr>())) {
        if (!m_filter.showsHidden && child->isHidden())
            continue;
        // A system item inside a shown system folder is an ordinary item of that folder.
        if (!m_filter.showsSystem && child->url() && explorer::DirectoryListing::isSystemEntry(*child->url()))
            continue;
        visible.append(child);
    }
    m_visibleCache.insert(node.get(), VisibleEntry{node, node->childrenRevision(), visible});
    return visible;
}

QList<explorer::TreeNode::Ptr> TreeViewController::nodesAt(const QString& url) const
{
    const QString wanted = explorer::FilePath::normalize(url);
    QList<explorer::TreeNode::Ptr> found;
    std::function<void(const explorer::TreeNode::Ptr&)> walk = [&](const explorer::TreeNode::Ptr& node) {
        if (node->url() && explorer::FilePath::normalize(*node->url()) == wanted)
            found.append(node);
        for (const explorer::TreeNode::Ptr& child : node->children().value_or(QList<explorer::TreeNode::Ptr>()))
            walk(child);
    };
    for (const explorer::TreeNode::Ptr& root : m_roots)
        walk(root);
    return found;
}

void TreeViewController::loadAndExpand(const explorer::TreeNode::Ptr& node)
{
    (void)runLoad(QPointer(this), node, true);
}

QCoro::Task<void> TreeViewController::runLoad(QPointer<TreeViewController> self, explorer::TreeNode::Ptr node,
                                              bool expand)
{
    // A queued request can arrive after another one read the folder already.
    if (!self || !node || (!expand && (self->m_loading.contains(node.get()) || node->isLoaded())))
        co_return;
    ++self->m_loading[node.get()];
    co_await self->m_model->loadChildren(node);
    if (!self)
        co_return;
    if (--self->m_loading[node.get()] <= 0)
        self->m_loading.remove(node.get());
    self->m_outline->refreshChildren(node);
    if (expand)
        self->expandProgrammatically(node);
    Q_EMIT self->childrenLoaded(node);
}

void TreeViewController::reveal(const QString& url)
{
    m_revealed = url;
    if (const explorer::TreeNode::Ptr current = selectedNode())
        if (const std::optional<QString> at = navigationURL(*current);
            at && explorer::FilePath::normalize(*at) == explorer::FilePath::normalize(url))
            return;
    (void)runReveal(QPointer(this), url, ++m_revealSerial);
}

QCoro::Task<void> TreeViewController::runReveal(QPointer<TreeViewController> self, QString url, quint64 serial)
{
    using explorer::TreeNode;
    auto finish = [&](const TreeNode::Ptr& node) {
        if (node && self->m_outline->indexOf(node.get()).isValid()) {
            self->selectProgrammatically(node);
            self->m_view->scrollTo(self->m_outline->indexOf(node.get()));
        }
        Q_EMIT self->revealFinished(url);
    };
    if (explorer::ComputerLocation::isComputer(url)) {
        finish(explorer::TreeModel::machineNode(self->m_roots));
        co_return;
    }
    QList<TreeNode::Ptr> candidates;
    auto addLoaded = [&](const TreeNode::Ptr& node) {
        if (node)
            for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
                if (child->url())
                    candidates.append(child);
    };
    auto firstRoot = [&](explorer::TreeSection section) -> TreeNode::Ptr {
        for (const TreeNode::Ptr& root : self->m_roots)
            if (root->section() == section)
                return root;
        return nullptr;
    };
    addLoaded(firstRoot(explorer::TreeSection::locations));
    addLoaded(explorer::TreeModel::machineNode(self->m_roots));
    addLoaded(firstRoot(explorer::TreeSection::volumes));
    QStringList rootURLs;
    for (const TreeNode::Ptr& candidate : candidates)
        rootURLs.append(*candidate->url());
    const std::optional<QString> rootURL = explorer::TreeReveal::closestRoot(url, rootURLs);
    if (!rootURL) {
        Q_EMIT self->revealFinished(url);
        co_return;
    }
    TreeNode::Ptr node = candidates.at(rootURLs.indexOf(*rootURL));
    const QStringList components = explorer::TreeReveal::components(url, *rootURL);
    QStringList chain{node->id()};
    QString path = explorer::FilePath::normalize(*rootURL);
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        path = explorer::FilePath::child(path, components.at(i));
        chain.append(TreeNode::identity(node->section(), path, node->origin()));
    }
    const int limit = self->m_expansion.expansionLimit(chain);
    for (qsizetype i = 0; i < components.size() && i < limit; ++i) {
        QFuture<void> loading = self->m_model->loadChildren(node);
        co_await loading;
        // A newer reveal or the controller's end takes over; the selection is theirs.
        if (!self || serial != self->m_revealSerial)
            co_return;
        self->m_outline->refreshChildren(node);
        self->expandProgrammatically(node);
        TreeNode::Ptr next;
        for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
            if (child->url() && explorer::FilePath::normalize(*child->url()).section(u'/', -1) == components.at(i)) {
                next = child;
                break;
            }
        if (!next) {
            Q_EMIT self->revealFinished(url);
            co_return;
        }
        node = next;
    }
    finish(node);
}

void TreeViewController::setWatchSources(WatchSources sources)
{
    m_watchSources = std::move(sources);
    m_watchSourcesGiven = true;
    m_watchUpdate.reset();
}

void TreeViewController::signalWatchUpdate()
{
    if (m_watchStopped)
        return;
    if (!m_watchUpdate) {
        if (!m_watchSourcesGiven)
            m_watchSources.remoteMounts = [] { return explorer::FolderEventStream::remoteMountPoints(); };
        m_watchUpdate = std::make_unique<explorer::Coalescer>(std::chrono::milliseconds(400), m_watchSources.now,
                                                              m_watchSources.schedule, [this] { applyWatchPlan(); });
    }
    m_watchUpdate->signal(m_watchSources.now());
}

void TreeViewController::applyWatchPlan()
{
    if (m_watchStopped)
        return;
    // The open folder rows, each once.
    QStringList open;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_outline->rowCount(parent); ++row) {
            const QModelIndex index = m_outline->index(row, 0, parent);
            if (!m_view->isExpanded(index))
                continue;
            if (const explorer::TreeNode::Ptr node = m_outline->node(index); node && node->url()) {
                const QString path = explorer::FilePath::normalize(*node->url());
                if (!open.contains(path))
                    open.append(path);
            }
            walk(index);
        }
    };
    walk({});
    explorer::TreeFolderWatch::Plan plan =
        explorer::TreeFolderWatch::plan(open, m_watchSources.remoteMounts(), [](const QString& path) {
            return explorer::FilePath::normalize(explorer::FolderEventStream::realPath(path));
        });
    ++m_watchGeneration;
    if (!m_folderStream) {
        m_folderStream = new explorer::FolderEventStream(std::chrono::milliseconds(100), this);
        connect(m_folderStream, &explorer::FolderEventStream::eventsArrived, this,
                [this](const QList<explorer::TreeFolderWatch::Event>& events) {
                    if (m_watchStopped)
                        return;
                    for (const QString& folder :
                         explorer::TreeFolderWatch::foldersToReread(events, m_watchPlan, std::nullopt))
                        refreshFolder(folder, false);
                });
    }
    m_folderStream->watch(plan.streamPaths);
    m_watchPlan = std::move(plan);
}

void TreeViewController::stopWatchingFolders()
{
    m_watchStopped = true;
    if (m_watchUpdate)
        m_watchUpdate->cancel();
    if (m_folderStream)
        m_folderStream->stop();
    m_watchPlan = explorer::TreeFolderWatch::Plan::empty();
}

void TreeViewController::refreshFolder(const QString& url, bool deep)
{
    (void)runRefresh(QPointer(this), url, deep);
}

QCoro::Task<void> TreeViewController::runRefresh(QPointer<TreeViewController> self, QString url, bool deep)
{
    using explorer::TreeNode;
    QFuture<QList<TreeNode::Ptr>> future = self->m_model->reloadChildren(url, deep);
    co_await future;
    if (!self || future.isCanceled() || future.resultCount() == 0)
        co_return;
    const TreeNode::Ptr selected = self->selectedNode();
    // Rows read again lose the open state of their subrows; the ids of the open ones bring it back.
    QSet<QString> open;
    std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < self->m_outline->rowCount(parent); ++row) {
            const QModelIndex index = self->m_outline->index(row, 0, parent);
            if (self->m_view->isExpanded(index)) {
                if (const TreeNode::Ptr node = self->m_outline->node(index))
                    open.insert(node->id());
                collect(index);
            }
        }
    };
    collect({});
    const QList<TreeNode::Ptr> reread = future.result();
    for (const TreeNode::Ptr& node : reread)
        self->m_outline->refreshChildren(node);
    std::function<void(const TreeNode::Ptr&)> reopen = [&](const TreeNode::Ptr& node) {
        for (const TreeNode::Ptr& child : self->visibleChildren(node))
            if (open.contains(child->id())) {
                self->expandProgrammatically(child);
                reopen(child);
            }
    };
    for (const TreeNode::Ptr& node : reread)
        reopen(node);
    // The selected row went with the refresh: the window's folder is found again.
    if (selected && !self->m_outline->indexOf(selected.get()).isValid() && self->m_revealed)
        self->reveal(*self->m_revealed);
    Q_EMIT self->folderRefreshed(url);
    self->signalWatchUpdate();
}

explorer::TreeNode::Ptr TreeViewController::selectedNode() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_outline->node(rows.first());
}

void TreeViewController::selectProgrammatically(const explorer::TreeNode::Ptr& node)
{
    m_isRevealing = true;
    const QModelIndex index = node ? m_outline->indexOf(node.get()) : QModelIndex();
    if (index.isValid())
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_view->selectionModel()->clear();
    m_isRevealing = false;
}

void TreeViewController::highlight(const explorer::TreeNode::Ptr& node)
{
    const explorer::TreeNode::Ptr current = selectedNode();
    if (!node || node == current)
        return;
    if (!m_highlightRestore)
        m_highlightRestore = HighlightRestore{current, m_revealed};
    selectProgrammatically(node);
}

void TreeViewController::restoreHighlight()
{
    if (!m_highlightRestore)
        return;
    const HighlightRestore record = std::move(*m_highlightRestore);
    m_highlightRestore.reset();
    // The window navigated meanwhile: its selection stays.
    if (record.revealed != m_revealed)
        return;
    selectProgrammatically(record.node.lock());
}

std::optional<QString> TreeViewController::navigationURL(const explorer::TreeNode& node) const
{
    if (node.url())
        return node.url();
    if (m_allowsComputer) {
        const explorer::TreeNode::Ptr machine = explorer::TreeModel::machineNode(m_roots);
        if (machine && machine.get() == &node)
            return QString::fromLatin1(explorer::ComputerLocation::url);
    }
    return std::nullopt;
}

QString TreeViewController::tooltip(const explorer::TreeNode& node) const
{
    const std::optional<QString>& trash = m_model->trashURL();
    if (node.url() && trash && explorer::FilePath::normalize(*node.url()) == explorer::FilePath::normalize(*trash))
        return L::text("explorer.tree.trash.tooltip");
    return {};
}

bool TreeViewController::handleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const int key = event->key();
    if ((key == Qt::Key_Delete && mods == Qt::NoModifier) || (key == Qt::Key_Backspace && mods == Qt::MetaModifier))
        return removeSelectedFavorite();
    if ((key == Qt::Key_Backspace && mods == Qt::NoModifier) || key == Qt::Key_Escape) {
        bool handled = false;
        Q_EMIT listKey(event, &handled);
        return handled;
    }
    return false;
}

bool TreeViewController::removeSelectedFavorite()
{
    const explorer::TreeNode::Ptr node = selectedNode();
    if (!node || node->section() != explorer::TreeSection::favorites || node->isSectionHeader() || !node->url())
        return false;
    m_model->removeFavorite(*node->url());
    reloadFavorites();
    return true;
}

void TreeViewController::handleClick(const explorer::TreeNode::Ptr& node, bool onTriangle)
{
    if (!node || onTriangle || !m_allowsComputer)
        return;
    if (node->isSectionHeader() && node->section() == explorer::TreeSection::locations)
        Q_EMIT folderSelected(QString::fromLatin1(explorer::ComputerLocation::url));
}

void TreeViewController::handleDoubleClick(const explorer::TreeNode::Ptr& node, bool onTriangle)
{
    if (!node || node->isSectionHeader() || node->isSpacer())
        return;
    if (node->section() == explorer::TreeSection::recentFiles) {
        if (node->url())
            Q_EMIT fileActivated(*node->url());
        return;
    }
    const QModelIndex index = m_outline->indexOf(node.get());
    if (onTriangle || !index.isValid() || !m_outline->hasChildren(index))
        return;
    m_view->setExpanded(index, !m_view->isExpanded(index));
}

void TreeViewController::onCurrentChanged()
{
    if (m_isRevealing)
        return;
    const explorer::TreeNode::Ptr node = selectedNode();
    if (!node)
        return;
    if (node->section() == explorer::TreeSection::recentFiles && node->url()) {
        Q_EMIT fileSelected(*node->url());
        return;
    }
    if (const std::optional<QString> url = navigationURL(*node))
        Q_EMIT folderSelected(*url);
}

bool TreeViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv::explorerapp
