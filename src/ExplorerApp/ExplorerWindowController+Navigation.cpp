#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>

#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PickFolderBarView.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/Shortcut.h"
#include "ExplorerCore/StatusSummary.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::ComputerLocation;
using explorer::OpenTarget;

namespace {

QCoro::Task<> askDeleteBrokenShortcut(QPointer<ExplorerWindowController> self, std::shared_ptr<ExplorerDialogs> dialogs,
                                      QPointer<QWidget> window, QString path, QString name, bool inTrash)
{
    const bool confirmed = co_await dialogs->askDeleteBrokenShortcut(window, name, inTrash);
    if (!confirmed || !self || !self->runner())
        co_return;
    // In a trash the link goes for good; anywhere else it goes to the trash.
    self->runner()->deleteItems({path}, inTrash);
}

// The item of `folder` on the way down to `left`: the folder one came back from, or the one that holds it; none
// when `left` lies outside `folder`.
std::optional<QString> itemTowards(const QString& folder, const QString& left)
{
    if (ComputerLocation::isComputer(folder) || ComputerLocation::isComputer(left))
        return std::nullopt;
    const QString prefix = folder.endsWith(u'/') ? folder : QString(folder + u'/');
    if (left.size() <= prefix.size() || !left.startsWith(prefix))
        return std::nullopt;
    const qsizetype slash = left.indexOf(u'/', prefix.size());
    return slash < 0 ? left : left.left(slash);
}

}  // namespace

void ExplorerWindowController::goBack()
{
    const QString left = m_navigation.current();
    if (m_navigation.back())
        refreshComingFrom(left);
}

void ExplorerWindowController::goForward()
{
    const QString left = m_navigation.current();
    if (m_navigation.forward())
        refreshComingFrom(left);
}

void ExplorerWindowController::goUp()
{
    const QString before = m_navigation.current();
    if (const auto to = m_navigation.up(); to && *to != before)
        refreshComingFrom(before);
}

// Back out of a folder, the user finds it selected and in view, to go on from where they were.
void ExplorerWindowController::refreshComingFrom(const QString& left)
{
    if (const std::optional<QString> item = itemTowards(m_navigation.current(), left))
        m_list->setPendingSelection(*item);
    refresh();
}

void ExplorerWindowController::goTo(const QString& folder)
{
    m_navigation.go(folder);
    refresh();
}

void ExplorerWindowController::newWindowForTab()
{
    if (m_factory && m_mode == ExplorerWindowMode::browse)
        m_factory->openWindow(m_navigation.current(), m_window, true, std::nullopt);
}

void ExplorerWindowController::open(const QString& folder, OpenTarget target)
{
    if (m_mode == ExplorerWindowMode::browse && target != OpenTarget::sameWindow) {
        if (m_factory)
            m_factory->openWindow(folder, target == OpenTarget::newTab ? m_window.data() : nullptr, true, std::nullopt);
        return;
    }
    goTo(folder);
}

void ExplorerWindowController::openFile(const QString& path)
{
    // A file no program opened is not a recent one.
    if (!m_services.openFile(path))
        return;
    recordRecentFile(path);
    Q_EMIT fileOpened(path);
}

void ExplorerWindowController::openItem(const explorer::FileEntry& entry)
{
    if (entry.isSymbolicLink || entry.isAlias)
        openShortcut(entry);
    else if (!entry.isDirectory || entry.isPackage)
        openFile(entry.id);
    else
        open(entry.id, m_settings.openTarget);
}

void ExplorerWindowController::openShortcut(const explorer::FileEntry& entry)
{
    const auto resolved = explorer::Shortcut::resolve(entry.id);
    if (resolved) {
        if (const auto* folder = std::get_if<explorer::Shortcut::Folder>(&*resolved))
            open(folder->path, m_settings.openTarget);
        else
            openFile(std::get<explorer::Shortcut::File>(*resolved).path);
        return;
    }
    const bool inTrash = explorer::TrashAccess::root(entry.id, m_trashURL).has_value();
    askDeleteBrokenShortcut(this, m_services.dialogs, m_window.data(), entry.id, entry.name, inTrash);
}

void ExplorerWindowController::reveal(const QString& path)
{
    const QString folder = QFileInfo(path).path();
    m_list->setPendingSelection(path);
    goTo(folder);
}

void ExplorerWindowController::refresh()
{
    const QString folder = m_navigation.current();
    // Every move leaves the search.
    stopSearchSession();
    if (m_list->isSearching())
        m_list->endSearch();
    recordRecentFolder(folder);
    resolveFolderTemplate();
    // This computer shows the drives page, which the drives reads fill; the status update switches to it.
    if (!ComputerLocation::isComputer(folder))
        m_list->show(folder);
    else
        // The hidden listing still holds the folder left: nothing of it may stay chosen, or the status line, the
        // commands' states and Share would speak of an item the window no longer shows.
        m_list->clearSelection();
    applyPresentation();
    applyColumns();
    m_pathBar->show(folder);
    m_tree->reveal(folder);
    updateWatch();
    updateVolumeTrashWatch();
    updateTrashContents();
    updateFreeSpace();
    updateDrives();
    refreshFolderTemplate();
    updateTitle();
    updateCommandContext();
    updateStatus();
    if (m_pickBar)
        m_pickBar->showChosen(pickedFolder());
    Q_EMIT refreshed(folder);
}

QString ExplorerWindowController::title() const
{
    const std::optional<QString> trash = m_trashURL;
    const QString folderName = explorer::PathBar::windowTitle(
        m_navigation.current(), m_machineName, m_home,
        [trash](const QString& folder) -> std::optional<QString> { return PathBarView::localizedTitle(folder, trash); },
        m_phoneRoots);
    // A title bar, a tab or the Window menu draws it on one line, as the path bar does.
    const QString folderTitle = explorer::DisplayName::onOneLine(folderName);
    if (m_mode == ExplorerWindowMode::pickFolder)
        return L::string(QStringLiteral("explorer.pickFolder.windowTitle"))
            .arg(L::string(QStringLiteral("explorer.pickFolder.title.startFolder")), folderTitle);
    return folderTitle;
}

void ExplorerWindowController::updateTitle()
{
    if (!m_window)
        return;
    const QString text = title();
    if (m_window->title() == text)
        return;
    m_window->setTitle(text);
    Q_EMIT titleChanged(text);
}

QString ExplorerWindowController::pickedFolder() const
{
    const auto& selected = m_list->selection().selected();
    if (selected.size() == 1) {
        const qint64 index = *selected.begin();
        if (index >= 0 && index < m_list->entries().size()) {
            const explorer::FileEntry& entry = m_list->entries()[index];
            if (entry.isDirectory && !entry.isPackage)
                return entry.id;
        }
    }
    return m_navigation.current();
}

void ExplorerWindowController::applyPhones(const QList<ConnectedPhone>& phones)
{
    m_phoneRoots.clear();
    for (const ConnectedPhone& phone : phones)
        m_phoneRoots.append({phone.url.toLocalFile(), phone.name});
    m_phonesWithSpace = phones;
    m_pathBar->applyMountRoots(m_phoneRoots);
    updateTitle();
    const QString folder = m_navigation.current();
    if (explorer::PhoneLocation::isInsidePhone(folder))
        updateFreeSpace();
    if (ComputerLocation::isComputer(folder)) {
        // The volumes stay as last read; only the phones' tiles change.
        m_drives->show(explorer::DriveListing::items(m_driveVolumes, m_phonesWithSpace), textLocale());
        updateStatus();
    }
}

void ExplorerWindowController::showSelectionInPreview()
{
    qsizetype count = 0;
    const explorer::FileEntry* single = nullptr;
    for (const qint64 index : m_list->selection().selected()) {
        if (index < 0 || index >= m_list->entries().size())
            continue;
        // The second item is enough to say "many"; the rest only count.
        if (++count == 1)
            single = &m_list->entries()[qsizetype(index)];
    }
    m_preview->showSelection(count, single, m_settings.showsPreview);
}

}  // namespace qv::explorerapp
