#include "ExplorerApp/TreeViewController.h"

#include <QCoro/QCoroSignal>
#include <QFutureWatcher>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/ExplorerOutlineView.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FolderEventStream.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/TreeReveal.h"
#include "ExplorerCore/TreeRootsReload.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

TreeViewController::TreeViewController(explorer::TreeModel* model,
                                       std::shared_ptr<const explorer::FileSystemService> fs, QWidget* parent)
    : QWidget(parent), m_model(model), m_fs(std::move(fs)), m_view(new ExplorerOutlineView(this, this)),
      m_dragSession(new DragSessionCache(m_fs, this))
{
    setObjectName(QStringLiteral("explorerTree"));
    setAccessibleName(L::text("explorer.tree.accessibleName"));
    m_outline = new TreeOutlineModel([this](const explorer::TreeNode::Ptr& node) { return visibleChildren(node); },
                                     [this](const explorer::TreeNode& node) { return tooltip(node); }, this);
    m_outline->setIcon([this](const explorer::TreeNode& node) { return image(node); });
    // A row is chosen to go somewhere: This computer in a folder-picking window goes nowhere.
    m_outline->setSelectable([this](const explorer::TreeNode& node) { return navigationURL(node).has_value(); });
    m_view->setObjectName(QStringLiteral("explorerTreeOutline"));
    m_view->setAccessibleName(L::text("explorer.tree.accessibleName"));
    m_view->setModel(m_outline);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(
        m_outline, &TreeOutlineModel::loadRequested, this,
        [this](const explorer::TreeNode::Ptr& node) { (void)runLoad(QPointer(this), node, false); },
        Qt::QueuedConnection);
    connect(m_model, &explorer::TreeModel::subfoldersFound, m_outline, &TreeOutlineModel::rowsChanged);
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex& i) { onExpansionChanged(i, true); });
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex& i) { onExpansionChanged(i, false); });
    // The selection, not the current row: a click makes the clicked row current before it selects it.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TreeViewController::onSelectionChanged);
    connect(m_view, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { handleClick(m_outline->node(index), m_view->pressedOnArrow()); });
    // A watch sees into the open rows' folders only; an unread row's arrow is checked again where the user looks.
    m_view->setMouseTracking(true);
    connect(m_view, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (const explorer::TreeNode::Ptr node = m_outline->node(index); node && !m_view->isExpanded(index))
            m_model->lookAgainInto({node});
    });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &TreeViewController::lookAgainIntoShownRows);
}

TreeViewController::~TreeViewController()
{
    // Tasks still running find the controller gone; the serials make the newest ones stale too.
    ++m_rootsSerial;
    ++m_revealSerial;
    ++m_dropSerial;
    // The view and the rows outlive this body while the widget deletes its children: they tell nobody.
    m_view->selectionModel()->disconnect(this);
    m_view->disconnect(this);
    m_outline->disconnect(this);
    // A name being edited loses the keyboard as the window closes: it is neither checked by this part nor committed.
    if (m_renamingField) {
        m_renamingField->disconnect(this);
        m_renamingField->abandon();
    }
}

void TreeViewController::applyLanguage()
{
    setAccessibleName(L::text("explorer.tree.accessibleName"));
    m_view->setAccessibleName(L::text("explorer.tree.accessibleName"));
    // A volume's name may be a word of the language ("File System"); the rows made before keep theirs.
    m_model->invalidateRoots();
}

void TreeViewController::reloadRoots(bool rereadingLoaded)
{
    (void)runRootsReload(QPointer(this), ++m_rootsSerial, rereadingLoaded);
}

QCoro::Task<void> TreeViewController::runRootsReload(QPointer<TreeViewController> self, quint64 serial, bool rereading)
{
    QFuture<QList<explorer::TreeNode::Ptr>> future = self->m_model->roots();
    // Awaiting the future itself would read its result, which a load overtaken by an invalidation never gets.
    QFutureWatcher<QList<explorer::TreeNode::Ptr>> watcher;
    watcher.setFuture(future);
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    // A newer reload or the window's end overtook this one; an invalidated load finishes without a result.
    if (!self || serial != self->m_rootsSerial || future.isCanceled() || future.resultCount() == 0)
        co_return;
    self->adoptRoots(future.result(), rereading);
}

void TreeViewController::adoptRoots(QList<explorer::TreeNode::Ptr> roots, bool rereading)
{
    QSet<QString> known;
    QSet<QString> expanded;
    for (const explorer::TreeNode::Ptr& node : defaultNodes()) {
        known.insert(node->id());
        if (isExpanded(node))
            expanded.insert(node->id());
    }
    // The rows below the headers keep their open state too, where the reused nodes show them again.
    QSet<QString> open = openRowIds({});
    for (const explorer::TreeNode::Ptr& node : defaultNodes())
        open.remove(node->id());
    m_roots = std::move(roots);
    cancelRename();
    m_visibleCache.clear();
    m_outline->setRoots(m_roots);
    expandDefaults(known, expanded);
    for (const explorer::TreeNode::Ptr& node : defaultNodes())
        if (isExpanded(node))
            reopenRows(visibleChildren(node), open);
    if (m_revealed)
        reveal(*m_revealed);
    if (rereading)
        refreshFolders(m_model->loadedFolderURLs(), {});
    else if (m_revealed)
        refreshFolder(*m_revealed, true);
    readTrash();
    signalWatchUpdate();
    Q_EMIT rootsReloaded();
}

void TreeViewController::readTrash()
{
    // A folder not read yet shows its arrow, and the trash is most often empty: it is read at once, and its watch
    // then keeps its arrow true as items come and go.
    const std::optional<QString>& trash = m_model->trashURL();
    if (!trash)
        return;
    for (const explorer::TreeNode::Ptr& root : m_roots)
        for (const explorer::TreeNode::Ptr& node : root->children().value_or(QList<explorer::TreeNode::Ptr>()))
            if (node->url() && explorer::FilePath::isSame(*node->url(), *trash) && !node->isLoaded())
                (void)runLoad(QPointer(this), node, false);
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
        reloadRow(root);
        return;
    }
}

void TreeViewController::reloadRecents()
{
    for (const explorer::TreeNode::Ptr& root : m_roots) {
        if (root->section() != explorer::TreeSection::recentFiles
            && root->section() != explorer::TreeSection::recentFolders)
            continue;
        reloadRow(root);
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
    cancelRename();
    // Every row the user opened stays open where the filter still shows it, and the shown folder stays chosen: the
    // rows are laid out anew, not the user's place in them.
    const QSet<QString> open = openRowIds({});
    m_visibleCache.clear();
    m_outline->setFilter(filter);
    m_outline->setRoots(m_roots);
    reopenRows(m_roots, open);
    if (m_revealed)
        reveal(*m_revealed);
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
    // A second read of a folder, asked while the first was under way, may find it unreadable by now.
    self->reloadRowsKeepingTheWindowsFolder({node});
    if (expand)
        self->expandProgrammatically(node);
    // The watch comes to include the folder just read.
    self->signalWatchUpdate();
    Q_EMIT self->childrenLoaded(node);
}

explorer::TreeNode::Ptr TreeViewController::selectedNode() const
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_outline->node(rows.first());
}

void TreeViewController::selectProgrammatically(const explorer::TreeNode::Ptr& node)
{
    const QScopedValueRollback revealing(m_isRevealing, true);
    const QModelIndex index = node ? m_outline->indexOf(node.get()) : QModelIndex();
    if (index.isValid())
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        m_view->selectionModel()->clear();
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

QIcon TreeViewController::image(const explorer::TreeNode& node) const
{
    if (node.isSpacer())
        return {};
    if (node.url()) {
        // A phone's own row; the folders inside it look like folders.
        if (node.section() == explorer::TreeSection::devices && !node.isSectionHeader()
            && node.origin() == explorer::FilePath::normalize(explorer::FilePath::standardized(*node.url())))
            return ui::SymbolImages::icon(QStringLiteral("smartphone"));
        // Every row but a recent file is a folder, and is drawn as one even before it exists (a trash not made
        // yet): a known folder's drawing, its custom icon, else the generic folder the listing shows. Volumes may
        // be remote: no custom icon is looked for there.
        if (!node.isLeaf())
            return ExplorerIcons::shared()
                .folderIcon(*node.url(), node.section() != explorer::TreeSection::volumes)
                .icon;
        return ExplorerIcons::shared().iconForFile(*node.url()).icon;
    }
    return ui::SymbolImages::icon(QStringLiteral("desktopcomputer"));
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
    if (!node || onTriangle || !m_allowsComputer || isRenaming())
        return;
    if (node->isSectionHeader() && node->section() == explorer::TreeSection::locations)
        Q_EMIT folderSelected(QString::fromLatin1(explorer::ComputerLocation::url));
}

void TreeViewController::handleDoubleClick(const explorer::TreeNode::Ptr& node, bool onTriangle)
{
    if (!node || node->isSectionHeader() || node->isSpacer() || isRenaming())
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

void TreeViewController::onSelectionChanged()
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

}  // namespace qv::explorerapp

#include "moc_TreeViewController.cpp"
