#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFutureWatcher>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QScopedValueRollback>
#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerApp/ExplorerOutlineView.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FolderEventStream.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/TreeRenameExpansion.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorerapp {

namespace {

QString treeLastComponent(const QString& url)
{
    return explorer::FilePath::normalize(url).section(u'/', -1);
}

QString treeFolderPath(const QString& url)
{
    return explorer::FilePath::normalize(explorer::FilePath::standardized(url));
}

}  // namespace

void TreeViewController::refreshFolder(const QString& url, bool deep)
{
    (void)runRefresh(QPointer(this), url, deep);
}

QCoro::Task<void> TreeViewController::runRefresh(QPointer<TreeViewController> self, QString url, bool deep)
{
    using explorer::TreeNode;
    if (!self)
        co_return;
    QFuture<QList<TreeNode::Ptr>> future = self->m_model->reloadChildren(url, deep);
    // Awaiting the future itself would read its result, which a read cut off by the model's end (the window
    // closing while a watched folder changes) never gets.
    QFutureWatcher<QList<TreeNode::Ptr>> watcher;
    watcher.setFuture(future);
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    if (!self || future.isCanceled() || future.resultCount() == 0)
        co_return;
    const QList<TreeNode::Ptr> reread = future.result();
    // The renamed row's folder is read again: its row may go, so the name being typed is dropped.
    if (self->isRenaming())
        for (const TreeNode::Ptr& ancestor : self->ancestorsOfRenamingRow())
            if (reread.contains(ancestor)) {
                self->cancelRename();
                break;
            }
    self->reloadRowsKeepingTheWindowsFolder(reread);
    if (!reread.isEmpty())
        self->signalWatchUpdate();
    Q_EMIT self->folderRefreshed(url);
}

void TreeViewController::reloadRowsKeepingTheWindowsFolder(const QList<explorer::TreeNode::Ptr>& nodes)
{
    const explorer::TreeNode::Ptr selected = selectedNode();
    for (const explorer::TreeNode::Ptr& node : nodes)
        reloadRow(node);
    // The selected row went: the window's folder is found again, unless a menu's row is lit.
    if (selected && !selectedNode() && !m_highlightRestore && m_revealed)
        reveal(*m_revealed);
}

void TreeViewController::reloadRow(const explorer::TreeNode::Ptr& node)
{
    const QModelIndex at = m_outline->indexOf(node.get());
    if (!at.isValid())
        return;
    // Rows shown again lose the open state of their subrows; the ids of the open ones bring it back.
    const bool wasOpen = m_view->isExpanded(at);
    const QSet<QString> open = openRowIds(at);
    const explorer::TreeNode::Ptr selected = selectedNode();
    {
        // The view moves a selection whose row goes to a neighbour: that is nobody's choice of a folder.
        const QScopedValueRollback revealing(m_isRevealing, true);
        m_outline->refreshChildren(node);
    }
    if (wasOpen) {
        expandProgrammatically(node);
        reopenRows(visibleChildren(node), open);
    }
    // The selected row, shown again, is selected again; one that went leaves nothing selected.
    if (selected && selectedNode() != selected)
        selectProgrammatically(m_outline->indexOf(selected.get()).isValid() ? selected : nullptr);
}

QSet<QString> TreeViewController::openRowIds(const QModelIndex& under) const
{
    QSet<QString> open;
    for (int row = 0; row < m_outline->rowCount(under); ++row) {
        const QModelIndex index = m_outline->index(row, 0, under);
        if (!m_view->isExpanded(index))
            continue;
        if (const explorer::TreeNode::Ptr child = m_outline->node(index))
            open.insert(child->id());
        open.unite(openRowIds(index));
    }
    return open;
}

void TreeViewController::reopenRows(const QList<explorer::TreeNode::Ptr>& rows, const QSet<QString>& ids)
{
    for (const explorer::TreeNode::Ptr& row : rows)
        if (ids.contains(row->id())) {
            if (!isExpanded(row))
                expandProgrammatically(row);
            reopenRows(visibleChildren(row), ids);
        }
}

void TreeViewController::refreshFolders(const QStringList& urls, const QList<explorer::ItemOutcome>& outcomes)
{
    const QList<std::pair<QString, QString>> moves =
        explorer::TreeRenameExpansion::candidates(explorer::OperationReport{outcomes});
    // Taken now, while the rows of the old places are still there.
    QList<CarriedExpansion> carried = expansionToCarry(moves);
    (void)runRefreshFolders(QPointer(this), urls, std::move(carried), moves);
}

QCoro::Task<void> TreeViewController::runRefreshFolders(QPointer<TreeViewController> self, QStringList urls,
                                                        QList<CarriedExpansion> carried,
                                                        QList<std::pair<QString, QString>> moves)
{
    // All start at once and run interleaved; each reloads only its own rows.
    std::vector<QCoro::Task<void>> refreshes;
    for (const QString& url : urls)
        refreshes.push_back(runRefresh(self, url, false));
    for (QCoro::Task<void>& refresh : refreshes)
        co_await refresh;
    if (!self)
        co_return;
    for (const CarriedExpansion& carry : carried) {
        co_await restoreExpansion(self, carry);
        if (!self)
            co_return;
    }
    for (const auto& [from, to] : moves)
        if (self->nodesAt(from).isEmpty() && !self->nodesAt(to).isEmpty())
            self->m_expansion.folderDidMove(treeFolderPath(from), treeFolderPath(to));
    Q_EMIT self->foldersRefreshed();
}

QList<TreeViewController::CarriedExpansion>
TreeViewController::expansionToCarry(const QList<std::pair<QString, QString>>& moves) const
{
    QList<CarriedExpansion> carried;
    for (const auto& [from, to] : moves) {
        const std::optional<QString> folder = explorer::FilePath::parent(explorer::FilePath::normalize(from));
        if (!folder)
            continue;
        const QString wanted = explorer::FilePath::normalize(from);
        for (const explorer::TreeNode::Ptr& parent : nodesAt(*folder))
            for (const explorer::TreeNode::Ptr& child : parent->children().value_or(QList<explorer::TreeNode::Ptr>()))
                if (child->url() && explorer::FilePath::normalize(*child->url()) == wanted) {
                    QList<QStringList> chains;
                    collectExpandedChains(child, {}, chains);
                    if (!chains.isEmpty())
                        carried.append({parent, child, to, chains});
                    break;
                }
    }
    return carried;
}

void TreeViewController::collectExpandedChains(const explorer::TreeNode::Ptr& node, const QStringList& prefix,
                                               QList<QStringList>& into) const
{
    if (!isExpanded(node))
        return;
    into.append(prefix);
    for (const explorer::TreeNode::Ptr& child : node->children().value_or(QList<explorer::TreeNode::Ptr>()))
        if (child->url())
            collectExpandedChains(child, prefix + QStringList{treeLastComponent(*child->url())}, into);
}

QCoro::Task<void> TreeViewController::restoreExpansion(QPointer<TreeViewController> self, CarriedExpansion carried)
{
    using explorer::TreeNode;
    const std::optional<QList<TreeNode::Ptr>>& siblings = carried.parent->children();
    if (!siblings || siblings->contains(carried.old))
        co_return;
    TreeNode::Ptr moved;
    for (const TreeNode::Ptr& child : *siblings)
        if (child->url() && explorer::FilePath::normalize(*child->url()) == explorer::FilePath::normalize(carried.to)) {
            moved = child;
            break;
        }
    if (!moved)
        co_return;
    for (const QStringList& chain : carried.chains) {
        TreeNode::Ptr node = moved;
        for (const QString& component : chain) {
            TreeNode::Ptr next;
            for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
                if (child->url() && treeLastComponent(*child->url()) == component) {
                    next = child;
                    break;
                }
            node = next;
            if (!node)
                break;
        }
        // A folder of the chain is not under the new place: the other chains still apply.
        if (!node)
            continue;
        co_await runLoad(self, node, true);
        if (!self)
            co_return;
    }
}

void TreeViewController::setWatchSources(WatchSources sources)
{
    m_watchSources = std::move(sources);
    m_watchUpdate.reset();
}

void TreeViewController::signalWatchUpdate()
{
    if (m_watchStopped)
        return;
    if (!m_watchUpdate)
        m_watchUpdate = std::make_unique<explorer::Coalescer>(std::chrono::milliseconds(400), m_watchSources.now,
                                                              m_watchSources.schedule, [self = QPointer(this)] {
                                                                  if (self)
                                                                      self->updateFolderWatch();
                                                              });
    m_watchUpdate->signal(m_watchSources.now());
}

QSet<QString> TreeViewController::expandedFolderPaths() const
{
    QSet<QString> paths;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_outline->rowCount(parent); ++row) {
            const QModelIndex index = m_outline->index(row, 0, parent);
            // A closed row hides its subfolders, open or not.
            if (!m_view->isExpanded(index))
                continue;
            if (const explorer::TreeNode::Ptr node = m_outline->node(index);
                node && node->url() && node->isLoaded() && !node->isLeaf())
                paths.insert(treeFolderPath(*node->url()));
            walk(index);
        }
    };
    walk({});
    return paths;
}

void TreeViewController::updateFolderWatch()
{
    if (m_watchStopped)
        return;
    const int generation = ++m_watchGeneration;
    const QSet<QString> open = expandedFolderPaths();
    QStringList paths(open.cbegin(), open.cend());
    paths.sort();
    (void)runPlan(QPointer(this), std::move(paths), generation);
}

QCoro::Task<void> TreeViewController::runPlan(QPointer<TreeViewController> self, QStringList paths, int generation)
{
    std::function<QStringList()> remote = self->m_watchSources.remoteMounts;
    // The mount table and realpath can block on a slow disk: never on the window's thread.
    QFuture<explorer::TreeFolderWatch::Plan> computing = QtConcurrent::run(&ioThreadPool(), [paths, remote] {
        return explorer::TreeFolderWatch::plan(
            paths, remote ? remote() : explorer::FolderEventStream::remoteMountPoints(), [](const QString& path) {
                return explorer::FilePath::normalize(explorer::FolderEventStream::realPath(path));
            });
    });
    co_await computing;
    if (!self)
        co_return;
    if (generation != self->m_watchGeneration || self->m_watchStopped) {
        Q_EMIT self->watchPlanFinished(false);
        co_return;
    }
    if (!self->m_folderStream) {
        self->m_folderStream = new explorer::FolderEventStream(std::chrono::milliseconds(300), self);
        connect(self->m_folderStream, &explorer::FolderEventStream::eventsArrived, self.data(),
                &TreeViewController::foldersChanged);
    }
    self->m_watchPlan = computing.result();
    self->m_folderStream->watch(self->m_watchPlan.streamPaths);
    Q_EMIT self->watchPlanFinished(true);
}

void TreeViewController::foldersChanged(const QList<explorer::TreeFolderWatch::Event>& events)
{
    if (m_watchStopped)
        return;
    // The window watches the folder it shows and refreshes it in the tree itself.
    const std::optional<QString> excluded = m_revealed ? std::optional(treeFolderPath(*m_revealed)) : std::nullopt;
    for (const QString& folder : explorer::TreeFolderWatch::foldersToReread(events, m_watchPlan, excluded))
        refreshFolder(folder, false);
}

void TreeViewController::stopWatchingFolders()
{
    m_watchStopped = true;
    ++m_watchGeneration;
    if (m_watchUpdate)
        m_watchUpdate->cancel();
    if (m_folderStream)
        m_folderStream->stop();
    m_watchPlan = explorer::TreeFolderWatch::Plan::empty();
}

bool TreeViewController::event(QEvent* event)
{
    // Back from another window, where another program may have changed the folders the rows show. A widget inside a
    // window is told of the window's activation by this event, not by a change event.
    if (event->type() == QEvent::WindowActivate)
        lookAgainIntoShownRows();
    return QWidget::event(event);
}

void TreeViewController::lookAgainIntoShownRows()
{
    // A scroll moves by many steps in one turn: one look for them all, at the rows in sight when it ends. Only the
    // rows in sight, so a tree of 100,000 rows costs no more than a short one.
    if (std::exchange(m_shownRowsLookQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_shownRowsLookQueued = false;
            if (!isVisible())
                return;
            QList<explorer::TreeNode::Ptr> shown;
            const int bottom = m_view->viewport()->height();
            for (QModelIndex index = m_view->indexAt(QPoint(0, 0)); index.isValid();
                 index = m_view->indexBelow(index)) {
                if (m_view->visualRect(index).top() >= bottom)
                    break;
                if (m_view->isExpanded(index))
                    continue;
                if (explorer::TreeNode::Ptr node = m_outline->node(index))
                    shown.append(std::move(node));
            }
            m_model->lookAgainInto(shown);
        },
        Qt::QueuedConnection);
}

}  // namespace qv::explorerapp
