// How the grid paints its cells.

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"
#include "QuorvelleUI/ThumbnailBoxFrame.h"
#include "QuorvelleUI/ThumbnailCellLayout.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"

namespace qv::ui {

namespace {

QFont cellFont(int pixelSize, QFont::Weight weight)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

SystemColor discColor(ThumbnailAction action)
{
    switch (action) {
    case ThumbnailAction::maximize:
        return SystemColor::green;
    case ThumbnailAction::minimize:
        return SystemColor::yellow;
    case ThumbnailAction::close:
        return SystemColor::red;
    case ThumbnailAction::terminate:
        return SystemColor::purple;
    }
    return SystemColor::red;
}

QString symbolName(ThumbnailAction action)
{
    switch (action) {
    case ThumbnailAction::maximize:
        return QStringLiteral("arrow.up.left.and.arrow.down.right");
    case ThumbnailAction::minimize:
        return QStringLiteral("minus");
    case ThumbnailAction::close:
        return QStringLiteral("xmark");
    case ThumbnailAction::terminate:
        return QStringLiteral("power");
    }
    return {};
}

}  // namespace

/// The cells' fonts, the same for every cell of one paint.
struct WindowThumbnailGrid::CellFonts {
    QFont title = cellFont(12, QFont::DemiBold);
    QFont name = cellFont(11, QFont::Normal);
    qreal titleHeight = 0;
    CellFonts()
    {
        const QFontMetricsF titleMetrics(title);
        titleHeight = titleMetrics.ascent() + titleMetrics.descent();
    }
};

void WindowThumbnailGrid::paintEvent(QPaintEvent* event)
{
    const GridMetrics m = metrics();
    if (m.columns <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF dirty(event->rect());
    const CellFonts fonts;
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const std::optional<QRectF> rect = frameOfCell(i);
        if (!rect || !rect->intersects(dirty))
            continue;
        desenhar(painter, m_cells[i], *rect, i, fonts);
    }
}

void WindowThumbnailGrid::desenhar(QPainter& painter, const ThumbnailCell& cell, const QRectF& rect, qsizetype index,
                                   const CellFonts& fonts) const
{
    const bool hovered = m_hoveredIndex == index;
    if (hovered)
        painter.fillPath(roundedRect(rect, ThumbnailCellLayout::cornerRadius),
                         SystemPalette::color(SystemColor::quaternaryLabel));
    if (m_selectedIndex == index) {
        painter.save();
        painter.setPen(QPen(SystemPalette::color(SystemColor::controlAccent), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedRect(rect.adjusted(1, 1, -1, -1), 5));
        painter.restore();
    }

    const bool showsButtons = hovered && cell.showsActions;
    const QList<ThumbnailGridGeometry::Button> buttons =
        showsButtons ? actionButtonRects(rect) : QList<ThumbnailGridGeometry::Button>();
    const ThumbnailCellLayout layout = ThumbnailCellLayout::compute(
        rect, buttons.isEmpty() ? std::nullopt : std::optional<qreal>(buttons.first().rect.x()));

    if (!cell.appIcon.isNull())
        painter.drawImage(layout.icon, cell.appIcon);
    else
        desenharSimboloDeJanela(painter, layout.icon, 12);

    painter.save();
    const qreal h = fonts.titleHeight;
    painter.setFont(fonts.title);
    painter.setPen(SystemPalette::color(SystemColor::label));
    const QRectF titleRect(layout.title.x(), layout.title.center().y() - h * 0.5, layout.title.width(), h + 2);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     m_elidedTexts.elided(cell.title, fonts.title, layout.title.width()));
    painter.setFont(fonts.name);
    painter.setPen(SystemPalette::color(SystemColor::secondaryLabel));
    painter.drawText(layout.name, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     m_elidedTexts.elided(cell.appName, fonts.name, layout.name.width()));
    painter.restore();

    const QRectF box = !cell.thumbnail.isNull()
                           ? ThumbnailCellLayout::fitted(QSizeF(cell.thumbnail.size()), layout.area)
                           : layout.area;
    if (box.width() > 0 && box.height() > 0) {
        m_boxFrame.drawUnder(painter, box);
        painter.save();
        painter.setClipPath(roundedRect(box, ThumbnailBoxFrame::cornerRadius), Qt::IntersectClip);
        if (!cell.thumbnail.isNull())
            painter.drawImage(box, cell.thumbnail);
        else
            desenharIcone(painter, cell, box);
        painter.restore();
        m_boxFrame.drawOver(painter, box);
    }
    if (cell.badge)
        desenharBadge(painter, *cell.badge, box);

    if (showsButtons) {
        const ThumbnailActionSet available = cell.availableActions();
        for (const auto& button : buttons)
            desenharBotao(painter, button.action, button.rect, available.contains(button.action));
    }
}

void WindowThumbnailGrid::desenharIcone(QPainter& painter, const ThumbnailCell& cell, const QRectF& box) const
{
    const QRectF square = ThumbnailCellLayout::largeIcon(box);
    if (!cell.appIcon.isNull())
        painter.drawImage(square, cell.appIcon);
    else
        desenharSimboloDeJanela(painter, square, square.width() * ThumbnailCellLayout::largeSymbolFraction);
}

void WindowThumbnailGrid::desenharSimboloDeJanela(QPainter& painter, const QRectF& rect, qreal pointSize)
{
    SymbolImages::draw(painter, QStringLiteral("macwindow"), rect.center(), pointSize,
                       SystemPalette::color(SystemColor::secondaryLabel));
}

void WindowThumbnailGrid::desenharBadge(QPainter& painter, const QString& text, const QRectF& box)
{
    const QFont badgeFont = cellFont(9, QFont::DemiBold);
    const QFontMetricsF metrics(badgeFont);
    const QSizeF s(metrics.horizontalAdvance(text), metrics.height());
    const QRectF pill(box.right() - 6 - s.width() - 12, box.bottom() - 6 - s.height() - 4, s.width() + 12,
                      s.height() + 4);
    painter.save();
    painter.fillPath(roundedRect(pill, pill.height() * 0.5), SystemPalette::color(SystemColor::secondaryLabel));
    painter.setFont(badgeFont);
    painter.setPen(SystemPalette::color(SystemColor::windowBackground));
    painter.drawText(QRectF(pill.x() + 6, pill.y() + 2, s.width(), s.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

void WindowThumbnailGrid::desenharBotao(QPainter& painter, ThumbnailAction action, const QRectF& square, bool available)
{
    const qreal alpha = available ? 1.0 : 0.35;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(SystemPalette::color(discColor(action)), alpha));
    painter.drawEllipse(square);
    painter.restore();
    SymbolImages::draw(painter, symbolName(action), square.center(), 8, withAlpha(QColor(Qt::white), alpha));
}

}  // namespace qv::ui
