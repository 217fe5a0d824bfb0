#include <QScrollArea>

#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/EjectableVolumeCache.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FileSystemService.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"

namespace qv::explorerapp {

using explorer::ComputerLocation;
using explorer::DriveReader;

QLocale ExplorerWindowController::textLocale()
{
    return L::locale();
}

std::chrono::nanoseconds ExplorerWindowController::driveReadLimit() const
{
    return m_services.driveReadLimit.value_or(std::chrono::nanoseconds(DriveReader::limit));
}

void ExplorerWindowController::updateDrives()
{
    // Every earlier read is superseded: dropping its job ends its race at once, and the serial drops its answer.
    const quint64 serial = ++m_drivesSerial;
    m_drivesJob = {};
    m_driveCapacityJobs.clear();
    if (!ComputerLocation::isComputer(m_navigation.current()))
        return;
    m_drivesJob = DriveReader::startVolumes(m_services.fs, driveReadLimit());
    whenFinished(m_drivesJob.future(), this,
                 [this, serial](std::optional<std::optional<QList<explorer::FileEntry>>> answer) {
                     driveVolumesArrived(serial, answer ? std::move(*answer) : std::nullopt);
                 });
}

void ExplorerWindowController::driveVolumesArrived(quint64 serial, std::optional<QList<explorer::FileEntry>> volumes)
{
    if (serial != m_drivesSerial || !ComputerLocation::isComputer(m_navigation.current())) {
        Q_EMIT drivesRead(false);
        return;
    }
    // A list that did not come in time leaves the volumes shown before.
    if (volumes)
        m_driveVolumes = std::move(*volumes);
    m_drives->show(explorer::DriveListing::items(m_driveVolumes, m_phonesWithSpace), textLocale());
    updateStatus();
    readDriveCapacities();
    // Asked now, so that a tile's menu mostly knows at once whether to offer Eject.
    for (const explorer::DriveItem& item : m_drives->items())
        if (std::holds_alternative<explorer::DriveItem::Volume>(item.kind))
            (void)m_ejectableVolumes->canEject(item.id);
    Q_EMIT drivesRead(true);
}

void ExplorerWindowController::readDriveCapacities()
{
    // One read per volume tile, all at once; each tile takes its own as it comes. Phones bring theirs along.
    const quint64 serial = m_drivesSerial;
    for (const explorer::DriveItem& item : m_drives->items()) {
        if (!std::holds_alternative<explorer::DriveItem::Volume>(item.kind))
            continue;
        m_driveCapacityJobs.push_back(DriveReader::startCapacity(item.id, m_services.fs, driveReadLimit()));
        whenFinished(m_driveCapacityJobs.back().future(), this,
                     [this, serial, id = item.id](std::optional<std::optional<explorer::DriveCapacity>> answer) {
                         driveCapacityArrived(serial, id, answer ? *answer : std::nullopt);
                     });
    }
}

void ExplorerWindowController::driveCapacityArrived(quint64 serial, const QString& id,
                                                    std::optional<explorer::DriveCapacity> capacity)
{
    if (serial != m_drivesSerial) {
        Q_EMIT driveCapacityRead(id, false);
        return;
    }
    // None (no figures, or none in time) shows the tile without a bar.
    m_drives->update(id, capacity);
    Q_EMIT driveCapacityRead(id, true);
}

void ExplorerWindowController::syncDrivesVisibility()
{
    const bool wanted = ComputerLocation::isComputer(m_navigation.current()) && !m_list->isSearching();
    QWidget* page = m_drives->view();
    if (page->isHidden() != wanted && m_list->isHidden() == wanted)
        return;
    page->setVisible(wanted);
    m_list->setVisible(!wanted);
}

}  // namespace qv::explorerapp
