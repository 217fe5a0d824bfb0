#include "ClipboardX11/ClipboardListModel.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::clipboard {

ClipboardListModel::ClipboardListModel(Clock now, QObject* parent) : QAbstractListModel(parent), m_now(std::move(now))
{
}

void ClipboardListModel::setItems(QList<ClipboardItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

void ClipboardListModel::retell()
{
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_items.size()) - 1, 0));
}

ClipboardRowView::Content ClipboardListModel::content(int row) const
{
    if (row < 0 || row >= m_items.size())
        return {};
    return ClipboardRowView::configure(m_items.at(row), m_now ? m_now() : QDateTime::currentDateTimeUtc());
}

int ClipboardListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ClipboardListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_items.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_items.at(index.row()).rowPreview();
    case Qt::ToolTipRole: {
        const auto description = m_items.at(index.row()).fullDescription();
        return description ? QVariant(*description) : QVariant();
    }
    case Qt::AccessibleTextRole: {
        const ClipboardRowView::Content c = content(index.row());
        QStringList parts{c.kindName, c.preview, c.detail};
        if (c.showsPin)
            parts.append(L::string(QStringLiteral("clipboard.panel.pinned")));
        if (c.showsBadge)
            parts.append(L::string(QStringLiteral("clipboard.panel.oversized")));
        return parts.join(QStringLiteral(", "));
    }
    case Qt::AccessibleDescriptionRole:
        return content(index.row()).detail;
    default:
        return {};
    }
}

Qt::ItemFlags ClipboardListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_items.size())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The view starts a drag only from rows that say so; an oversized row has nothing to carry.
    if (std::holds_alternative<payload::Oversized>(m_items.at(index.row()).payload()))
        return flags;
    return flags | Qt::ItemIsDragEnabled;
}

}  // namespace qv::clipboard

#include "moc_ClipboardListModel.cpp"
