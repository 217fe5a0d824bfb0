#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

#include <QList>
#include <QLocale>
#include <QString>

#include "ExplorerCore/DriveCapacity.h"
#include "ExplorerCore/FileEntry.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/System/ConnectedPhone.h"

namespace qv::explorer {

class FileSystemService;

/// The This computer pseudo folder: a path that names the drives page and nothing on disk.
class ComputerLocation final {
public:
    ComputerLocation() = delete;

    static constexpr char url[] = "/.quorvelle-this-computer";
    static bool isComputer(const QString& path);
};

/// The capacity figures of a drive tile: the used share, the nearly-full mark at 90 % and the line
/// "explorer.drives.freeOf" with the free and the total byte counts.
class DriveCapacityText final {
public:
    DriveCapacityText() = delete;

    static constexpr double nearlyFullFraction = 0.9;

    static double usedFraction(const DriveCapacity& capacity);
    static bool isNearlyFull(const DriveCapacity& capacity);
    static QString text(const DriveCapacity& capacity, const QLocale& locale = QLocale());
};

/// One tile of the drives page: the folder it opens, its title and what it stands for.
struct DriveItem {
    struct Volume {
        bool operator==(const Volume&) const = default;
    };
    struct Phone {
        std::optional<DriveCapacity> capacity;
        bool operator==(const Phone&) const = default;
    };
    using Kind = std::variant<Phone, Volume>;

    QString id;
    QString title;
    Kind kind;

    bool operator==(const DriveItem&) const = default;
};

/// The tiles: every volume in the given order, then the phones by name (collated, stable), each storage of a
/// phone with usable figures as a tile of its own, or the phone alone.
class DriveListing final {
public:
    DriveListing() = delete;

    static QList<DriveItem> items(const QList<FileEntry>& volumes, const QList<ConnectedPhone>& phones);
};

/// The page's reads under a time limit: none at the limit or on the caller's stop, never later; a late answer is
/// dropped. The service is shared, since a late call may still run on the I/O pool after the read returned;
/// `start…` gives the same read as a job for the GUI thread.
class DriveReader final {
public:
    DriveReader() = delete;

    static constexpr std::chrono::seconds limit{5};

    static std::optional<QList<FileEntry>> volumes(std::shared_ptr<const FileSystemService> fs,
                                                   std::chrono::nanoseconds within, std::stop_token stop);
    /// The service's capacity when it came in time; none for a late answer or none at all.
    static std::optional<DriveCapacity> capacity(const QString& path, std::shared_ptr<const FileSystemService> fs,
                                                 std::chrono::nanoseconds within, std::stop_token stop);
    static IoJob<std::optional<QList<FileEntry>>> startVolumes(std::shared_ptr<const FileSystemService> fs,
                                                               std::chrono::nanoseconds within = limit);
    static IoJob<std::optional<DriveCapacity>> startCapacity(const QString& path,
                                                             std::shared_ptr<const FileSystemService> fs,
                                                             std::chrono::nanoseconds within = limit);
};

}  // namespace qv::explorer
