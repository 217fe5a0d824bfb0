#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>

#include <limits>

#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/EjectableVolumeCache.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PickFolderBarView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DirectoryWatching.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/StatusSummary.h"
#include "ExplorerCore/TextContent.h"
#include "ExplorerCore/TimeoutRace.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashOriginsStore.h"
#include "ExplorerCore/TreeModel.h"
#include "PlatformGSettings/GSettingsAccess.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::ComputerLocation;
using explorer::TrashAccess;

namespace {

QCoro::Task<bool> askSpaceShortcutNotice(QPointer<QWidget> window)
{
    // A sheet on the window: the notice never blocks the other windows.
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("explorerSpaceShortcutNotice"));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(L::string(QStringLiteral("explorer.notice.spaceShortcuts.title")));
    box->setInformativeText(L::string(QStringLiteral("explorer.notice.spaceShortcuts.message")));
    QPushButton* ok =
        box->addButton(L::string(QStringLiteral("explorer.notice.spaceShortcuts.ok")), QMessageBox::AcceptRole);
    QPushButton* settings = box->addButton(L::string(QStringLiteral("explorer.notice.spaceShortcuts.openSettings")),
                                           QMessageBox::ActionRole);
    box->setDefaultButton(ok);
    QPointer<QPushButton> chosenSettings(settings);
    QPointer<QMessageBox> guard(box);
    box->open();
    co_await qCoro(box, &QDialog::finished);
    co_return guard&& chosenSettings && guard->clickedButton() == chosenSettings;
}

}  // namespace

void ExplorerWindowController::wireWatching()
{
    if (!m_services.watcher) {
        m_services.watcher = std::make_shared<explorer::VnodeDirectoryWatcher>(
            explorer::VnodeDirectoryWatcher::defaultWindow, explorer::Coalescer::systemNow(),
            explorer::Coalescer::mainQueueSchedule());
    }
    if (!m_services.volumeTrashes)
        m_services.volumeTrashes = [] { return TrashAccess::mountedVolumeTrashes(); };
    if (!m_services.keyBindings)
        m_services.keyBindings = &platform::GSettingsAccess::stringList;
    if (!m_services.showSpaceShortcutNotice)
        m_services.showSpaceShortcutNotice = &askSpaceShortcutNotice;
    if (!m_services.openKeyboardSettings)
        m_services.openKeyboardSettings = [] {
            // Started directly, never through a shell; a desktop without it simply shows nothing.
            (void)QProcess::startDetached(QStringLiteral("gnome-control-center"), {QStringLiteral("keyboard")});
        };
    m_ejectableVolumes = new EjectableVolumeCache(
        m_services.ejectLookups ? *m_services.ejectLookups : EjectableVolumeCache::systemLookups(), this);
    connect(m_ejectableVolumes, &EjectableVolumeCache::answered, this, &ExplorerWindowController::updateStatus);
    if (m_services.preferences)
        m_trashOrigins = new explorer::TrashOriginsStore(m_services.preferences, this);
    // The volume trashes are listed with the user trash while the settings say so.
    m_list->setTrashFolder(m_trashURL);
    m_list->setAdditionalFolders([self = QPointer(this)](const QString& folder) {
        if (!self)
            return QStringList();
        return TrashAccess::listedVolumeTrashes(folder, self->m_trashURL, self->m_settings.showsVolumeTrashItems,
                                                self->m_services.volumeTrashes());
    });
    connect(m_list, &ListViewController::iconArrowKeysPressed, this,
            &ExplorerWindowController::showSpaceShortcutNoticeIfNeeded);
}

// MARK: status

void ExplorerWindowController::updateStatus()
{
    syncDrivesVisibility();
    const QString folder = m_navigation.current();
    const ListViewController::StatusCounts counts = m_list->statusCounts();
    explorer::StatusSummary summary;
    // This computer counts its tiles; the listing behind it keeps its own count for the commands.
    summary.itemCount = ComputerLocation::isComputer(folder) && !m_list->isSearching()
                            ? qint64(m_drives->items().size())
                            : qint64(counts.items);
    summary.selectedCount = counts.selected;
    summary.selectedBytes = counts.bytes;
    if (m_freeBytes && *m_freeBytes >= 0)
        summary.freeBytes = quint64(*m_freeBytes);
    // Numbers and sizes in the form of the window's text language.
    if (const QLocale locale = textLocale(); m_statusBar->locale() != locale)
        m_statusBar->setLocale(locale);
    m_statusBar->updateSummary(summary);
    m_statusBar->updateViewMode(m_list->viewMode());

    // Asked on every selection change: nothing here copies a select-all of a big folder, bar the trash's paths.
    const std::optional<explorer::FileEntry> single = m_list->singleSelectedEntry();
    ListSnapshot snapshot;
    snapshot.selection = m_list->selectionKind();
    snapshot.itemCount = qint64(counts.items);
    snapshot.types = m_list->selectionContentClasses();
    if (isInTrash(folder) && m_trashOrigins && counts.selected > 0) {
        if (const QStringList paths = m_list->selectedPaths(); !paths.isEmpty())
            snapshot.canRestore = m_trashOrigins->origins().canRestore(paths);
    }
    const bool folderOrVolume = std::holds_alternative<explorer::SelectionKind::Folder>(snapshot.selection)
                                || std::holds_alternative<explorer::SelectionKind::Volume>(snapshot.selection);
    // A window opened inside a phone hears of the phones while it is still being built, before the cache exists.
    if (m_ejectableVolumes) {
        if (folderOrVolume && single && m_ejectableVolumes->canEject(single->id).value_or(false))
            snapshot.ejectableVolume = single->id;
        else if (!ComputerLocation::isComputer(folder))
            snapshot.ejectableVolume = m_ejectableVolumes->volumeContaining(folder).value_or(std::nullopt);
    }
    snapshot.isPlainText = single && !single->isDirectory && explorer::TextFileContent::isCopyable(single->contentType);
    m_listSnapshot = snapshot;
    updateCommandContext();
    if (m_pickBar)
        m_pickBar->showChosen(pickedFolder());
}

// MARK: watching

void ExplorerWindowController::updateWatch()
{
    if (m_watchedURL)
        m_services.watcher->stop(*m_watchedURL);
    const QString folder = m_navigation.current();
    if (ComputerLocation::isComputer(folder)) {
        m_watchedURL.reset();
        return;
    }
    m_watchedURL = folder;
    QPointer self(this);
    m_services.watcher->watch(
        folder,
        [self, folder] {
            if (self)
                self->folderChanged(folder);
        },
        [self, folder] {
            if (self)
                self->folderVanished(folder);
        });
}

void ExplorerWindowController::folderChanged(const QString& folder)
{
    m_list->reload();
    updateTrashContents();
    QMetaObject::invokeMethod(
        m_tree,
        [tree = QPointer(m_tree), folder] {
            if (tree)
                tree->refreshFolder(folder, false);
        },
        Qt::QueuedConnection);
    // Another window or program may have changed the folder's template record.
    refreshFolderTemplate();
    updateCommandContext();
}

void ExplorerWindowController::folderVanished(const QString& folder)
{
    if (!samePath(m_navigation.current(), folder))
        return;
    // The watcher has already dropped the folder.
    m_watchedURL.reset();
    const std::optional<QString> parent = m_navigation.up();
    if (parent && !samePath(*parent, folder))
        refresh();
    else
        m_list->reload();
}

void ExplorerWindowController::updateVolumeTrashWatch()
{
    for (const QString& trash : std::as_const(m_watchedVolumeTrashes))
        if (!m_watchedURL || *m_watchedURL != trash)
            m_services.watcher->stop(trash);
    m_watchedVolumeTrashes.clear();
    const std::optional<QString> trash = TrashAccess::root(m_navigation.current(), m_trashURL);
    if (!trash)
        return;
    const QStringList scope =
        TrashAccess::emptyingScope(*trash, m_trashURL, m_services.volumeTrashes(), m_settings.showsVolumeTrashItems);
    QPointer self(this);
    for (const QString& member : scope) {
        const QString folder = explorer::FilePath::normalize(member);
        if ((m_watchedURL && samePath(*m_watchedURL, folder)) || m_watchedVolumeTrashes.contains(folder))
            continue;
        m_services.watcher->watch(
            folder,
            [self] {
                if (self)
                    self->volumeTrashChanged();
            },
            [self, folder] {
                if (!self)
                    return;
                self->m_watchedVolumeTrashes.removeAll(folder);
                self->volumeTrashChanged();
            });
        m_watchedVolumeTrashes.append(folder);
    }
}

void ExplorerWindowController::volumeTrashChanged()
{
    updateTrashContents();
    updateCommandContext();
    if (!TrashAccess::listedVolumeTrashes(m_navigation.current(), m_trashURL, m_settings.showsVolumeTrashItems,
                                          m_services.volumeTrashes())
             .isEmpty())
        m_list->reload();
}

void ExplorerWindowController::stopWatching()
{
    // Every later answer for this window is stale.
    ++m_freeSpaceSerial;
    ++m_templateRefreshSerial;
    ++m_setupSerial;
    m_freeSpaceJob = {};
    if (!m_services.watcher)
        return;
    if (m_watchedURL)
        m_services.watcher->stop(*std::exchange(m_watchedURL, std::nullopt));
    for (const QString& trash : std::exchange(m_watchedVolumeTrashes, {}))
        m_services.watcher->stop(trash);
}

// MARK: free space

void ExplorerWindowController::updateFreeSpace()
{
    const quint64 serial = ++m_freeSpaceSerial;
    m_freeSpaceJob = {};
    const QString folder = m_navigation.current();
    if (ComputerLocation::isComputer(folder)) {
        m_freeBytes.reset();
        updateStatus();
        return;
    }
    if (explorer::PhoneLocation::isInsidePhone(folder)) {
        const std::optional<quint64> free = explorer::PhoneLocation::freeSpace(folder, m_phonesWithSpace);
        m_freeBytes =
            free ? std::optional<qint64>(qint64(std::min<quint64>(*free, quint64(std::numeric_limits<qint64>::max()))))
                 : std::nullopt;
        updateStatus();
        Q_EMIT freeSpaceChanged(m_freeBytes);
        return;
    }
    (void)runFreeSpace(serial, folder);
}

QCoro::Task<> ExplorerWindowController::runFreeSpace(quint64 serial, QString folder)
{
    QPointer self(this);
    m_freeSpaceJob = explorer::TimeoutRace::start(
        freeSpaceLimit, [fs = m_services.fs, folder](std::stop_token stop) { return fs->freeSpace(folder, stop); });
    const QFuture<std::optional<std::optional<qint64>>> future = m_freeSpaceJob.future();
    const std::optional<std::optional<qint64>> answer = co_await future;
    // Until it answers the line keeps the previous figure; a late answer for another folder is dropped.
    if (!self || serial != self->m_freeSpaceSerial || !samePath(self->m_navigation.current(), folder))
        co_return;
    self->m_freeBytes = answer ? *answer : std::nullopt;
    self->updateStatus();
    Q_EMIT self->freeSpaceChanged(self->m_freeBytes);
}

// MARK: the workspace-keys notice

void ExplorerWindowController::showSpaceShortcutNoticeIfNeeded()
{
    if (std::exchange(m_didCheckSpaceShortcutNotice, true))
        return;
    (void)runSpaceShortcutNotice();
}

QCoro::Task<> ExplorerWindowController::runSpaceShortcutNotice()
{
    QPointer self(this);
    const std::shared_ptr<PreferencesProviding> preferences = m_services.preferences;
    if (!preferences)
        co_return;
    const std::optional<bool> shown = co_await preferences->value<bool>(spaceShortcutNoticeKey);
    if (!self || shown.value_or(false))
        co_return;
    if (!explorer::SpaceSwitchShortcuts::currentlyTakeControlArrows(self->m_services.keyBindings))
        co_return;
    if (!self->m_window || !self->m_window->isVisible())
        co_return;
    // Stored before it shows: once for every window and every launch.
    if (self->m_writer)
        self->m_writer->set(true, spaceShortcutNoticeKey);
    const auto show = self->m_services.showSpaceShortcutNotice;
    const bool openSettings = co_await show(self->m_window.data());
    if (self && openSettings)
        self->m_services.openKeyboardSettings();
}

}  // namespace qv::explorerapp
