#include "Snap/LayoutListModel.h"

#include <algorithm>
#include <optional>

#include <QMimeData>
#include <QSize>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::snap {

namespace {

/// Rows are carried with the identity of the model they came from, so a drop from elsewhere is refused.
QByteArray token(const LayoutListModel* model)
{
    return QByteArray::number(quintptr(model), 16);
}

}  // namespace

LayoutListModel::LayoutListModel(QObject* parent) : QAbstractListModel(parent) {}

void LayoutListModel::setRows(const QList<LayoutSelectionModel::Row>& rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int LayoutListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LayoutListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LayoutSelectionModel::Row& row = m_rows[index.row()];
    switch (role) {
    // The row's own widget shows the name; the list draws none beneath it.
    case NameRole:
    case Qt::AccessibleTextRole:
        // A custom layout keeps the name its user typed where a built-in one keeps a key.
        return row.layout.isFactory ? L::string(row.layout.nameKey) : row.layout.nameKey;
    case IdRole:
        return row.layout.id;
    case EnabledRole:
        return row.isEnabled;
    case FactoryRole:
        return row.layout.isFactory;
    case Qt::SizeHintRole:
        return QSize(0, rowHeight);
    default:
        return {};
    }
}

QHash<int, QByteArray> LayoutListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "layoutID");
    names.insert(EnabledRole, "isEnabled");
    names.insert(FactoryRole, "isFactory");
    names.insert(NameRole, "name");
    return names;
}

Qt::ItemFlags LayoutListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_rows[index.row()].isEnabled)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

Qt::DropActions LayoutListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions LayoutListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QStringList LayoutListModel::mimeTypes() const
{
    return {mimeType()};
}

QMimeData* LayoutListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QByteArray> rows;
    for (const QModelIndex& index : indexes)
        if (checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
            && m_rows[index.row()].isEnabled)
            rows.append(QByteArray::number(index.row()));
    if (rows.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeType(), token(this) + ';' + rows.join(','));
    return data;
}

qsizetype LayoutListModel::enabledCount() const
{
    return std::count_if(m_rows.begin(), m_rows.end(), [](const LayoutSelectionModel::Row& r) { return r.isEnabled; });
}

std::optional<QSet<qsizetype>> LayoutListModel::draggedRows(const QMimeData* data) const
{
    if (!data || !data->hasFormat(mimeType()))
        return std::nullopt;
    const QList<QByteArray> parts = data->data(mimeType()).split(';');
    if (parts.size() != 2 || parts[0] != token(this))
        return std::nullopt;
    QSet<qsizetype> rows;
    for (const QByteArray& text : parts[1].split(',')) {
        bool ok = false;
        const qlonglong row = text.toLongLong(&ok);
        if (!ok || row < 0 || row >= m_rows.size() || !m_rows[qsizetype(row)].isEnabled)
            return std::nullopt;
        rows.insert(qsizetype(row));
    }
    return rows.isEmpty() ? std::nullopt : std::optional(rows);
}

std::optional<qsizetype> LayoutListModel::dropOffset(int row, const QModelIndex& parent) const
{
    // Dropped onto a row: it goes before that row; into the space after the last row: at the end.
    const qsizetype offset = parent.isValid() ? qsizetype(parent.row()) : (row < 0 ? m_rows.size() : qsizetype(row));
    if (offset < 0 || offset > enabledCount())
        return std::nullopt;
    return offset;
}

bool LayoutListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent) const
{
    return action == Qt::MoveAction && column <= 0 && draggedRows(data) && dropOffset(row, parent);
}

bool LayoutListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    Q_EMIT moveRequested(*draggedRows(data), *dropOffset(row, parent));
    return true;
}

}  // namespace qv::snap

#include "moc_LayoutListModel.cpp"
