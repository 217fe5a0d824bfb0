#include <utility>

#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/EjectableVolumeCache.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/MountChanges.h"
#include "ExplorerApp/PropertiesWindow.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerApp/VolumeEjectCommand.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp {

using explorer::FilePath;

void ExplorerWindowController::observeVolumes()
{
    VolumeEjectCommand::Services services;
    services.dialogs = m_services.dialogs;
    services.ejector.windows = &VolumeEjector::displayWindows;
    if (m_services.configureEjector)
        m_services.configureEjector(services);
    m_ejector = new VolumeEjectCommand(std::move(services), this);
    m_ejector->setHost(m_window);
    connect(m_ejector, &VolumeEjectCommand::finished, this,
            [this](const QString& path, bool ejected, const EjectResult&) { Q_EMIT ejectFinished(path, ejected); });
    connect(m_list, &ListViewController::ejectRequested, this, &ExplorerWindowController::eject, Qt::UniqueConnection);
    connect(m_drives, &DrivesViewController::ejectRequested, this, &ExplorerWindowController::eject,
            Qt::UniqueConnection);
    connect(m_drives, &DrivesViewController::propertiesRequested, this, &ExplorerWindowController::showProperties,
            Qt::UniqueConnection);
    // A tile's menu offers Eject by the window's answers, which may come while the menu is open.
    m_drives->setCanEject([cache = QPointer(m_ejectableVolumes)](const QString& id) -> std::optional<bool> {
        return cache ? cache->canEject(id) : std::optional(false);
    });
    connect(m_ejectableVolumes, &EjectableVolumeCache::answered, m_drives, &DrivesViewController::ejectabilityChanged);
    connect(m_ejectableVolumes, &EjectableVolumeCache::answered, m_list, &ListViewController::ejectabilityChanged);
    connect(m_ejectableVolumes, &EjectableVolumeCache::answered, m_tree, &TreeViewController::ejectabilityChanged);
    MountChanges* mounts = m_services.mounts ? m_services.mounts.data() : MountChanges::shared();
    m_mountPoints = mounts->mountPoints();
    connect(mounts, &MountChanges::changed, this, [this, mounts](const QStringList& unmounted) {
        volumesChanged(unmounted, std::exchange(m_mountPoints, mounts->mountPoints()));
    });
}

namespace {

// The mount point that holds a folder: the longest one it lies within by whole components.
QString mountPointHolding(const QString& folder, const QStringList& mountPoints)
{
    QString holder;
    for (const QString& point : mountPoints)
        if (point.size() > holder.size() && FilePath::isWithin(folder, point))
            holder = point;
    return holder;
}

}  // namespace

void ExplorerWindowController::eject(const QString& volume)
{
    if (m_mode != ExplorerWindowMode::browse || volume.isEmpty())
        return;
    // The rules (a volume root, not the boot volume, ejectable) are checked on the I/O pool by the command.
    m_ejector->eject(volume);
}

void ExplorerWindowController::volumesChanged(const QStringList& unmounted, const QStringList& before)
{
    const QString shown = m_navigation.current();
    m_treeModel->invalidateRoots();
    m_tree->reloadRoots(false);
    m_ejectableVolumes->clear();
    for (const QString& volume : unmounted)
        leaveUnmountedVolume(volume);
    updateVolumeTrashWatch();
    updateTrashContents();
    if (!explorer::TrashAccess::listedVolumeTrashes(m_navigation.current(), m_trashURL,
                                                    m_settings.showsVolumeTrashItems, m_services.volumeTrashes())
             .isEmpty())
        m_list->reload();
    // This computer's tiles follow the mounts.
    updateDrives();
    // A volume mounted where the window stands, or above it, replaces the folder shown: its items, its free space
    // and the watch are the new volume's now, which no change inside the old folder announces.
    const QString folder = FilePath::standardized(m_navigation.current());
    if (m_navigation.current() == shown && !explorer::ComputerLocation::isComputer(shown)
        && mountPointHolding(folder, before) != mountPointHolding(folder, m_mountPoints))
        refresh();
    updateStatus();
    Q_EMIT volumesUpdated();
}

void ExplorerWindowController::leaveUnmountedVolume(const QString& volume)
{
    const QString point = FilePath::standardized(volume);
    const QString shown = FilePath::standardized(m_navigation.current());
    // Whole components: a volume named "/media/PEN2" is not on "/media/PEN".
    if (explorer::ComputerLocation::isComputer(m_navigation.current()) || point == u"/"
        || !FilePath::isWithin(shown, point))
        return;
    m_navigation.go(m_mode == ExplorerWindowMode::browse ? QString::fromLatin1(explorer::ComputerLocation::url)
                                                         : m_home);
    refresh();
}

// MARK: properties windows

void ExplorerWindowController::showProperties(const QString& path)
{
    for (const QPointer<PropertiesWindowController>& open : std::as_const(m_propertiesWindows))
        if (open && FilePath::isSame(FilePath::normalize(open->path()), FilePath::normalize(path)) && open->window()) {
            open->window()->show();
            open->window()->raise();
            open->window()->activateWindow();
            return;
        }
    PropertiesWindowController::Services services;
    services.fs = m_services.fs;
    services.dialogs = m_services.dialogs;
    services.templates = m_templates;
    auto* controller = new PropertiesWindowController(path, std::move(services), this);
    m_propertiesWindows.append(controller);
    connect(controller, &PropertiesWindowController::closed, this, [this](PropertiesWindowController* closed) {
        m_propertiesWindows.removeAll(closed);
        closed->deleteLater();
    });
    // The listing reloads as its own reload would: never over search results, and after an in-place rename.
    connect(controller, &PropertiesWindowController::itemChanged, m_list, [list = m_list] { list->reload(); });
    connect(controller, &PropertiesWindowController::templateChanged, this, [this] { refreshFolderTemplate(); });
    if (controller->window())
        controller->window()->show();
}

QList<PropertiesWindowController*> ExplorerWindowController::propertiesWindows() const
{
    QList<PropertiesWindowController*> open;
    for (const QPointer<PropertiesWindowController>& controller : m_propertiesWindows)
        if (controller)
            open.append(controller);
    return open;
}

}  // namespace qv::explorerapp
