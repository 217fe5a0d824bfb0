#pragma once

#include <functional>

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>

#include "ExplorerCore/ListingSortOrder.h"
#include "ExplorerCore/TreeNode.h"

namespace qv::explorerapp {

/// The item model of the navigation outline over the tree model's nodes. It keeps its own copy of the rows it
/// told the view about, so a node's children change only through `refreshChildren`, with the matching row
/// signals, and every node behind an index stays alive while the model shows it.
class TreeOutlineModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    using VisibleChildren = std::function<QList<explorer::TreeNode::Ptr>(const explorer::TreeNode::Ptr&)>;
    using Tooltip = std::function<QString(const explorer::TreeNode&)>;
    using Icon = std::function<QIcon(const explorer::TreeNode&)>;
    enum Role { NodeIdRole = Qt::UserRole + 1, IsHeaderRole, IsSpacerRole, UrlRole };

    TreeOutlineModel(VisibleChildren visibleChildren, Tooltip tooltip, QObject* parent = nullptr);
    /// The rows' icons; none: no icons.
    void setIcon(Icon icon) { m_icon = std::move(icon); }
    /// Which rows other than headers and spacers may be selected; none: all of them.
    void setSelectable(std::function<bool(const explorer::TreeNode&)> selectable)
    {
        m_selectable = std::move(selectable);
    }

    /// The filter the rows' children are shown under: an unread folder holding only folders it hides has no arrow.
    /// Takes effect at the next `setRoots`.
    void setFilter(explorer::ListingFilter filter) { m_filter = filter; }
    /// Replaces every row.
    void setRoots(QList<explorer::TreeNode::Ptr> roots);
    /// Tells the view to look at the nodes' rows again (their arrows), one range per parent row; nodes without a row
    /// are left out.
    void rowsChanged(const QList<explorer::TreeNode::Ptr>& nodes);
    /// Shows the node's children again as the filter lets them through now; rows below it that are gone are
    /// dropped with their own rows.
    void refreshChildren(const explorer::TreeNode::Ptr& node);
    explorer::TreeNode::Ptr node(const QModelIndex& index) const;
    QModelIndex indexOf(const explorer::TreeNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    /// A row whose folder was never read was asked for its children.
    void loadRequested(const std::shared_ptr<qv::explorer::TreeNode>& node);

private:
    const QList<explorer::TreeNode::Ptr>& shown(const explorer::TreeNode* node) const;
    void forget(const explorer::TreeNode* node);
    /// Fills the rows from `under` down to `node`; false when no row holds it.
    bool locate(const explorer::TreeNode* node, const explorer::TreeNode* under) const;

    VisibleChildren m_visible;
    Tooltip m_tooltip;
    Icon m_icon;
    std::function<bool(const explorer::TreeNode&)> m_selectable;
    explorer::ListingFilter m_filter;
    QList<explorer::TreeNode::Ptr> m_roots;
    /// The rows shown under each node, filled when the view first asks.
    mutable QHash<const explorer::TreeNode*, QList<explorer::TreeNode::Ptr>> m_shown;
    mutable QHash<const explorer::TreeNode*, const explorer::TreeNode*> m_parent;
};

}  // namespace qv::explorerapp
