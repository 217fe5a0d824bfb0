#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QScrollArea>

#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FileSystemService.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::ComputerLocation;
using explorer::DriveReader;

QLocale ExplorerWindowController::textLocale()
{
    const std::optional<QString> language = L::preferredLanguage();
    return language ? QLocale(*language) : QLocale();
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
    (void)runDriveVolumes(serial, m_drivesJob.future());
}

QCoro::Task<> ExplorerWindowController::runDriveVolumes(quint64 serial,
                                                        QFuture<std::optional<QList<explorer::FileEntry>>> read)
{
    QPointer self(this);
    const std::optional<QList<explorer::FileEntry>> volumes = co_await read;
    if (!self)
        co_return;
    if (serial != self->m_drivesSerial || !ComputerLocation::isComputer(self->m_navigation.current())) {
        Q_EMIT self->drivesRead(false);
        co_return;
    }
    // A list that did not come in time leaves the volumes shown before.
    if (volumes)
        self->m_driveVolumes = *volumes;
    self->m_drives->show(explorer::DriveListing::items(self->m_driveVolumes, self->m_phonesWithSpace), textLocale());
    self->updateStatus();
    self->readDriveCapacities();
    Q_EMIT self->drivesRead(true);
}

void ExplorerWindowController::readDriveCapacities()
{
    // One read per volume tile, all at once; each tile takes its own as it comes. Phones bring theirs along.
    const quint64 serial = m_drivesSerial;
    for (const explorer::DriveItem& item : m_drives->items()) {
        if (!std::holds_alternative<explorer::DriveItem::Volume>(item.kind))
            continue;
        m_driveCapacityJobs.push_back(DriveReader::startCapacity(item.id, m_services.fs, driveReadLimit()));
        (void)runDriveCapacity(serial, item.id, m_driveCapacityJobs.back().future());
    }
}

QCoro::Task<> ExplorerWindowController::runDriveCapacity(quint64 serial, QString id,
                                                         QFuture<std::optional<explorer::DriveCapacity>> read)
{
    QPointer self(this);
    const std::optional<explorer::DriveCapacity> capacity = co_await read;
    if (!self)
        co_return;
    if (serial != self->m_drivesSerial) {
        Q_EMIT self->driveCapacityRead(id, false);
        co_return;
    }
    // None (no figures, or none in time) shows the tile without a bar.
    self->m_drives->update(id, capacity);
    Q_EMIT self->driveCapacityRead(id, true);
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
