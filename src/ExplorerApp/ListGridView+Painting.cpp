#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>

#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/ListGridView.h"

namespace qv::explorerapp {

using explorer::ViewMode;

namespace {

/// Up to `lines` lines of `text` wrapped by words in `width`, the last one elided where it is cut.
QStringList wrappedLines(const QString& text, const QFont& font, double width, int lines)
{
    QStringList out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = out.size() == lines - 1;
        const qsizetype end = last ? text.size() : line.textStart() + line.textLength();
        QString part = text.mid(line.textStart(), end - line.textStart());
        if (last)
            part = QFontMetricsF(font).elidedText(part, Qt::ElideRight, width);
        out.append(part.trimmed());
    }
    layout.endLayout();
    return out;
}

}  // namespace

void ListGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dirty = QRectF(event->rect()).translated(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    for (const GridElement& element : elementsIn(dirty)) {
        if (element.kind == GridElement::Kind::header) {
            paintHeader(painter, element.section, element.frame);
            continue;
        }
        if (const std::optional<qint64> flat = m_sections.flatIndex(element.section, element.item))
            paintItem(painter, *flat, element.frame);
    }
}

void ListGridView::paintHeader(QPainter& painter, qsizetype section, const QRectF& frame)
{
    if (section < 0 || section >= m_groups.size())
        return;
    QFont bold = labelFont();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    const QFontMetricsF metrics(bold);
    const QRectF text(frame.left() + 10, frame.top(), qMax(0.0, frame.width() - 20), frame.height() - 4);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                     metrics.elidedText(m_groups[section].title, Qt::ElideRight, text.width()));
    painter.fillRect(QRectF(frame.left() + 8, frame.bottom() - 1, qMax(0.0, frame.width() - 16), 1),
                     palette().color(QPalette::Mid));
}

void ListGridView::paintItem(QPainter& painter, qsizetype index, const QRectF& frame)
{
    const explorer::FileEntry* item = entry(index);
    if (!item)
        return;
    painter.save();
    painter.setOpacity(opacityOf(index));
    const bool selected = m_selected.contains(index);
    const bool hovered = m_hovered == index;
    if (selected || (m_opensOnSingleClick && hovered) || m_dropHighlight == index) {
        QColor fill = palette().color(QPalette::Highlight);
        if (!selected && m_dropHighlight != index)
            fill.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(frame.adjusted(1, 1, -1, -1), 5, 5);
        painter.fillPath(path, fill);
    }

    const QRectF iconArea = iconRect(frame);
    const auto cell = m_cells.constFind(index);
    if (cell != m_cells.constEnd() && cell->id == item->id && !cell->thumbnail.isNull()) {
        // The thumbnail keeps its proportions inside the icon square.
        const QSizeF size = QSizeF(cell->thumbnail.size()).scaled(iconArea.size(), Qt::KeepAspectRatio);
        const QRectF target(iconArea.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, cell->thumbnail);
    } else {
        QIcon icon;
        if (m_iconStyle == explorer::IconStyle::generic)
            icon = item->isDirectory && !item->isPackage ? ExplorerIcons::shared().folder()
                                                         : ExplorerIcons::shared().genericFile();
        else if (m_source)
            icon = m_source->gridIcon(*item);
        if (!icon.isNull())
            icon.paint(&painter, iconArea.toAlignedRect());
    }

    if (m_editingIndex != index) {
        const QRectF label = labelRect(frame);
        const QFont font = labelFont();
        painter.setFont(font);
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString text = labelOf(*item);
        const QFontMetricsF metrics(font);
        const bool beside = isBeside(m_mode);
        if (beside) {
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideMiddle, label.width()));
        } else {
            auto wrapped = m_wrappedNames.constFind(text);
            if (wrapped == m_wrappedNames.constEnd()) {
                if (m_wrappedNames.size() > nameCacheLimit)
                    m_wrappedNames.clear();
                wrapped = m_wrappedNames.insert(text, wrappedLines(text, font, label.width(), 2));
            }
            const QStringList& lines = *wrapped;
            double y = label.top();
            for (const QString& line : lines) {
                painter.drawText(QRectF(label.left(), y, label.width(), metrics.height()),
                                 Qt::AlignHCenter | Qt::AlignTop, line);
                y += metrics.lineSpacing();
            }
        }
    }

    if (m_usesCheckboxes && (selected || hovered)) {
        QStyleOptionButton option;
        option.initFrom(viewport());
        option.rect = checkboxRect(frame).toAlignedRect();
        option.state |= selected ? QStyle::State_On : QStyle::State_Off;
        option.state |= QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, viewport());
    }
    painter.restore();
}

}  // namespace qv::explorerapp
