#include "ExplorerCore/DriveListing.h"

#include <algorithm>
#include <limits>

#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/TimeoutRace.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

namespace {

QString bytes(quint64 count, const QLocale& locale)
{
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    return ByteCountText::text(qint64(std::min(count, largest)), locale);
}

}  // namespace

bool ComputerLocation::isComputer(const QString& path)
{
    return FilePath::normalize(path) == QLatin1StringView(url);
}

double DriveCapacityText::usedFraction(const DriveCapacity& capacity)
{
    return (double(capacity.total()) - double(capacity.free())) / double(capacity.total());
}

bool DriveCapacityText::isNearlyFull(const DriveCapacity& capacity)
{
    return usedFraction(capacity) >= nearlyFullFraction;
}

QString DriveCapacityText::text(const DriveCapacity& capacity, const QLocale& locale)
{
    return L::string(QStringLiteral("explorer.drives.freeOf"))
        .arg(bytes(capacity.free(), locale), bytes(capacity.total(), locale));
}

QList<DriveItem> DriveListing::items(const QList<FileEntry>& volumes, const QList<ConnectedPhone>& phones)
{
    QList<DriveItem> items;
    for (const FileEntry& volume : volumes)
        items.append(DriveItem{volume.id, volume.name, DriveItem::Volume{}});
    QList<ConnectedPhone> sorted = phones;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ConnectedPhone& a, const ConnectedPhone& b) {
        return DirectoryListing::compareNames(a.name, b.name) < 0;
    });
    const QString storageTitle = L::string(QStringLiteral("explorer.drives.phoneStorage"));
    for (const ConnectedPhone& phone : sorted) {
        const QString folder = phone.url.toLocalFile();
        const bool usable = std::any_of(phone.storages.begin(), phone.storages.end(), [](const auto& s) {
            return DriveCapacity::make(s.capacity, s.free).has_value();
        });
        if (!usable) {
            items.append(DriveItem{folder, phone.name, DriveItem::Phone{}});
            continue;
        }
        for (const ConnectedPhone::Storage& storage : phone.storages)
            items.append(DriveItem{FilePath::child(folder, storage.name), storageTitle.arg(phone.name, storage.name),
                                   DriveItem::Phone{DriveCapacity::make(storage.capacity, storage.free)}});
    }
    return items;
}

std::optional<QList<FileEntry>> DriveReader::volumes(std::shared_ptr<const FileSystemService> fs,
                                                     std::chrono::nanoseconds within, std::stop_token stop)
{
    return TimeoutRace::run(
        within, [fs](std::stop_token own) { return fs->volumes(own); }, stop);
}

std::optional<DriveCapacity> DriveReader::capacity(const QString& path, std::shared_ptr<const FileSystemService> fs,
                                                   std::chrono::nanoseconds within, std::stop_token stop)
{
    auto answer = TimeoutRace::run(
        within, [fs, path](std::stop_token own) { return fs->volumeCapacity(path, own); }, stop);
    return answer ? *answer : std::nullopt;
}

IoJob<std::optional<QList<FileEntry>>> DriveReader::startVolumes(std::shared_ptr<const FileSystemService> fs,
                                                                 std::chrono::nanoseconds within)
{
    return runIo([fs, within](std::stop_token stop) { return volumes(fs, within, stop); });
}

IoJob<std::optional<DriveCapacity>> DriveReader::startCapacity(const QString& path,
                                                               std::shared_ptr<const FileSystemService> fs,
                                                               std::chrono::nanoseconds within)
{
    return runIo([path, fs, within](std::stop_token stop) { return capacity(path, fs, within, stop); });
}

}  // namespace qv::explorer
