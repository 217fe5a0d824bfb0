#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QTreeView>

#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/RenameField.h"
#include "ExplorerCore/NameValidator.h"

namespace qv::explorerapp {

void ListViewController::beginRename(qsizetype entry)
{
    if (entry < 0 || entry >= m_entries.size() || isRenaming() || m_renameHidden || m_isSearching)
        return;
    if (m_isFolderWritable && !m_isFolderWritable())
        return;
    m_selection.clear();
    select(entry, false);
    if (m_viewMode != explorer::ViewMode::details)
        return;
    const int section = m_model->section(explorer::ListColumn::name);
    if (section < 0)
        return;
    const QModelIndex index = m_model->index(int(m_rows.row(entry)), section);
    if (!index.isValid())
        return;
    m_table->scrollTo(index);
    const explorer::FileEntry& item = m_entries[entry];
    m_renamingPath = item.id;
    auto* field = new RenameField(m_table->viewport());
    m_renameField = field;
    if (m_renameBeep)
        field->setBeep(m_renameBeep);
    field->setGeometry(m_table->visualRect(index));
    // Hidden items count too: the raw listing, not the presented one.
    field->setNameTaken([this, path = item.id](const QString& name) {
        return std::any_of(m_rawEntries.cbegin(), m_rawEntries.cend(),
                           [&](const explorer::FileEntry& other) { return other.name == name && other.id != path; });
    });
    connect(field, &RenameField::committed, this, [this](const QString& name) {
        const std::optional<QString> path = m_renamingPath;
        endRename(false);
        if (path && !explorer::NameValidator::validate(name))
            Q_EMIT renameRequested(*path, name);
    });
    connect(field, &RenameField::cancelled, this, [this] { endRename(true); });
    // The full name, also while the listing hides extensions.
    field->beginEditing(item.name, item.isDirectory);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    Q_EMIT commandStateChanged();
}

void ListViewController::renameSelected()
{
    if (m_selection.selected().size() == 1)
        beginRename(qsizetype(*m_selection.selected().begin()));
}

void ListViewController::endRename(bool cancelled)
{
    Q_UNUSED(cancelled);  // the overlay leaves, so the listing's own text shows again either way
    m_renamingPath.reset();
    if (RenameField* field = m_renameField) {
        m_renameField = nullptr;
        field->hide();
        field->deleteLater();
    }
    if (m_table->isVisible() && !m_table->hasFocus())
        m_table->setFocus(Qt::OtherFocusReason);
    Q_EMIT commandStateChanged();
    if (m_listingAfterRename || m_reloadAfterRename)
        QTimer::singleShot(0, this, [this] { runDeferredReload(); });
}

void ListViewController::runDeferredReload()
{
    if (isRenaming())
        return;
    if (std::optional<std::pair<BuiltListing, qint64>> parked = std::exchange(m_listingAfterRename, std::nullopt))
        adopt(std::move(parked->first), parked->second);
    if (std::exchange(m_reloadAfterRename, false))
        reload();
}

bool ListViewController::isClickToRenamePending() const
{
    return m_clickToRename->isActive();
}

// A slow second click on the name of the one selected item renames it, unless a double click follows within the
// interval. The selection is read before the table takes the press, so the first click only selects.
void ListViewController::tablePressed(const QMouseEvent& event)
{
    m_clickToRename->stop();
    m_clickToRenamePath.reset();
    if (event.button() != Qt::LeftButton || event.modifiers() != Qt::NoModifier || isRenaming() || m_opensOnSingleClick
        || m_viewMode != explorer::ViewMode::details)
        return;
    const QPoint at = event.position().toPoint();
    const std::optional<qsizetype> entry = m_rows.entry(m_table->indexAt(at).row());
    if (!entry || m_selection.selected().size() != 1 || !m_selection.isSelected(*entry))
        return;
    const int section = m_model->section(explorer::ListColumn::name);
    if (section < 0)
        return;
    const QModelIndex index = m_model->index(int(m_rows.row(*entry)), section);
    const QRect text = ListCellDelegate::nameLayout(m_table->visualRect(index), m_usesCheckboxes).text;
    const int width = QFontMetrics(m_table->font()).horizontalAdvance(index.data(Qt::DisplayRole).toString());
    if (!QRect(text.left(), text.top(), std::min(width, text.width()), text.height()).contains(at))
        return;
    m_clickToRenamePath = m_entries[*entry].id;
    m_clickToRename->start(m_clickToRenameInterval.value_or(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

void ListViewController::clickToRenameElapsed()
{
    const std::optional<QString> path = std::exchange(m_clickToRenamePath, std::nullopt);
    if (!path || isRenaming())
        return;
    // The item may have left in a reload, or another been selected meanwhile.
    const std::optional<qsizetype> entry = entryIndex(*path);
    if (!entry || m_selection.selected().size() != 1 || !m_selection.isSelected(*entry))
        return;
    beginRename(*entry);
}

void ListViewController::renameFinished(const std::optional<QString>& newPath)
{
    if (newPath)
        m_pendingSelect = *newPath;
}

}  // namespace qv::explorerapp
