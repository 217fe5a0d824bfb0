#pragma once

#include <QStyledItemDelegate>

namespace qv::clipboard {

/// Paints one history row from its model's `ClipboardRowView::Content`: the kind's symbol, the preview over the
/// detail line, the oversized badge and the pin, 8 pixels in from both sides, 36 pixels high. Only the text
/// column is elided. Main thread only.
class ClipboardRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace qv::clipboard
