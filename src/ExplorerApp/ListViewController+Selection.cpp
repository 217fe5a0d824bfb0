#include <algorithm>

#include <QCoro/QCoroFuture>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QTreeView>

#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"

namespace qv::explorerapp {

using explorer::ClickModifier;

void ListViewController::syncSelection()
{
    if (m_viewMode == explorer::ViewMode::details) {
        QItemSelection rows;
        const int last = m_model->columnCount() - 1;
        // Runs of consecutive rows become one range each, so a large selection stays cheap to push.
        std::optional<int> runStart;
        int runEnd = -1;
        const auto flush = [&] {
            if (runStart && last >= 0)
                rows.select(m_model->index(*runStart, 0), m_model->index(runEnd, last));
        };
        for (const qint64 entry : m_selection.selected()) {
            const int row = int(m_rows->row(qsizetype(entry)));
            if (row < 0 || row >= m_model->rowCount())
                continue;
            if (runStart && row == runEnd + 1) {
                runEnd = row;
                continue;
            }
            flush();
            runStart = row;
            runEnd = row;
        }
        flush();
        m_syncingTable = true;
        m_table->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        m_syncingTable = false;
        updateHeaderCheckbox();
    }
    m_grid->applySelection(m_selection.selected());
    Q_EMIT statusChanged();
}

void ListViewController::adoptTableSelection()
{
    // Until the table's own mouse handling routes through the selection model, rows the table selected by itself
    // become the model's selection, so that every command acts on what is shown selected.
    QList<qsizetype> entries;
    for (const QModelIndex& row : m_table->selectionModel()->selectedRows()) {
        if (const std::optional<qsizetype> entry = m_rows->entry(row.row()))
            entries.append(*entry);
    }
    std::sort(entries.begin(), entries.end());
    m_selection.clear();
    for (qsizetype i = 0; i < entries.size(); ++i)
        m_selection.click(entries[i], i == 0 ? ClickModifier::none : ClickModifier::command);
    if (const std::optional<qsizetype> current = m_rows->entry(m_table->selectionModel()->currentIndex().row()))
        m_cursor = current;
    updateHeaderCheckbox();
    Q_EMIT statusChanged();
}

std::optional<explorer::HeaderCheckboxState> ListViewController::headerCheckboxState() const
{
    if (!m_usesCheckboxes)
        return std::nullopt;
    return explorer::headerCheckboxState(qint64(m_selection.selected().size()), m_entries.size());
}

void ListViewController::updateHeaderCheckbox()
{
    m_header->setCheckbox(m_model->section(explorer::ListColumn::name), headerCheckboxState());
}

void ListViewController::toggleCheckbox(qsizetype entry)
{
    if (entry < 0 || entry >= m_entries.size())
        return;
    m_selection.toggleCheckbox(entry);
    m_cursor = entry;
    syncSelection();
    focusSurfaceIfNeeded();
}

void ListViewController::select(qsizetype entry, bool extending)
{
    if (entry < 0 || entry >= m_entries.size())
        return;
    m_selection.click(entry, extending ? ClickModifier::shift : ClickModifier::none);
    m_cursor = entry;
    syncSelection();
    reveal(entry);
}

void ListViewController::selectEverything()
{
    cancelRenameOnClick();
    m_selection.selectAll(m_entries.size());
    if (m_entries.isEmpty())
        m_cursor.reset();
    else if (!m_cursor)
        m_cursor = 0;
    syncSelection();
}

void ListViewController::clearSelection()
{
    m_selection.clear();
    syncSelection();
}

void ListViewController::headerCheckboxClicked()
{
    if (!m_entries.isEmpty() && qsizetype(m_selection.selected().size()) >= m_entries.size()) {
        m_selection.clear();
        syncSelection();
    } else {
        selectEverything();
    }
    focusSurfaceIfNeeded();
}

void ListViewController::openFocused()
{
    std::optional<qsizetype> entry = m_cursor;
    if (!entry && !m_selection.selected().empty())
        entry = qsizetype(*m_selection.selected().begin());
    if (entry)
        openEntry(*entry);
}

void ListViewController::openEntry(qsizetype entry)
{
    if (entry < 0 || entry >= m_entries.size())
        return;
    // A search hit opens where it lies.
    if (m_isSearching)
        Q_EMIT revealResultRequested(m_entries[entry]);
    else
        Q_EMIT openRequested(m_entries[entry]);
}

QStringList ListViewController::selectedPaths() const
{
    QStringList paths;
    paths.reserve(qsizetype(m_selection.selected().size()));
    forEachSelectedEntry([&](const explorer::FileEntry& entry) {
        paths.append(entry.id);
        return true;
    });
    return paths;
}

void ListViewController::applyPendingSelection()
{
    if (m_pendingSelectList.isEmpty()) {
        if (!m_pendingSelect)
            return;
        const std::optional<qsizetype> found = entryIndex(*m_pendingSelect);
        if (!found)
            return;  // waits for a later listing
        m_pendingSelect.reset();
        m_selection.click(*found, ClickModifier::none);
        m_cursor = *found;
        syncSelection();
        reveal(*found);
        return;
    }
    QList<qsizetype> found;
    for (const QString& path : std::as_const(m_pendingSelectList)) {
        if (const std::optional<qsizetype> index = entryIndex(path))
            found.append(*index);
    }
    m_pendingSelectList.clear();
    if (found.isEmpty())
        return;
    m_selection.click(found.first(), ClickModifier::none);
    for (qsizetype i = 1; i < found.size(); ++i)
        m_selection.click(found[i], ClickModifier::command);
    m_cursor = found.first();
    syncSelection();
    reveal(found.first());
}

void ListViewController::beginSearch()
{
    if (!m_isSearching)
        m_selectionBeforeSearch = selectedPaths();
    m_isSearching = true;
    m_isSearchRunning = true;
    forgetSearchHits();
    showSearchResults({});
}

void ListViewController::showSearchResults(const QList<explorer::SearchHit>& hits)
{
    m_isSearching = true;
    m_pendingEdit.reset();
    m_searchHits = hits;
    QList<explorer::SearchHit> kept = hits;
    if (!m_goneSearchHits.isEmpty())
        kept.removeIf([this](const explorer::SearchHit& hit) { return m_goneSearchHits.contains(hit.entry.id); });
    SearchListing listing = searchListing(kept);
    m_searchInnerPaths = std::move(listing.innerPaths);
    setRawEntries(std::move(listing.entries));
    m_hasLoaded = true;
    hideMessage();
    pushPresentation();
    reapply();
}

void ListViewController::endSearch()
{
    if (m_isSearching && m_currentFolder) {
        show(*m_currentFolder);
        return;
    }
    m_isSearching = false;
    m_isSearchRunning = false;
    m_searchInnerPaths.clear();
    forgetSearchHits();
    pushPresentation();
}

void ListViewController::setSearchRunning(bool running)
{
    m_isSearchRunning = running;
}

void ListViewController::forgetSearchHits()
{
    m_searchHits.clear();
    m_goneSearchHits.clear();
    ++m_searchSerial;
}

void ListViewController::dropGoneSearchHits(const QStringList& paths)
{
    if (!m_isSearching || paths.isEmpty())
        return;
    QSet<QString> shown;
    for (const explorer::SearchHit& hit : std::as_const(m_searchHits))
        shown.insert(hit.entry.id);
    QStringList touched;
    for (const QString& path : paths)
        if (shown.contains(path) && !m_goneSearchHits.contains(path))
            touched.append(path);
    if (!touched.isEmpty())
        (void)dropGoneSearchHits(QPointer(this), std::move(touched), m_searchSerial);
}

QCoro::Task<> ListViewController::dropGoneSearchHits(QPointer<ListViewController> self, QStringList paths,
                                                     qint64 search)
{
    // A hit may lie on a slow volume (a phone): its look runs on the I/O pool.
    IoJob<QSet<QString>> job = runIo([paths = std::move(paths)](std::stop_token) {
        QSet<QString> gone;
        for (const QString& path : paths)
            if (!posix::pathExists(path))
                gone.insert(path);
        return gone;
    });
    QFuture<QSet<QString>> future = job.future();
    const QSet<QString> gone = co_await future;
    if (!self || !self->m_isSearching || self->m_searchSerial != search || gone.isEmpty())
        co_return;
    self->m_goneSearchHits.unite(gone);
    self->showSearchResults(self->m_searchHits);
    if (!self->m_isSearchRunning && self->rawCount() == 0)
        self->showMessage(QStringLiteral("explorer.search.empty"));
}

}  // namespace qv::explorerapp
