#pragma once

#include <functional>

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

#include "Clipboard/ClipboardItem.h"
#include "Clipboard/ClipboardRowView.h"

namespace qv::clipboard {

/// The history panel's listed items as a flat model: one row per item, in the given order. A row's texts come
/// from `ClipboardRowView::configure` when it is asked for, so only rows on screen are ever configured.
/// Main thread only.
class ClipboardListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    /// `now` tells capture times against the present; it is asked once per configured row.
    explicit ClipboardListModel(Clock now, QObject* parent = nullptr);

    /// Replaces every row at once.
    void setItems(QList<ClipboardItem> items);
    const QList<ClipboardItem>& items() const { return m_items; }
    /// Every row is written again (its texts changed language), selection and all kept.
    void retell();

    /// The row's content; a default value for a row outside the list.
    ClipboardRowView::Content content(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    /// Display: the preview; tool tip: the files' names (none for other items); accessible text: the kind, the
    /// preview, the detail line and the pin and badge when shown; accessible description: the detail line.
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Clock m_now;
    QList<ClipboardItem> m_items;
};

}  // namespace qv::clipboard
