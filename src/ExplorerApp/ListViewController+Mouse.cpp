#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerCore/CheckboxState.h"
#include "ExplorerCore/RowPress.h"
#include "ExplorerCore/UndoStack.h"
#include "Platform/DesktopEntry.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorerapp {

using explorer::ClickModifier;

void ListViewController::setShortcutPolicy(ShortcutPolicy policy)
{
    m_shortcutPolicy = policy;
    m_table->setPrimaryModifier(policy.primary.contains(ModifierCombo::command) ? Qt::MetaModifier
                                                                                : Qt::ControlModifier);
    m_grid->setPrimaryModifier(policy.primary);
}

// Presses, in the order the table offers them: a header row takes nothing; a Control press that is no selection
// click is the context menu's; the empty area starts a marquee; a double click opens; a press on the icon or the
// name goes to the table's own tracking (it may become a drag of the selection); Shift and Command presses change
// the selection at once; anywhere else on the row waits to become a click or a marquee.
ListTableHandler::Press ListViewController::tableMousePressed(const QMouseEvent& event, int clickCount)
{
    cancelRenameOnClick();
    abandonTableMarquee();
    m_pendingRowPress.reset();
    const QPoint at = event.position().toPoint();
    const QPoint content = m_table->contentPoint(at);
    const int row = m_table->rowAtContentY(content.y());
    std::optional<qsizetype> entry;
    if (row >= 0) {
        entry = m_rows->entry(row);
        if (!entry || *entry >= m_entries.size())
            return Press::handled;
    }
    const std::optional<ClickModifier> modifier =
        explorer::forClick(ModifierCombo::fromQt(event.modifiers()), m_shortcutPolicy.primary);
    if (!modifier)
        return Press::contextMenu;
    if (!entry) {
        m_lastPlainPress.reset();
        const bool command = *modifier == ClickModifier::command;
        m_tableMarquee = TableMarquee{content, command ? m_selection.selected() : explorer::SelectionModel::Indices{}};
        if (!command) {
            m_selection.clear();
            m_cursor.reset();
            syncSelection();
        }
        return Press::handled;
    }
    const std::optional<QString> previous =
        std::exchange(m_lastPlainPress,
                      *modifier == ClickModifier::none ? std::optional<QString>(m_entries[*entry].id) : std::nullopt);
    if (*modifier == ClickModifier::none && clickCount == 2) {
        if (previous == m_entries[*entry].id && isSecondClickOn(*entry)) {
            openEntry(*entry);
            return Press::handled;
        }
        // Two clicks close in time with the selection changed between them (Ctrl+A, the arrows) are two clicks.
        clickCount = 1;
    }
    if (hitsHandle(at, row)) {
        if (*modifier == ClickModifier::none) {
            const auto& selected = m_selection.selected();
            m_clickCandidate = ClickCandidate{m_entries[*entry].id, clickCount,
                                              selected.size() == 1 && selected.contains(*entry), hitsNameText(at, row)};
            if (!m_selection.isSelected(*entry)) {
                m_selection.click(*entry, ClickModifier::none);
                syncSelection();
            }
            m_cursor = *entry;
            m_trackingClickRow = *entry;
            m_didStartDrag = false;
            return Press::standard;
        }
        m_selection.click(*entry, *modifier);
        m_cursor = *entry;
        syncSelection();
        return Press::handled;
    }
    beginRowPress(content, *entry, *modifier);
    return Press::handled;
}

// The first click of a double click leaves its item selected alone; a selection changed since (select all, a key)
// makes the next press a click of its own.
bool ListViewController::isSecondClickOn(qsizetype entry) const
{
    const auto& selected = m_selection.selected();
    return selected.size() == 1 && selected.contains(entry);
}

void ListViewController::beginRowPress(const QPoint& contentPoint, qsizetype entry, ClickModifier modifier)
{
    if (entry < 0 || entry >= m_entries.size())
        return;
    m_pendingRowPress = PendingRowPress{contentPoint, m_entries[entry].id, modifier, m_selection.selected()};
    // A plain press on a selected row keeps the selection: a release without movement reduces it to the row.
    if (modifier == ClickModifier::none && m_selection.isSelected(entry))
        return;
    m_selection.click(entry, modifier);
    m_cursor = entry;
    syncSelection();
}

void ListViewController::updateRowPress(const QMouseEvent& event)
{
    if (!m_pendingRowPress)
        return;
    const QPoint at = m_table->contentPoint(event.position().toPoint());
    if (!explorer::RowPress::exceedsDragThreshold(m_pendingRowPress->origin, at))
        return;
    const PendingRowPress press = *std::exchange(m_pendingRowPress, std::nullopt);
    const bool command = press.modifier == ClickModifier::command;
    m_tableMarquee = TableMarquee{press.origin, command ? press.base : explorer::SelectionModel::Indices{}};
    if (!command) {
        m_selection.clear();
        m_cursor.reset();
        syncSelection();
    }
    marqueeStep(event.position().toPoint());
}

void ListViewController::endRowPress(const QMouseEvent& event)
{
    Q_UNUSED(event);
    if (!m_pendingRowPress)
        return;
    const PendingRowPress press = *std::exchange(m_pendingRowPress, std::nullopt);
    if (press.modifier != ClickModifier::none)
        return;
    const std::optional<qsizetype> entry = entryIndex(press.path);
    if (!entry)
        return;
    const auto& selected = m_selection.selected();
    if (selected.size() != 1 || !selected.contains(*entry)) {
        m_selection.click(*entry, ClickModifier::none);
        syncSelection();
    }
    m_cursor = *entry;
    if (m_opensOnSingleClick)
        openEntry(*entry);
}

void ListViewController::tableMarqueeStep(const QMouseEvent& event)
{
    marqueeStep(event.position().toPoint());
}

void ListViewController::marqueeStep(const QPoint& viewportPosition)
{
    if (!m_tableMarquee)
        return;
    m_table->autoscrollFor(viewportPosition);
    const QPoint at = m_table->contentPoint(viewportPosition);
    const QPoint origin = m_tableMarquee->origin;
    // A drag back to its start still spans one point.
    const QRect rect(std::min(at.x(), origin.x()), std::min(at.y(), origin.y()),
                     std::max(std::abs(origin.x() - at.x()), 1), std::max(std::abs(origin.y() - at.y()), 1));
    showMarqueeOverlay(rect);
    explorer::SelectionModel::Indices wanted = m_tableMarquee->base;
    if (const std::optional<std::pair<int, int>> rows = m_table->rowsIn(rect)) {
        for (int row = rows->first; row <= rows->second; ++row) {
            if (const std::optional<qsizetype> entry = m_rows->entry(row))
                wanted.insert(*entry);
        }
    }
    if (wanted == m_selection.selected())
        return;
    applyMarquee(QList<qsizetype>(wanted.begin(), wanted.end()));
}

void ListViewController::applyMarquee(const QList<qsizetype>& entries)
{
    QList<qsizetype> kept;
    for (const qsizetype entry : entries) {
        if (entry >= 0 && entry < m_entries.size())
            kept.append(entry);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    m_selection.clear();
    // Each run of consecutive entries is one marquee range; the first replaces, the others add.
    for (qsizetype i = 0; i < kept.size();) {
        qsizetype end = i;
        while (end + 1 < kept.size() && kept[end + 1] == kept[end] + 1)
            ++end;
        m_selection.marquee(kept[i], kept[end], i != 0);
        i = end + 1;
    }
    m_cursor = kept.isEmpty() ? std::nullopt : std::optional<qsizetype>(kept.last());
    syncSelection();
}

void ListViewController::endTableMarquee(const QMouseEvent& event)
{
    if (!m_tableMarquee)
        return;
    marqueeStep(event.position().toPoint());
    abandonTableMarquee();
}

void ListViewController::abandonTableMarquee()
{
    m_tableMarquee.reset();
    if (MarqueeOverlay* overlay = m_marqueeOverlay) {
        m_marqueeOverlay = nullptr;
        overlay->hide();
        overlay->deleteLater();
    }
}

void ListViewController::showMarqueeOverlay(const QRect& contentRect)
{
    if (!m_marqueeOverlay) {
        m_marqueeOverlay = new MarqueeOverlay(m_table->viewport());
        m_marqueeOverlay->setAccessibleName(L::string(QStringLiteral("explorer.list.marquee")));
        m_marqueeOverlay->show();
    }
    m_marqueeOverlay->setGeometry(QRect(m_table->viewportPoint(contentRect.topLeft()), contentRect.size()));
    m_marqueeOverlay->raise();
}

bool ListViewController::hitsHandle(const QPoint& viewportPosition, int row) const
{
    const int section = m_model->section(explorer::ListColumn::name);
    if (section < 0)
        return false;
    const QModelIndex index = m_model->index(row, section);
    const QRect cell = m_table->visualRect(index);
    if (!index.isValid() || viewportPosition.x() < cell.left() || viewportPosition.x() > cell.right())
        return false;
    const ListCellDelegate::NameLayout layout =
        ListCellDelegate::nameLayout(cell, index.data(ListTableModel::CheckboxSlotRole).toBool());
    const double textWidth =
        std::ceil(QFontMetricsF(m_table->font()).horizontalAdvance(index.data(Qt::DisplayRole).toString()));
    return explorer::RowPress::isOnHandle(viewportPosition.x(), layout.icon.left(), layout.text.left(), textWidth,
                                          layout.text.width());
}

bool ListViewController::hitsNameText(const QPoint& viewportPosition, int row) const
{
    const int section = m_model->section(explorer::ListColumn::name);
    if (section < 0)
        return false;
    const QModelIndex index = m_model->index(row, section);
    if (!index.isValid())
        return false;
    const ListCellDelegate::NameLayout layout =
        ListCellDelegate::nameLayout(m_table->visualRect(index), index.data(ListTableModel::CheckboxSlotRole).toBool());
    if (!layout.text.contains(viewportPosition))
        return false;
    const double textWidth =
        std::ceil(QFontMetricsF(m_table->font()).horizontalAdvance(index.data(Qt::DisplayRole).toString()));
    return explorer::ClickToRename::hitsName(viewportPosition.x() - layout.text.left(), layout.text.width(), textWidth,
                                             false);
}

// After the table's own tracking of a plain press on a handle: the model follows what the table did, then the
// click opens (single-click mode) or, on the name of the item that was already the only one selected, waits to
// rename it. A drag that started does neither.
void ListViewController::reconcileSelectionAfterTracking()
{
    const std::optional<qsizetype> tracked = std::exchange(m_trackingClickRow, std::nullopt);
    if (!tracked)
        return;
    const std::optional<ClickCandidate> candidate = std::exchange(m_clickCandidate, std::nullopt);
    m_cursor = *tracked;
    explorer::SelectionModel::Indices tableRows;
    for (const QModelIndex& row : m_table->selectionModel()->selectedRows()) {
        if (const std::optional<qsizetype> entry = m_rows->entry(row.row()))
            tableRows.insert(*entry);
    }
    if (tableRows != m_selection.selected() && *tracked < m_entries.size()) {
        m_selection.click(*tracked, ClickModifier::none);
        syncSelection();
    }
    if (m_opensOnSingleClick) {
        if (!m_didStartDrag)
            openEntry(*tracked);
        return;
    }
    if (candidate
        && explorer::ClickToRename::shouldSchedule(candidate->wasSoleSelection, candidate->clickCount,
                                                   candidate->hitName, m_opensOnSingleClick, m_didStartDrag,
                                                   ClickModifier::none))
        scheduleRenameOnClick(candidate->path);
}

// The drag writer: the dragged rows' files, once each. A drag that starts stops the click from opening or
// renaming.
QMimeData* ListViewController::dragData(const QModelIndexList& rows)
{
    QList<QUrl> urls;
    QSet<QString> seen;
    for (const QModelIndex& row : rows) {
        const std::optional<qsizetype> entry = m_rows->entry(row.row());
        if (!entry || *entry >= m_entries.size())
            continue;
        const QString& path = m_entries[*entry].id;
        if (seen.contains(path))
            continue;
        seen.insert(path);
        // The name's own bytes, escaped: a name that is not UTF-8 reaches the drop target whole.
        urls.append(QUrl::fromEncoded(platform::DesktopEntry::fileUri(FileNameCodec::encode(path))));
    }
    if (urls.isEmpty())
        return nullptr;
    m_didStartDrag = true;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void ListViewController::rowCheckboxClicked(int row)
{
    if (const std::optional<qsizetype> entry = m_rows->entry(row))
        toggleCheckbox(*entry);
}

}  // namespace qv::explorerapp
