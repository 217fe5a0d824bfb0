#include "ClipboardX11/ClipboardPanel.h"

#include <algorithm>

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>

#include "Clipboard/PanelFilter.h"
#include "ClipboardX11/ClipboardListModel.h"
#include "ClipboardX11/ClipboardListView.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::clipboard {

namespace {

constexpr int kStatusHeight = 22;

}  // namespace

// MARK: filtering and selection

void ClipboardPanel::onQueryEdited()
{
    applyFilter();
}

void ClipboardPanel::applyFilter()
{
    const std::optional<QUuid> noted = [this]() -> std::optional<QUuid> {
        if (const auto item = selectedItem())
            return item->id();
        return std::nullopt;
    }();
    QList<ClipboardItem> result = PanelFilter::apply(m_items, m_field->text());
    if (m_kindFilter)
        result.removeIf([kind = *m_kindFilter](const ClipboardItem& item) { return item.kind() != kind; });
    const bool wasAdjusting = std::exchange(m_isAdjustingSelection, true);
    m_model->setItems(std::move(result));
    m_isAdjustingSelection = wasAdjusting;
    const int count = m_model->rowCount();
    updateEmptyText();
    m_emptyLabel->setVisible(count == 0);
    m_list->setVisible(count != 0);
    updateFilterStatus();
    resizeToFit();
    if (count == 0) {
        m_pendingRow.reset();
        return;
    }
    int row = 0;
    if (m_pendingRow) {
        row = std::min(count - 1, *m_pendingRow);
        m_pendingRow.reset();
    } else if (noted) {
        const QList<ClipboardItem>& listed = m_model->items();
        const auto found =
            std::find_if(listed.begin(), listed.end(), [&](const ClipboardItem& item) { return item.id() == *noted; });
        if (found != listed.end())
            row = int(found - listed.begin());
    }
    selectOnly(std::max(0, row));
}

void ClipboardPanel::updateEmptyText()
{
    // A search or a kind that hides every copy is not an empty history.
    m_emptyLabel->setText(L::string(m_items.isEmpty() ? QStringLiteral("clipboard.panel.empty")
                                                      : QStringLiteral("clipboard.panel.noMatch")));
}

void ClipboardPanel::updateFilterStatus()
{
    const bool show = m_kindFilter.has_value();
    if (show)
        m_filterStatusLabel->setText(L::string(PanelFilter::statusKey(*m_kindFilter)));
    if (m_filterStatus->isVisibleTo(this) == show && m_filterStatus->height() == (show ? kStatusHeight : 0))
        return;
    m_filterStatus->setVisible(show);
    m_filterStatus->setFixedHeight(show ? kStatusHeight : 0);
}

void ClipboardPanel::selectOnly(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    const bool was = std::exchange(m_isAdjustingSelection, true);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_isAdjustingSelection = was;
    m_list->scrollTo(index);
}

std::optional<int> ClipboardPanel::selectedRow() const
{
    const QItemSelectionModel* selection = m_list->selectionModel();
    const QModelIndex current = selection->currentIndex();
    const int count = m_model->rowCount();
    if (current.isValid() && current.row() < count && selection->isSelected(current))
        return current.row();
    int last = -1;
    for (const QModelIndex& index : selection->selectedRows())
        if (index.row() < count)
            last = std::max(last, index.row());
    return last >= 0 ? std::optional<int>(last) : std::nullopt;
}

std::optional<ClipboardItem> ClipboardPanel::selectedItem() const
{
    const auto row = selectedRow();
    if (!row)
        return std::nullopt;
    return m_model->items().at(*row);
}

QList<ClipboardItem> ClipboardPanel::selectedItems() const
{
    QList<int> rows;
    const int count = m_model->rowCount();
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        if (index.row() >= 0 && index.row() < count)
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QList<ClipboardItem> out;
    out.reserve(rows.size());
    for (int row : std::as_const(rows))
        out.append(m_model->items().at(row));
    return out;
}

const QList<ClipboardItem>& ClipboardPanel::listedItems() const
{
    return m_model->items();
}

void ClipboardPanel::onSelectionChanged()
{
    if (m_isAdjustingSelection)
        return;
    const QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection->hasSelection()) {
        // The list never stands without a selected row while it has rows.
        if (m_model->rowCount() > 0) {
            const QModelIndex current = selection->currentIndex();
            selectOnly(current.isValid() ? current.row() : 0);
        }
        return;
    }
    if (m_kindFilter || selection->selectedRows().size() < 2)
        return;
    const QList<ClipboardItem> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const ItemKind kind = selected.first().kind();
    m_kindFilter = kind;
    m_isAdjustingSelection = true;
    QList<QUuid> kept;
    for (const ClipboardItem& item : selected)
        if (item.kind() == kind)
            kept.append(item.id());
    applyFilter();
    QItemSelection rows;
    const QList<ClipboardItem>& listed = m_model->items();
    int lastRow = -1;
    for (int row = 0; row < listed.size(); ++row)
        if (kept.contains(listed.at(row).id())) {
            rows.select(m_model->index(row, 0), m_model->index(row, 0));
            lastRow = row;
        }
    m_list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (lastRow >= 0)
        m_list->selectionModel()->setCurrentIndex(m_model->index(lastRow, 0), QItemSelectionModel::NoUpdate);
    m_isAdjustingSelection = false;
}

void ClipboardPanel::onShowAllClicked()
{
    if (!m_kindFilter)
        return;
    m_kindFilter.reset();
    applyFilter();
}

void ClipboardPanel::moveSelection(int step)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    const auto row = selectedRow();
    selectOnly(std::clamp(row ? *row + step : step, 0, count - 1));
}

// MARK: choosing and clicking

void ClipboardPanel::choose(const std::optional<ClipboardItem>& item, bool asPlainText)
{
    const QList<ClipboardItem> selected = selectedItems();
    if (selected.size() >= 2 && item
        && std::any_of(selected.begin(), selected.end(), [&](const auto& s) { return s.id() == item->id(); })) {
        if (std::any_of(selected.begin(), selected.end(),
                        [](const auto& s) { return s.kind() == ItemKind::oversized; })) {
            m_env.beep();
            return;
        }
        dismiss();
        Q_EMIT chosenMany(selected, asPlainText);
        return;
    }
    if (!item)
        return;
    const ItemKind kind = item->kind();
    if (kind == ItemKind::oversized || (kind == ItemKind::image && asPlainText)) {
        m_env.beep();
        return;
    }
    const ClipboardItem chosenItem = *item;
    dismiss();
    Q_EMIT chosen(chosenItem, asPlainText);
}

void ClipboardPanel::onRowClicked(const QModelIndex& index)
{
    didClick(index.row(), ModifierCombo::fromQt(m_list->lastClickModifiers()));
}

void ClipboardPanel::didClick(int row, ModifierCombo modifiers)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (modifiers.contains(ModifierCombo::shift) || modifiers.contains(ModifierCombo::command))
        return;
    if (m_list->selectionModel()->selectedRows().size() > 1)
        return;
    const ClipboardItem item = m_model->items().at(row);
    if (item.kind() == ItemKind::oversized)
        return;
    Q_EMIT singleClicked(item);
}

void ClipboardPanel::onRowDoubleClicked(const QModelIndex& index)
{
    if (index.row() < 0 || index.row() >= m_model->rowCount())
        return;
    choose(m_model->items().at(index.row()), false);
}

void ClipboardPanel::onTitleBarClosed()
{
    dismiss();
}

}  // namespace qv::clipboard
