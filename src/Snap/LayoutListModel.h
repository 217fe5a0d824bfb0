#pragma once

#include <optional>

#include <QAbstractListModel>
#include <QSet>

#include "Snap/LayoutSelectionModel.h"

namespace qv::snap {

/// The rows of the snapping preferences' layouts list: the selection's rows, enabled ones first in panel order.
/// Only enabled rows can be dragged, and only to a place among the enabled rows; a drop is reported as
/// `moveRequested` with the moved rows and the row they go before, and changes nothing here: the rows change when
/// the owner gives the stored selection back.
class LayoutListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, EnabledRole, FactoryRole, NameRole };
    /// Tall enough for a row's miniature and buttons.
    static constexpr int rowHeight = 40;

    static QString mimeType() { return QStringLiteral("application/x-quorvelle-snap-layout-rows"); }

    explicit LayoutListModel(QObject* parent = nullptr);

    /// Replaces every row (a reset) when they differ.
    void setRows(const QList<LayoutSelectionModel::Row>& rows);
    const QList<LayoutSelectionModel::Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    void moveRequested(const QSet<qsizetype>& rows, qsizetype offset);

private:
    qsizetype enabledCount() const;
    /// The dragged rows a drop carries, when they came from this model and are all enabled.
    std::optional<QSet<qsizetype>> draggedRows(const QMimeData* data) const;
    /// The row a drop goes before, when that lies among the enabled rows.
    std::optional<qsizetype> dropOffset(int row, const QModelIndex& parent) const;

    QList<LayoutSelectionModel::Row> m_rows;
};

}  // namespace qv::snap
