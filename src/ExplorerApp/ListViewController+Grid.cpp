#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>

#include "ExplorerApp/DropLog.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PromisedFileDrop.h"
#include "ExplorerCore/ColumnLayout.h"
#include "ExplorerCore/DropRules.h"
#include "ExplorerCore/GridCursor.h"
#include "ExplorerCore/StatusSummary.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::explorerapp {

using explorer::ClickModifier;
using explorer::ViewMode;

namespace {

const QString kGridDrop = QStringLiteral("grade");
const QString kGridPromiseDrop = QStringLiteral("grade (promessa)");

/// Widths the fitted columns add to their measured texts.
constexpr double kNamePadding = 24;
constexpr double kOtherPadding = 4;
constexpr double kHeaderPadding = 20;
constexpr double kHeaderCheckboxPadding = 18;

bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

}  // namespace

void ListViewController::wireGrid()
{
    m_grid->setSource(this);
    m_grid->setThumbnails(m_services.thumbnails);
    m_grid->setPrimaryModifier(m_shortcutPolicy.primary);
    m_grid->setLocale(listLocale());
    const auto inside = [this](qsizetype index) { return index >= 0 && index < m_entries.size(); };
    connect(m_grid, &ListGridView::clicked, this, [this, inside](qsizetype index, ClickModifier modifier) {
        if (!inside(index))
            return;
        m_selection.click(index, modifier);
        m_cursor = index;
        syncSelection();
    });
    connect(m_grid, &ListGridView::opened, this, [this](qsizetype index) { openEntry(index); });
    connect(m_grid, &ListGridView::marqueeSelected, this, &ListViewController::applyMarquee);
    connect(m_grid, &ListGridView::checkboxToggled, this, &ListViewController::toggleCheckbox);
    connect(m_grid, &ListGridView::editingInterrupted, this, [this] {
        if (isRenaming())
            endRename(true);
    });
    connect(m_grid, &ListGridView::arrowPressed, this, &ListViewController::moveCursor);
    connect(m_grid, &ListGridView::singleClickOpened, this, [this](qsizetype index) {
        if (m_opensOnSingleClick)
            openEntry(index);
    });
    connect(m_grid, &ListGridView::mousePressed, this, &ListViewController::cancelRenameOnClick);
    connect(m_grid, &ListGridView::clickToRename, this, [this, inside](qsizetype index) {
        if (inside(index))
            scheduleRenameOnClick(m_entries[index].id);
    });
    connect(m_grid, &ListGridView::zoomScrolled, this, &ListViewController::zoomScrollRequested);
    connect(m_grid, &ListGridView::zoomMagnified, this, &ListViewController::zoomMagnifyRequested);
    connect(m_grid, &ListGridView::dragFinished, m_dragSession, &DragSessionCache::clear);
    connect(m_grid, &ListGridView::editActionTriggered, this,
            [this](ListEditAction action) { performEditAction(action); });
}

void ListViewController::pushGridPresentation()
{
    m_grid->setMode(m_viewMode);
    m_grid->setIconStyle(m_iconStyle);
    m_grid->setShowsTooltips(m_showsTooltips);
    m_grid->setUsesCheckboxes(m_usesCheckboxes);
    m_grid->setOpensOnSingleClick(m_opensOnSingleClick);
    m_grid->setPrimaryModifier(m_shortcutPolicy.primary);
    m_grid->setLocale(listLocale());
}

QString ListViewController::gridDisplayName(const explorer::FileEntry& entry) const
{
    return m_model->displayName(entry);
}

QIcon ListViewController::gridIcon(const explorer::FileEntry& entry) const
{
    return m_services.icon ? m_services.icon(entry) : QIcon();
}

std::optional<QString> ListViewController::gridDragItem(qsizetype index)
{
    if (index < 0 || index >= m_entries.size())
        return std::nullopt;
    m_didStartDrag = true;
    return m_entries[index].id;
}

bool ListViewController::gridIsDropTarget(qsizetype index) const
{
    return index >= 0 && index < m_entries.size() && m_entries[index].isDirectory && !m_entries[index].isPackage;
}

// Keys

void ListViewController::moveCursor(KeyCode key, explorer::ArrowModifier modifier, const explorer::GridFlow& flow)
{
    if (m_viewMode != ViewMode::list && !m_didReportIconArrowKeys) {
        m_didReportIconArrowKeys = true;
        Q_EMIT iconArrowKeysPressed();
    }
    const std::optional<qsizetype> next = explorer::GridCursor::nextIndex(m_cursor, key, flow, m_entries.size());
    if (!next)
        return;
    const qsizetype index = *next;
    switch (modifier) {
    case explorer::ArrowModifier::none:
        if (index < 0 || index >= m_entries.size())
            return;
        m_selection.click(index, ClickModifier::none);
        break;
    case explorer::ArrowModifier::shift: {
        std::vector<qint64> sizes;
        qint64 columns = 1;
        if (const auto* rows = std::get_if<explorer::GridFlow::Horizontal>(&flow.value)) {
            sizes.assign(rows->sectionSizes.cbegin(), rows->sectionSizes.cend());
            columns = rows->columns < 2 ? 1 : rows->columns;
        } else {
            const auto& columnsFlow = std::get<explorer::GridFlow::Vertical>(flow.value);
            sizes.assign(columnsFlow.sectionSizes.cbegin(), columnsFlow.sectionSizes.cend());
        }
        m_selection.extendRect(index, columns, sizes, m_entries.size());
        break;
    }
    case explorer::ArrowModifier::primary:
        // The item joins the selection; one already in it only takes the cursor.
        if (!m_selection.isSelected(index)) {
            m_selection.click(index, ClickModifier::command);
            syncSelection();
        }
        m_cursor = index;
        reveal(index);
        return;
    }
    m_cursor = index;
    syncSelection();
    reveal(index);
}

// Menu

QMenu* ListViewController::gridMenu(std::optional<qsizetype> index)
{
    if (!m_currentFolder)
        return nullptr;
    cancelRenameOnClick();
    if (index && m_selection.isSelected(*index))
        return m_contextMenuFactory ? m_contextMenuFactory() : makeContextMenu().release();
    if (!index || *index < 0 || *index >= m_entries.size()) {
        m_selection.clear();
        m_cursor.reset();
    } else {
        m_selection.click(*index, ClickModifier::none);
        m_cursor = *index;
    }
    syncSelection();
    return m_contextMenuFactory ? m_contextMenuFactory() : makeContextMenu().release();
}

// Drops

Qt::DropAction ListViewController::gridValidateDrop(const DraggingInfo& info, std::optional<qsizetype> index,
                                                    bool controlHeld)
{
    const auto answer = [&](const QString& label, qsizetype items, std::optional<explorer::DropEffect> effect,
                            DragOperations operation) {
        DropLog::validated(label, info.sequence, items, effect, info.sourceMask, operation);
        return operation.contains(DragOperations::move)   ? Qt::MoveAction
               : operation.contains(DragOperations::copy) ? Qt::CopyAction
                                                          : Qt::IgnoreAction;
    };
    if (!m_currentFolder || !info.data)
        return answer(kGridDrop, 0, std::nullopt, {});
    const QString destination = index && gridIsDropTarget(*index) ? m_entries[*index].id : *m_currentFolder;
    if (PromisedFileDrop::isPromiseOnly(*info.data)) {
        // The trash and what lies in it take no promised files.
        const bool accepts = !(m_trashFolder && isInside(destination, *m_trashFolder));
        return answer(kGridPromiseDrop, 0, std::nullopt,
                      accepts && info.sourceMask.contains(DragOperations::copy) ? DragOperations::copy
                                                                                : DragOperations());
    }
    if (!DragPasteboard::hasFiles(info.data))
        return answer(kGridDrop, 0, std::nullopt, {});
    const QStringList paths = m_dragSession->urls(info);
    const explorer::DropEffect effect =
        explorer::DropRules::effect(paths, destination, true, m_dragSession->sharedIdentifier(paths),
                                    m_dragSession->identifier(destination), controlHeld);
    DragOperations operation;
    if (effect == explorer::DropEffect::move && info.sourceMask.contains(DragOperations::move))
        operation = DragOperations::move;
    else if (effect != explorer::DropEffect::none && info.sourceMask.contains(DragOperations::copy))
        operation = DragOperations::copy;
    return answer(kGridDrop, paths.size(), effect, operation);
}

bool ListViewController::gridAcceptDrop(const DraggingInfo& info, std::optional<qsizetype> index, bool controlHeld)
{
    if (!info.data)
        return false;
    const std::optional<QString> destination =
        index && gridIsDropTarget(*index) ? std::optional(m_entries[*index].id) : m_currentFolder;
    if (m_currentFolder && PromisedFileDrop::isPromiseOnly(*info.data)) {
        if (m_trashFolder && isInside(*destination, *m_trashFolder))
            return false;
        PromisedFileDrop::Options options;
        options.fs = m_services.fs;
        options.context = this;
        return PromisedFileDrop::receive(*info.data, *destination, std::move(options));
    }
    const QStringList paths = m_dragSession->urls(info);
    if (paths.isEmpty() || !m_runner || !m_currentFolder) {
        DropLog::accepted(kGridDrop, paths.size(), false,
                          QStringLiteral("(sem itens, sem executor ou sem pasta aberta)"));
        return false;
    }
    DropLog::accepted(kGridDrop, paths.size(), true, {});
    m_runner->drop(paths, *destination, controlHeld, info.sourceMask);
    return true;
}

// Columns and counts

void ListViewController::fitColumns()
{
    const qint64 rowCount = m_model->rowCount();
    const QModelIndex top = m_table->indexAt(QPoint(1, 1));
    const QModelIndex bottom = m_table->indexAt(QPoint(1, m_table->viewport()->height() - 1));
    const qint64 first = top.isValid() ? top.row() : 0;
    const qint64 last = bottom.isValid() ? bottom.row() + 1 : rowCount;
    const explorer::ColumnFit::Rows rows =
        explorer::ColumnFit::rowsToMeasure({first, last}, rowCount, explorer::ColumnFit::extraRows);
    const QFontMetricsF cells(m_table->font());
    const QFontMetricsF titles(m_header->font());
    m_isInstallingColumns = true;
    for (int section = 0; section < m_model->columnCount(); ++section) {
        const std::optional<explorer::ListColumn> column = m_model->column(section);
        if (!column || m_header->isSectionHidden(section))
            continue;
        const bool name = *column == explorer::ListColumn::name;
        QList<double> contents;
        for (qint64 row = rows.from; row < rows.to; ++row) {
            const std::optional<qsizetype> entry = m_rows->entry(int(row));
            if (!entry || *entry >= m_entries.size())
                continue;  // group headers span the row
            const QString text = m_model->text(m_entries[*entry], *column);
            contents.append(std::ceil(cells.horizontalAdvance(text) + (name ? kNamePadding : kOtherPadding)));
        }
        const QString title = m_model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        const double header = std::ceil(titles.horizontalAdvance(title) + kHeaderPadding
                                        + (name && m_usesCheckboxes ? kHeaderCheckboxPadding : 0));
        const double width = explorer::ColumnFit::width(
            header, contents, explorer::ColumnLayout::minimumWidthFor(*column), double(m_header->maximumSectionSize()));
        m_header->resizeSection(section, int(std::lround(width)));
    }
    m_isInstallingColumns = false;
    // Columns fitted narrower than the table leave the rest to the fill column.
    fillFreeWidth(true);
    Q_EMIT columnLayoutChanged(columnLayout());
}

void ListViewController::applyColumnLayout(const explorer::ColumnLayout& layout)
{
    if (layout.order.isEmpty())
        return;
    // The sort is the controller's own: it survives the new columns.
    installColumns(layout);
    refreshSurfaces();
}

ListViewController::StatusCounts ListViewController::statusCounts() const
{
    const explorer::StatusSummary::Selection selection = explorer::StatusSummary::selection(
        m_entries, m_selection.selected(), m_groupField == explorer::GroupField::tags);
    return {m_distinctItemCount, selection.count, selection.bytes};
}

}  // namespace qv::explorerapp
