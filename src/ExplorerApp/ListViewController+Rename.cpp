#include <algorithm>

#include <QGuiApplication>
#include <QSet>
#include <QStyleHints>
#include <QTimer>
#include <QTreeView>

#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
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
    const bool inGrid = m_viewMode != explorer::ViewMode::details;
    QModelIndex index;
    if (!inGrid) {
        const int section = m_model->section(explorer::ListColumn::name);
        if (section < 0)
            return;
        index = m_model->index(int(m_rows->row(entry)), section);
        if (!index.isValid())
            return;
        m_table->scrollTo(index);
    }
    const explorer::FileEntry& item = m_entries[entry];
    auto* field = new RenameField(inGrid ? m_grid->viewport() : m_table->viewport());
    // The grid places the field over the item's label and keeps it there while the grid scrolls or relays out.
    if (inGrid && !m_grid->beginEditingName(entry, field)) {
        delete field;
        return;
    }
    m_renamingPath = item.id;
    m_renameField = field;
    if (m_renameBeep)
        field->setBeep(m_renameBeep);
    if (!inGrid)
        field->setGeometry(m_table->visualRect(index));
    // Hidden items count too: the raw listing, not the presented one.
    field->setNameTaken([this, path = item.id](const QString& name) {
        return std::any_of(m_rawEntries.cbegin(), m_rawEntries.cend(),
                           [&](const explorer::FileEntry& other) { return other.name == name && other.id != path; });
    });
    connect(field, &RenameField::committed, this, [this](const QString& name) {
        const std::optional<QString> path = m_renamingPath;
        endRename(false);
        if (path)
            commitRename(*path, name);
    });
    connect(field, &RenameField::cancelled, this, [this] { endRename(true); });
    // The full name, also while the listing hides extensions.
    field->beginEditing(item.name, item.isDirectory && !item.isPackage);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    Q_EMIT commandStateChanged();
}

void ListViewController::renameSelected()
{
    cancelRenameOnClick();
    std::optional<qsizetype> entry = m_cursor;
    if (!entry && !m_selection.selected().empty())
        entry = qsizetype(*m_selection.selected().begin());
    if (entry)
        beginRename(*entry);
}

void ListViewController::endRename(bool cancelled)
{
    Q_UNUSED(cancelled);  // the overlay leaves, so the listing's own text shows again either way
    m_renamingPath.reset();
    m_grid->endEditingName();
    if (RenameField* field = m_renameField) {
        m_renameField = nullptr;
        field->hide();
        field->deleteLater();
    }
    if (isVisible() && !surface()->hasFocus())
        focus();
    Q_EMIT commandStateChanged();
    if (m_listingAfterRename || m_reloadAfterRename)
        QTimer::singleShot(0, this, [this] { runDeferredReload(); });
}

void ListViewController::commitRename(const QString& path, const QString& name)
{
    // Without a runner (a window that only picks a folder) nothing is committed.
    if (!m_runner || explorer::NameValidator::validate(name))
        return;
    m_runner->rename(path, name, [self = QPointer(this), path](std::optional<QString> renamed) {
        if (!self)
            return;
        // The renamed item is selected once the folder's next listing holds it.
        if (renamed)
            self->m_pendingSelect = *renamed;
        else
            self->restoreLabel(path);
    });
}

void ListViewController::restoreLabel(const QString& path)
{
    const std::optional<qsizetype> entry = entryIndex(path);
    if (entry)
        m_grid->reloadItem(*entry);
    const int section = m_model->section(explorer::ListColumn::name);
    if (!entry || section < 0)
        return;
    m_table->update(m_model->index(int(m_rows->row(*entry)), section));
}

void ListViewController::openPendingEdit()
{
    if (!m_pendingEdit)
        return;
    const std::optional<qsizetype> entry = entryIndex(*m_pendingEdit);
    if (!entry)
        return;  // waits for a later listing
    m_pendingEdit.reset();
    beginRename(*entry);
}

void ListViewController::createItem(explorer::NewItemKind kind)
{
    cancelRenameOnClick();
    if (!m_runner || !m_currentFolder || m_isSearching)
        return;
    if (refusesNewItems(*m_currentFolder)) {
        Q_EMIT refusedInTrash(false);
        return;
    }
    QSet<QString> existing;
    for (const explorer::FileEntry& entry : std::as_const(m_rawEntries))
        existing.insert(entry.name);
    m_runner->create(kind, *m_currentFolder, std::move(existing), [self = QPointer(this)](std::optional<QString> path) {
        if (!self || !path)
            return;
        self->m_pendingEdit = *path;
        self->reload();
    });
}

void ListViewController::setRunner(OperationRunner* runner, explorer::UndoStack* undoStack)
{
    m_runner = runner;
    m_undoStack = undoStack;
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

void ListViewController::scheduleRenameOnClick(const QString& path)
{
    m_clickToRenamePath = path;
    m_clickToRename->start(m_clickToRenameInterval.value_or(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

void ListViewController::cancelRenameOnClick()
{
    m_clickToRename->stop();
    m_clickToRenamePath.reset();
    m_clickCandidate.reset();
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

}  // namespace qv::explorerapp
