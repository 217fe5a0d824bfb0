#include "ClipboardX11/ClipboardRowDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "ClipboardX11/ClipboardListModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::clipboard {

namespace {

constexpr int kInset = 8;
constexpr int kSpacing = 6;
constexpr int kSymbolSize = 16;

ui::SystemColor colorOf(ClipboardRowView::Tint tint)
{
    switch (tint) {
    case ClipboardRowView::Tint::secondaryLabel:
        return ui::SystemColor::secondaryLabel;
    case ClipboardRowView::Tint::link:
        return ui::SystemColor::link;
    case ClipboardRowView::Tint::purple:
        return ui::SystemColor::purple;
    case ClipboardRowView::Tint::blue:
        return ui::SystemColor::blue;
    case ClipboardRowView::Tint::orange:
        return ui::SystemColor::orange;
    }
    return ui::SystemColor::secondaryLabel;
}

QFont smallFont(const QFont& base)
{
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 9);
    return f;
}

}  // namespace

void ClipboardRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ClipboardListModel*>(index.model());
    if (!model)
        return;
    const ClipboardRowView::Content c = model->content(index.row());
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(r).adjusted(2, 1, -2, -1), 5, 5);
        QColor fill = ui::SystemPalette::color(ui::SystemColor::controlAccent);
        fill.setAlpha(70);
        painter->fillPath(path, fill);
    }
    const QColor label = ui::SystemPalette::color(ui::SystemColor::label);
    const QColor secondary = ui::SystemPalette::color(ui::SystemColor::secondaryLabel);

    int left = r.left() + kInset;
    int right = r.right() - kInset;
    const qreal midY = r.center().y() + 0.5;
    ui::SymbolImages::draw(*painter, c.symbol, QPointF(left + kSymbolSize / 2.0, midY), kSymbolSize,
                           ui::SystemPalette::color(colorOf(c.tint)));
    left += kSymbolSize + kSpacing;

    const QFont small = smallFont(option.font);
    if (c.showsPin) {
        ui::SymbolImages::draw(*painter, QString::fromLatin1(ClipboardRowView::pinSymbol), QPointF(right - 6, midY), 12,
                               secondary);
        right -= 12 + kSpacing;
    }
    if (c.showsBadge) {
        const QString badge = L::string(QStringLiteral("clipboard.panel.oversized"));
        const int w = QFontMetrics(small).horizontalAdvance(badge);
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(QRect(right - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight, badge);
        right -= w + kSpacing;
    }

    const int width = std::max(0, right - left);
    const QFontMetrics fm(option.font);
    const QFontMetrics sm(small);
    const int textHeight = fm.height() + 1 + sm.height();
    const int top = r.top() + (r.height() - textHeight) / 2;
    painter->setFont(option.font);
    painter->setPen(label);
    painter->drawText(QRect(left, top, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(c.preview, Qt::ElideRight, width));
    painter->setFont(small);
    painter->setPen(secondary);
    painter->drawText(QRect(left, top + fm.height() + 1, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      sm.elidedText(c.detail, Qt::ElideRight, width));
    painter->restore();
}

QSize ClipboardRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

}  // namespace qv::clipboard

#include "moc_ClipboardRowDelegate.cpp"
