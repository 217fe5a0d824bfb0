#include <algorithm>

#include <QAccessible>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/KindText.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashListing.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::FileEntry;
using explorer::FileSystemError;
using explorer::ReadFailure;

namespace {

// "rows shown N" when an adopted listing's rows have been painted: what a measure of the whole program waits for.
Q_LOGGING_CATEGORY(lcExplorerListing, "app.quorvelle.explorer.listing", QtWarningMsg)

QString listFailureKey(std::optional<FileSystemError> error)
{
    if (!error)
        return QStringLiteral("explorer.error.unknown");
    switch (*error) {
    case FileSystemError::notFound:
        return QStringLiteral("explorer.error.notFound");
    case FileSystemError::permissionDenied:
        return QStringLiteral("explorer.error.permissionDenied");
    case FileSystemError::notADirectory:
        return QStringLiteral("explorer.error.notADirectory");
    case FileSystemError::nameTooLong:
        break;
    }
    return QStringLiteral("explorer.error.unknown");
}

}  // namespace

void ListViewController::setAdditionalFolders(std::function<QStringList(const QString&)> folders)
{
    m_additionalFolders = std::move(folders);
}

void ListViewController::show(const QString& folder)
{
    cancelRenameOnClick();
    m_loadStop.request_stop();
    m_loadStop = std::stop_source();
    const bool changes = !m_currentFolder || *m_currentFolder != folder || m_isSearching;
    // A name being edited in the folder left behind ends unchanged: left open, it floated over the new folder and
    // held its rows back until Escape.
    if (changes && isRenaming())
        endRename(true);
    if (m_isSearching && m_currentFolder == folder && !m_pendingSelect && !m_selectionBeforeSearch.isEmpty())
        m_pendingSelectList = m_selectionBeforeSearch;
    m_selectionBeforeSearch.clear();
    m_isSearching = false;
    m_isSearchRunning = false;
    m_searchInnerPaths.clear();
    forgetSearchHits();
    m_currentFolder = folder;
    if (changes) {
        pushPresentation();
        beginLoading();
    }
    (void)load(QPointer(this), folder, ++m_loadSerial);
}

void ListViewController::reload()
{
    if (m_isSearching || !m_currentFolder)
        return;
    // A reload would take the edited row away: it runs once the edit ends.
    if (isRenaming()) {
        m_reloadAfterRename = true;
        return;
    }
    show(*m_currentFolder);
}

QCoro::Task<> ListViewController::load(QPointer<ListViewController> self, QString folder, qint64 serial)
{
    if (!self)
        co_return;
    const std::shared_ptr<const explorer::FileSystemService> fs = self->m_services.fs;
    const QStringList extra = self->m_additionalFolders ? self->m_additionalFolders(folder) : QStringList();
    const std::stop_token stop = self->m_loadStop.get_token();
    std::unique_ptr<LaunchListing> early =
        self->m_services.launchListing ? self->m_services.launchListing(folder) : nullptr;
    if (early && extra.isEmpty()) {
        // A read of its own comes back on a later turn of the event loop, after what follows show() (the window's
        // sort and columns): one done already waits for that turn too, so the listing is presented once, as then.
        if (early->future().isFinished())
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self || self->m_loadSerial != serial || self->m_currentFolder != folder)
            co_return;
        LaunchListing::Result read = co_await early->future();
        if (!self || self->m_loadSerial != serial || self->m_currentFolder != folder)
            co_return;
        // The folder's own watch is in place by now and follows what comes later; a change since the read began
        // makes it stale, and the folder is read again below.
        if (read && early->unchanged()) {
            self->apply(std::move(*read));
            co_return;
        }
    }
    early.reset();
    IoJob<Expected<QList<FileEntry>, ReadFailure>> job =
        runIo([fs, folder, extra, stop](std::stop_token) -> Expected<QList<FileEntry>, ReadFailure> {
            if (!extra.isEmpty())
                return explorer::TrashListing::contents(folder, extra, *fs, stop);
            return fs->contents(folder, stop);
        });
    QFuture<Expected<QList<FileEntry>, ReadFailure>> future = job.future();
    Expected<QList<FileEntry>, ReadFailure> result = co_await future;
    // Another folder was asked for meanwhile, or the same one again: this answer is stale.
    if (!self || self->m_loadSerial != serial || self->m_currentFolder != folder)
        co_return;
    if (result) {
        self->apply(std::move(*result));
        co_return;
    }
    if (std::holds_alternative<explorer::Cancelled>(result.error()))
        co_return;
    self->showFailure(std::get<FileSystemError>(result.error()));
}

void ListViewController::clearListing()
{
    setRawEntries({});
    m_entries.clear();
    m_index = EntryIndex();
    m_groups.clear();
    m_distinctItemCount = 0;
    rebuildRows();
    m_selection.clear();
    m_cursor.reset();
}

void ListViewController::beginLoading()
{
    ++m_generation;
    clearListing();
    m_hasLoaded = false;
    refreshSurfaces();
    Q_EMIT statusChanged();
    showMessage(QStringLiteral("explorer.list.loading"));
}

void ListViewController::apply(QList<FileEntry> entries)
{
    setRawEntries(std::move(entries));
    m_hasLoaded = true;
    hideMessage();
    reapply();
}

void ListViewController::showFailure(std::optional<FileSystemError> error)
{
    ++m_generation;
    clearListing();
    m_hasLoaded = true;
    refreshSurfaces();
    Q_EMIT statusChanged();
    if (m_currentFolder && explorer::TrashAccess::needsFullDiskAccess(error, *m_currentFolder, m_trashFolder)) {
        showMessage(QStringLiteral("explorer.trash.noAccess.message"));
        setSettingsButtonText();
        m_showingTrashNotice = true;
    } else {
        showMessage(listFailureKey(error));
    }
    describeListing();
    Q_EMIT listingAdopted();
}

void ListViewController::describeListing()
{
    m_table->setAccessibleDescription(L::count(u"explorer.status.items"_qs, qint64(m_distinctItemCount), listLocale()));
    // Qt's bridge passes no notice of a table's reset on to assistive technologies, so the rows of a new listing
    // would come unannounced: the description's change is the notice, sent even when the text stays.
    QAccessibleEvent changed(m_table, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void ListViewController::showMessage(const QString& key)
{
    m_messageKey = key;
    setMessageText(L::string(key));
    m_message->show();
    m_settingsButton->hide();
    m_showingTrashNotice = false;
}

void ListViewController::setMessageText(const QString& text)
{
    m_message->setText(text);
    m_message->setAccessibleName(text);
    // A wrapping label left to itself takes a narrow width and broke even a short sentence in two: a short text
    // keeps one line, a long one wraps at a readable measure.
    const int oneLine = m_message->fontMetrics().horizontalAdvance(text) + 2 * m_message->margin() + 4;
    m_message->setMinimumWidth(std::min(oneLine, m_message->fontMetrics().averageCharWidth() * 48));
}

void ListViewController::setSettingsButtonText()
{
    const QString text = L::text("explorer.trash.openSettings");
    m_settingsButton->setText(text);
    m_settingsButton->setAccessibleName(text);
}

void ListViewController::hideMessage()
{
    m_messageKey.reset();
    m_message->hide();
    m_settingsButton->hide();
    m_showingTrashNotice = false;
}

QHash<QString, QString> ListViewController::kindTexts()
{
    QHash<QString, QString> result;
    if (m_sort.field != explorer::SortField::kind)
        return result;
    const explorer::KindText::Labels labels;
    const QLocale locale = listLocale();
    for (const FileEntry& entry : std::as_const(m_rawEntries)) {
        const QString key = explorer::DirectoryListing::kindKey(entry);
        if (result.contains(key))
            continue;
        auto cached = m_kindTextCache.constFind(key);
        if (cached == m_kindTextCache.constEnd())
            cached = m_kindTextCache.insert(key, m_services.kind ? m_services.kind(entry)
                                                                 : explorer::KindText::text(entry, locale, labels));
        result.insert(key, *cached);
    }
    return result;
}

void ListViewController::setRawEntries(QList<FileEntry> entries)
{
    ++m_rawSerial;
    m_rawLoan.reset();
    m_reapplyAfterLoan = false;
    m_rawEntries = std::move(entries);
}

void ListViewController::takeRawBack(QList<FileEntry> raw, qint64 loan)
{
    if (m_rawLoan != loan)
        return;
    m_rawLoan.reset();
    m_rawEntries = std::move(raw);
    if (std::exchange(m_reapplyAfterLoan, false))
        reapply();
}

void ListViewController::reapply()
{
    const qint64 generation = ++m_generation;
    if (m_rawLoan) {
        // The listing is still with the presentation that holds it; the newer generation drops that one's result.
        m_reapplyAfterLoan = true;
        return;
    }
    PresentationInput input;
    input.filter = m_filter;
    if (m_isSearching) {
        input.filter.showsHidden = true;
        input.filter.showsSystem = true;
    }
    input.scope = m_isSearching ? explorer::DirectoryListing::SystemFilterScope::path
                                : explorer::DirectoryListing::SystemFilterScope::entry;
    input.sort = m_sort;
    input.kinds = kindTexts();
    input.groupField = m_groupField;
    input.now = WallClock::now();
    input.locale = listLocale();
    if (m_rawEntries.size() < kBackgroundPresentationThreshold) {
        input.raw = m_rawEntries;
        adopt(presentListing(input), generation);
        return;
    }
    ++m_backgroundPresentations;
    // Rows of headers come on top of the entries; a few pages short makes no difference.
    std::unique_ptr<LayoutMemory> memory = LayoutMemory::forRows(m_rawEntries.size());
    std::optional<qint64> loan;
    if (m_entries.isEmpty()) {
        // Nothing is shown yet (a folder just read): its listing is lent, so that a second list of every entry is
        // made only when some are filtered out. With no item shown there is none to rename meanwhile; a new item
        // made meanwhile is named without the folder's names, and a name taken on disk is refused, never replaced.
        loan = m_rawSerial;
        m_rawLoan = loan;
        m_rawLoanCount = m_rawEntries.size();
        input.raw = std::exchange(m_rawEntries, {});
    } else {
        input.raw = m_rawEntries;
    }
    (void)presentInBackground(QPointer(this), std::move(input), generation, std::move(memory), loan);
}

QCoro::Task<> ListViewController::presentInBackground(QPointer<ListViewController> self, PresentationInput input,
                                                      qint64 generation, std::unique_ptr<LayoutMemory> memory,
                                                      std::optional<qint64> loan)
{
    // Handed over whole: a copy of a big folder's listing out of the future would be made on the window's thread.
    QFuture<std::shared_ptr<BuiltListing>> future = QtConcurrent::run(
        QThreadPool::globalInstance(), [input = std::move(input), owned = loan.has_value()]() mutable {
            return std::make_shared<BuiltListing>(owned ? presentOwnedListing(std::move(input))
                                                        : presentListing(input));
        });
    // Beside the presentation; the block stays here and is freed on the window's thread, right before the layout.
    QFuture<void> touched =
        memory ? QtConcurrent::run(QThreadPool::globalInstance(), [block = memory.get()] { block->touch(); })
               : QtFuture::makeReadyFuture();
    const std::shared_ptr<BuiltListing> built = co_await future;
    co_await touched;
    memory.reset();
    if (!self)
        co_return;
    if (loan)
        self->takeRawBack(std::move(built->raw), *loan);
    self->adopt(std::move(*built), generation);
}

void ListViewController::adopt(BuiltListing built, qint64 generation)
{
    if (generation != m_generation)
        return;
    if (isRenaming()) {
        m_listingAfterRename.emplace(std::move(built), generation);
        return;
    }
    // Only what the selection and the cursor hold is carried over; a fresh folder has neither.
    std::set<qint64> held = m_selection.selected();
    held.insert(m_selection.extended().begin(), m_selection.extended().end());
    if (const std::optional<qint64> anchor = m_selection.anchor())
        held.insert(*anchor);
    if (m_cursor)
        held.insert(qint64(*m_cursor));
    const std::map<qint64, qint64> map = remapByPath(m_entries, built.entries, held);
    m_selection.remap(map);
    if (m_cursor) {
        const auto moved = map.find(*m_cursor);
        m_cursor = moved != map.end() ? std::optional<qsizetype>(moved->second) : std::nullopt;
    }
    m_groups = std::move(built.groups);
    m_entries = std::move(built.entries);
    m_distinctItemCount = m_groupField == explorer::GroupField::tags ? distinctPathCount(m_entries) : m_entries.size();
    m_rows = std::make_shared<const ListingRowMap>(std::move(built.rows));
    m_index = std::move(built.index);
    refreshSurfaces();
    syncSelection();
    if (m_hasLoaded) {
        if (!m_entries.isEmpty())
            hideMessage();
        else if (m_isSearching)
            showMessage(m_isSearchRunning ? QStringLiteral("explorer.search.searching")
                                          : QStringLiteral("explorer.search.empty"));
        else
            showMessage(explorer::DirectoryListing::isEmptyForUser(m_rawEntries)
                            ? QStringLiteral("explorer.list.empty")
                            : QStringLiteral("explorer.list.allHidden"));
    }
    openPendingEdit();
    if (std::exchange(m_revealsSelectionOnAdopt, false))
        revealSelection();
    applyPendingSelection();
    describeListing();
    if (lcExplorerListing().isInfoEnabled())
        m_rowsToAnnounce = m_entries.size();
    Q_EMIT listingAdopted();
}

void ListViewController::announceRowsDrawn()
{
    const qsizetype rows = *m_rowsToAnnounce;
    m_rowsToAnnounce.reset();
    // Queued: the paint under way and the window's flush come first.
    QMetaObject::invokeMethod(
        this, [rows] { qCInfo(lcExplorerListing).noquote() << "rows shown" << rows; }, Qt::QueuedConnection);
}

std::optional<qsizetype> ListViewController::entryIndex(const QString& path) const
{
    return m_index.find(path);
}

void ListViewController::nameForAssistiveTools()
{
    // The table and the icon grid are the same list shown two ways: one name for both.
    const QString list = L::string(QStringLiteral("explorer.list.accessibleName"));
    setAccessibleName(list);
    m_table->setAccessibleName(list);
    m_grid->setAccessibleName(list);
    m_grid->viewport()->setAccessibleName(list);
    m_header->setAccessibleName(L::string(QStringLiteral("explorer.list.columns")));
}

void ListViewController::applyLanguage()
{
    m_kindTextCache.clear();
    nameForAssistiveTools();
    m_model->setLocale(listLocale());
    describeListing();
    m_grid->setLocale(listLocale());
    m_grid->invalidateTooltips();
    if (m_messageKey)
        setMessageText(L::string(*m_messageKey));
    if (m_showingTrashNotice)
        setSettingsButtonText();
    // Group titles are words of the language.
    if (m_groupField != explorer::GroupField::none)
        reapply();
    else
        refreshSurfaces();
}

}  // namespace qv::explorerapp
