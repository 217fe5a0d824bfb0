#include <QGuiApplication>
#include <QJsonObject>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TrashInfoOrigin.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/OperationReport.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashAccessStore.h"
#include "ExplorerCore/TrashOriginsStore.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::FilePath;
using explorer::TrashAccess;

namespace {

/// What an emptying found: the given folder's items, the other volume trashes' items and the folders that were
/// read; or why the given folder itself could not be read.
struct TrashContents {
    std::optional<explorer::ReadFailure> failure;
    QStringList items;
    QStringList volumeItems;
    QStringList kept;
};

void appendContent(const QList<explorer::FileEntry>& entries, QStringList& into)
{
    for (const explorer::FileEntry& entry : entries)
        if (TrashAccess::isContent(entry.name))
            into.append(entry.id);
}

/// Blocking: on the I/O pool.
TrashContents listTrash(const explorer::FileSystemService& fs, const QString& folder, const QStringList& volumes,
                        std::stop_token stop)
{
    TrashContents found;
    const auto listed = fs.contents(folder, stop);
    if (!listed) {
        found.failure = listed.error();
        return found;
    }
    appendContent(*listed, found.items);
    found.kept.append(folder);
    // A volume trash that cannot be read is left out without a word.
    for (const QString& volume : volumes)
        if (const auto more = fs.contents(volume, stop)) {
            found.kept.append(volume);
            appendContent(*more, found.volumeItems);
        }
    return found;
}

}  // namespace

void ExplorerWindowController::wireTrashAndVolumes()
{
    if (!m_services.volumeTrashes)
        m_services.volumeTrashes = [] { return TrashAccess::mountedVolumeTrashes(); };
    m_trashAccess = new explorer::TrashAccessStore(
        m_trashURL, m_services.preferences,
        m_services.trashReader ? explorer::TrashAccessStore::Reader(m_services.trashReader)
                               : explorer::TrashAccessStore::Reader(&explorer::TrashAccessStore::readNames),
        systemWallNow(), this);
    connect(m_list, &ListViewController::restoreFromTrashRequested, this, &ExplorerWindowController::restoreFromTrash);
    observeTrashAccess();
    observeVolumes();
    updateTrashContents();
}

// MARK: emptying

void ExplorerWindowController::emptyTrash(const QString& trash)
{
    if (m_mode != ExplorerWindowMode::browse)
        return;
    const QStringList scope =
        TrashAccess::emptyingScope(trash, m_trashURL, m_services.volumeTrashes(), m_settings.showsVolumeTrashItems);
    const QStringList volumes = scope.mid(1);
    const bool isUserTrash =
        m_trashURL && FilePath::isSame(FilePath::normalize(trash), FilePath::normalize(*m_trashURL));
    auto job = std::make_shared<IoJob<TrashContents>>(runIo(
        [fs = m_services.fs, trash, volumes](std::stop_token stop) { return listTrash(*fs, trash, volumes, stop); }));
    whenFinished(job->future(), this,
                 [self = QPointer(this), job, trash, isUserTrash](std::optional<TrashContents> found) {
                     if (!found || !self || !self->m_runner)
                         return;
                     if (found->failure) {
                         const auto* error = std::get_if<explorer::FileSystemError>(&*found->failure);
                         if (TrashAccess::needsFullDiskAccess(error ? std::optional(*error) : std::nullopt, trash,
                                                              self->m_trashURL))
                             return self->askTrashAccess();
                         const QString message = L::string(messageKey(explorer::mapped(*found->failure)));
                         (void)self->m_services.dialogs->showError(self->m_window.data(), message);
                         return;
                     }
                     QStringList all = found->items + found->volumeItems;
                     // Only the folders read now: a record in a trash that could not be listed stays.
                     if (isUserTrash && self->m_trashOrigins)
                         self->m_trashOrigins->prune(all, found->kept);
                     if (all.isEmpty()) {
                         const QString note = L::string(QStringLiteral("explorer.trash.alreadyEmpty"));
                         self->m_statusBar->showNote(note);
                         Q_EMIT self->statusNoteShown(note);
                         return;
                     }
                     std::optional<QString> note;
                     if (!found->volumeItems.isEmpty())
                         note = L::count("explorer.trash.emptyAll.volumesNote", found->volumeItems.size());
                     self->m_runner->deleteItems(std::move(all), true, note);
                 });
}

void ExplorerWindowController::askTrashAccess()
{
    (void)m_services.dialogs->askFullDiskAccess(m_window.data());
}

// MARK: restoring

void ExplorerWindowController::restoreFromTrash(const QStringList& paths)
{
    if (m_mode != ExplorerWindowMode::browse || paths.isEmpty())
        return;
    const QList<explorer::TrashedItem> recorded =
        m_trashOrigins ? m_trashOrigins->origins().restorable(paths) : QList<explorer::TrashedItem>();
    QStringList unknown;
    for (const QString& path : paths) {
        const bool known = std::any_of(recorded.cbegin(), recorded.cend(),
                                       [&](const explorer::TrashedItem& item) { return item.inTrash == path; });
        if (!known)
            unknown.append(path);
    }
    // Items another program trashed carry their origin in their own trash record, read off the window's thread.
    auto job = std::make_shared<IoJob<QList<std::optional<QString>>>>(
        runIo([fs = m_services.fs, unknown, trash = m_trashURL](std::stop_token stop) {
            QList<std::optional<QString>> origins;
            for (const QString& path : unknown)
                origins.append(TrashInfoOrigin::read(*fs, path, trash, stop));
            return origins;
        }));
    whenFinished(
        job->future(), this,
        [self = QPointer(this), job, paths, recorded, unknown](std::optional<QList<std::optional<QString>>> read) {
            if (!self || !read || read->size() != unknown.size())
                return;
            QStringList withoutOrigin;
            QList<explorer::TrashedItem> items;
            for (const QString& path : paths) {
                const auto at = std::find_if(recorded.cbegin(), recorded.cend(),
                                             [&](const explorer::TrashedItem& i) { return i.inTrash == path; });
                if (at != recorded.cend()) {
                    items.append(*at);
                    continue;
                }
                const std::optional<QString>& origin = read->at(unknown.indexOf(path));
                if (origin)
                    items.append({*origin, path});
                else
                    withoutOrigin.append(path);
            }
            if (items.isEmpty())
                return;
            if (self->m_trashAccess->status() == explorer::TrashAccessStatus::denied)
                return self->askTrashAccess();
            const std::shared_ptr<ExplorerDialogs> dialogs = self->m_services.dialogs;
            self->m_runner->restore(items, [self, dialogs, withoutOrigin]() -> QCoro::Task<> {
                for (const QString& path : withoutOrigin) {
                    const QPointer<QWidget> window = self ? self->m_window.data() : nullptr;
                    co_await dialogs->showRestoreWithoutOrigin(window, FilePath::normalize(path).section(u'/', -1));
                }
            });
        });
}

// MARK: the trash flag

void ExplorerWindowController::updateTrashContents()
{
    const quint64 serial = ++m_trashContentsSerial;
    const std::optional<QString> trash = TrashAccess::root(m_navigation.current(), m_trashURL);
    const QStringList scope = trash ? TrashAccess::emptyingScope(*trash, m_trashURL, m_services.volumeTrashes(),
                                                                 m_settings.showsVolumeTrashItems)
                                    : QStringList();
    auto job = std::make_shared<IoJob<bool>>(
        runIo([scope](std::stop_token) { return !scope.isEmpty() && TrashAccess::hasContent(scope); }));
    whenFinished(job->future(), this, [self = QPointer(this), job, serial](std::optional<bool> hasItems) {
        // A newer reading was asked for meanwhile: only the newest counts.
        if (!self || !hasItems || serial != self->m_trashContentsSerial)
            return;
        if (*hasItems != self->m_trashHasItems) {
            self->m_trashHasItems = *hasItems;
            self->updateCommandContext();
        }
        Q_EMIT self->trashContentsUpdated(*hasItems);
    });
}

// MARK: access and origins

void ExplorerWindowController::observeTrashAccess()
{
    probeTrashAccess(false);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            probeTrashAccess(true);
    });
    // Only signed requests arrive; their payload says nothing.
    const std::shared_ptr<const SignedChannel> channel =
        m_services.probeChannel ? m_services.probeChannel
                                : std::make_shared<const SignedChannel>(SignedChannel::rerur());
    m_probeRequests.push_back(channel->observe(QString::fromLatin1(TrashAccess::probeRequestNotificationName), this,
                                               [this](const QJsonObject&) { probeTrashAccess(false); }));
}

void ExplorerWindowController::probeTrashAccess(bool unlessGranted)
{
    if (unlessGranted && m_trashAccess->status() == explorer::TrashAccessStatus::granted)
        return;
    (void)m_trashAccess->probe();
}

void ExplorerWindowController::syncTrashOrigins(const explorer::OperationReport& report)
{
    if (!m_trashOrigins)
        return;
    QStringList forget;
    QList<explorer::TrashedItem> record;
    for (const explorer::ItemOutcome& outcome : report.succeeded()) {
        if (TrashAccess::root(outcome.source, m_trashURL)) {
            forget.append(outcome.source);
        } else if (outcome.destination && TrashAccess::root(*outcome.destination, m_trashURL)) {
            record.append({outcome.source, *outcome.destination});
        }
    }
    if (!forget.isEmpty())
        m_trashOrigins->forget(forget);
    m_trashOrigins->record(record);
}

}  // namespace qv::explorerapp
