#include "ExplorerApp/TreeOutlineModel.h"

#include <algorithm>

#include <QColor>
#include <QSet>

#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

TreeOutlineModel::TreeOutlineModel(VisibleChildren visibleChildren, Tooltip tooltip, QObject* parent)
    : QAbstractItemModel(parent), m_visible(std::move(visibleChildren)), m_tooltip(std::move(tooltip))
{
}

void TreeOutlineModel::setRoots(QList<explorer::TreeNode::Ptr> roots)
{
    beginResetModel();
    m_shown.clear();
    m_parent.clear();
    m_roots = std::move(roots);
    endResetModel();
}

const QList<explorer::TreeNode::Ptr>& TreeOutlineModel::shown(const explorer::TreeNode* node) const
{
    if (!node)
        return m_roots;
    auto found = m_shown.find(node);
    if (found == m_shown.end()) {
        // The owner of the node is a row of this model, so the node outlives the call.
        explorer::TreeNode::Ptr owner;
        const explorer::TreeNode* parentNode = m_parent.value(node);
        for (const explorer::TreeNode::Ptr& sibling : shown(parentNode))
            if (sibling.get() == node)
                owner = sibling;
        QList<explorer::TreeNode::Ptr> children = owner ? m_visible(owner) : QList<explorer::TreeNode::Ptr>();
        for (const explorer::TreeNode::Ptr& child : children)
            m_parent.insert(child.get(), node);
        found = m_shown.insert(node, std::move(children));
    }
    return *found;
}

void TreeOutlineModel::forget(const explorer::TreeNode* node)
{
    auto found = m_shown.find(node);
    if (found == m_shown.end())
        return;
    const QList<explorer::TreeNode::Ptr> children = std::move(*found);
    m_shown.erase(found);
    for (const explorer::TreeNode::Ptr& child : children) {
        forget(child.get());
        if (m_parent.value(child.get()) == node)
            m_parent.remove(child.get());
    }
}

void TreeOutlineModel::refreshChildren(const explorer::TreeNode::Ptr& node)
{
    const QModelIndex at = indexOf(node.get());
    if (!node || (!at.isValid()))
        return;
    // The same rows stay as they are, with the expansion of the rows below them.
    if (auto current = m_shown.constFind(node.get()); current != m_shown.constEnd() && *current == m_visible(node))
        return;
    if (m_shown.contains(node.get())) {
        const qsizetype old = m_shown.value(node.get()).size();
        if (old > 0) {
            beginRemoveRows(at, 0, int(old - 1));
            forget(node.get());
            m_shown.insert(node.get(), {});
            endRemoveRows();
        } else {
            forget(node.get());
        }
    }
    // The view asks for the old count while the insertion begins: it is none, not a lazily filled list.
    m_shown.insert(node.get(), {});
    QList<explorer::TreeNode::Ptr> children = m_visible(node);
    if (children.isEmpty()) {
        Q_EMIT dataChanged(at, at);
        return;
    }
    beginInsertRows(at, 0, int(children.size() - 1));
    for (const explorer::TreeNode::Ptr& child : children)
        m_parent.insert(child.get(), node.get());
    m_shown.insert(node.get(), std::move(children));
    endInsertRows();
    Q_EMIT dataChanged(at, at);
}

void TreeOutlineModel::rowsChanged(const QList<explorer::TreeNode::Ptr>& nodes)
{
    // Only rows the view was told of: asking for another's index would fill the rows on the way to it. A folder of
    // thousands of folders is one walk of its rows, not one search per row.
    QHash<const explorer::TreeNode*, QSet<const explorer::TreeNode*>> byParent;
    for (const explorer::TreeNode::Ptr& node : nodes)
        if (const auto parent = m_parent.constFind(node.get()); node && parent != m_parent.constEnd())
            byParent[*parent].insert(node.get());
    for (auto group = byParent.cbegin(); group != byParent.cend(); ++group) {
        const auto rows = m_shown.constFind(group.key());
        if (rows == m_shown.constEnd() || !indexOf(group.key()).isValid())
            continue;
        int first = -1;
        int last = -1;
        for (qsizetype row = 0; row < rows->size(); ++row)
            if (group->contains(rows->at(row).get())) {
                first = first < 0 ? int(row) : first;
                last = int(row);
            }
        if (first >= 0)
            Q_EMIT dataChanged(createIndex(first, 0, const_cast<explorer::TreeNode*>(group.key())),
                               createIndex(last, 0, const_cast<explorer::TreeNode*>(group.key())));
    }
}

explorer::TreeNode::Ptr TreeOutlineModel::node(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    const auto* parentNode = static_cast<const explorer::TreeNode*>(index.internalPointer());
    const QList<explorer::TreeNode::Ptr>& rows = shown(parentNode);
    return index.row() < rows.size() ? rows.at(index.row()) : nullptr;
}

bool TreeOutlineModel::locate(const explorer::TreeNode* node, const explorer::TreeNode* under) const
{
    const std::optional<QString> target =
        node->url() ? std::optional(explorer::FilePath::normalize(*node->url())) : std::nullopt;
    for (const explorer::TreeNode::Ptr& row : shown(under)) {
        if (row.get() == node)
            return true;
        // Only a row without a path (a header, This computer) or a folder above the node's path can hold it.
        if (!row->children()
            || (row->url()
                && (!target || !explorer::FilePath::isWithin(*target, explorer::FilePath::normalize(*row->url())))))
            continue;
        if (locate(node, row.get()))
            return true;
    }
    return false;
}

QModelIndex TreeOutlineModel::indexOf(const explorer::TreeNode* node) const
{
    if (!node)
        return {};
    // A row the view has not asked for yet, such as one under a row opened since the last reset: the rows on the
    // way to it are filled now, as the view would fill them.
    if (!m_parent.contains(node)
        && std::none_of(m_roots.cbegin(), m_roots.cend(), [node](const auto& root) { return root.get() == node; }))
        locate(node, nullptr);
    const explorer::TreeNode* parentNode = m_parent.value(node);
    if (!parentNode) {
        for (qsizetype row = 0; row < m_roots.size(); ++row)
            if (m_roots.at(row).get() == node)
                return createIndex(int(row), 0, nullptr);
        return {};
    }
    if (!indexOf(parentNode).isValid())
        return {};
    const QList<explorer::TreeNode::Ptr>& rows = m_shown.value(parentNode);
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (rows.at(row).get() == node)
            return createIndex(int(row), 0, const_cast<explorer::TreeNode*>(parentNode));
    return {};
}

QModelIndex TreeOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const explorer::TreeNode::Ptr parentNode = node(parent);
    if (parent.isValid() && !parentNode)
        return {};
    if (row >= shown(parentNode.get()).size())
        return {};
    return createIndex(row, 0, parentNode.get());
}

QModelIndex TreeOutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    return indexOf(static_cast<const explorer::TreeNode*>(child.internalPointer()));
}

int TreeOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const explorer::TreeNode::Ptr parentNode = node(parent);
    if (parent.isValid() && !parentNode)
        return 0;
    return int(shown(parentNode.get()).size());
}

int TreeOutlineModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TreeOutlineModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_roots.isEmpty();
    const explorer::TreeNode::Ptr n = node(parent);
    if (!n || n->isSpacer() || parent.column() != 0)
        return false;
    // A folder not read yet shows its triangle unless a look into it found no folder the filter shows.
    if (!n->isSectionHeader() && !n->isLoaded())
        return !n->isLeaf() && n->url().has_value() && (!n->subfolders() || n->subfolders()->isShownBy(m_filter));
    // The filtered children now, also when their rows are not shown yet: a read that just ended keeps the arrow.
    return !shown(n.get()).isEmpty() || !m_visible(n).isEmpty();
}

bool TreeOutlineModel::canFetchMore(const QModelIndex& parent) const
{
    const explorer::TreeNode::Ptr n = node(parent);
    return n && !n->isSectionHeader() && !n->isSpacer() && !n->isLoaded() && !n->isLeaf() && n->url().has_value();
}

void TreeOutlineModel::fetchMore(const QModelIndex& parent)
{
    if (explorer::TreeNode::Ptr n = node(parent); n && canFetchMore(parent))
        Q_EMIT loadRequested(n);
}

QVariant TreeOutlineModel::data(const QModelIndex& index, int role) const
{
    const explorer::TreeNode::Ptr n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (n->isSpacer())
            return QString();
        // Only the model's own titles are keys; a folder named like a key keeps its name.
        // A line feed in a folder's name would break its row in two; a byte that is not UTF-8 shows as U+FFFD.
        return n->titleIsKey() ? L::string(n->title())
                               : explorer::DisplayName::onOneLine(FileNameCodec::displayed(n->title()));
    case Qt::DecorationRole:
        if (n->isSectionHeader() || n->isSpacer() || !m_icon)
            return {};
        return m_icon(*n);
    case Qt::ForegroundRole:
        if (n->isSectionHeader())
            return ui::SystemPalette::color(ui::SystemColor::secondaryLabel);
        return {};
    case Qt::ToolTipRole: {
        const QString tip = m_tooltip ? m_tooltip(*n) : QString();
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case NodeIdRole:
        return n->id();
    case IsHeaderRole:
        return n->isSectionHeader();
    case IsSpacerRole:
        return n->isSpacer();
    case UrlRole:
        return n->url() ? QVariant(*n->url()) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags TreeOutlineModel::flags(const QModelIndex& index) const
{
    const explorer::TreeNode::Ptr n = node(index);
    if (!n || n->isSpacer())
        return Qt::NoItemFlags;
    if (n->isSectionHeader())
        return Qt::ItemIsEnabled;
    // Rows with a path drag out as files; the This computer row has none.
    const Qt::ItemFlags drag = n->url() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags;
    if (m_selectable && !m_selectable(*n))
        return Qt::ItemIsEnabled | drag;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | drag;
}

}  // namespace qv::explorerapp

#include "moc_TreeOutlineModel.cpp"
