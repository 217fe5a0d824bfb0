#include "ExplorerCore/VolumeEject.h"

#include <array>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

namespace {

constexpr std::array kNetworkTypes{"nfs", "nfs4", "cifs", "smb3", "smbfs", "ceph", "afs", "coda", "9p"};
constexpr std::array kNetworkFuseSubtypes{"sshfs", "rclone", "davfs", "s3fs"};

template <size_t N>
bool among(const QString& text, const std::array<const char*, N>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return text == QLatin1StringView(n); });
}

bool isNetwork(const platform::MountEntry& mount)
{
    return among(mount.type, kNetworkTypes) || (mount.type == u"fuse" && among(mount.subtype, kNetworkFuseSubtypes));
}

std::optional<QByteArray> readSmall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.read(64).trimmed();
}

}  // namespace

SysfsVolumeFacts::SysfsVolumeFacts(QString sysfsRoot) : m_root(std::move(sysfsRoot)) {}

std::optional<VolumeDeviceFacts> SysfsVolumeFacts::facts(const platform::MountEntry& mount) const
{
    if (major(mount.device) == 0)
        return std::nullopt;  // no block device: tmpfs, network and other virtual file systems
    const QString link = m_root + QStringLiteral("/dev/block/%1:%2").arg(major(mount.device)).arg(minor(mount.device));
    QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return std::nullopt;
    // A partition's folder lies inside its disk's, and only the disk says whether it is removable.
    if (QFile::exists(device + QStringLiteral("/partition")))
        device = QFileInfo(device).path();
    const auto removable = readSmall(device + QStringLiteral("/removable"));
    if (!removable)
        return std::nullopt;
    return VolumeDeviceFacts{std::nullopt, *removable == "1", std::nullopt};
}

UDisksVolumeFacts::UDisksVolumeFacts(std::shared_ptr<const platform::UDisks2Client> client,
                                     std::shared_ptr<const VolumeFacts> fallback)
    : m_client(std::move(client)), m_fallback(std::move(fallback))
{
}

std::optional<VolumeDeviceFacts> UDisksVolumeFacts::facts(const platform::MountEntry& mount) const
{
    const auto fallback = [&] { return m_fallback ? m_fallback->facts(mount) : std::nullopt; };
    if (!m_client || major(mount.device) == 0)
        return fallback();
    const auto block = m_client->blockOfDevice(mount.device);
    if (!block || !*block)
        return fallback();
    const auto drive = m_client->driveOfBlock(**block);
    if (!drive || !*drive)
        return fallback();
    const platform::UDisksDrive& d = **drive;
    return VolumeDeviceFacts{d.ejectable, d.removable || d.mediaRemovable, !d.isExternal()};
}

VolumeEject::Sources VolumeEject::systemSources(std::shared_ptr<const VolumeFacts> facts)
{
    Sources s;
    s.deviceOf = [](const QString& path) -> std::optional<quint64> {
        struct stat st {};
        if (::lstat(FileNameCodec::encode(path).constData(), &st) != 0)
            return std::nullopt;
        return quint64(st.st_dev);
    };
    s.facts = std::move(facts);
    return s;
}

std::optional<platform::MountEntry> VolumeEject::volumeOf(const QString& path, const Sources& sources)
{
    const QString p = FilePath::standardized(path);
    const auto device = sources.deviceOf ? sources.deviceOf(p) : std::nullopt;
    if (!device)
        return std::nullopt;
    const auto rows = platform::MountTable::read(sources.mountInfo);
    if (!rows)
        return std::nullopt;
    std::optional<platform::MountEntry> best;
    // Later rows stack over earlier ones at the same point; the longest prefix of the same device wins.
    for (const platform::MountEntry& row : *rows) {
        const QString point = FilePath::normalize(row.mountPoint);
        if (row.device != *device || !FilePath::isWithin(p, point))
            continue;
        if (!best || point.size() >= FilePath::normalize(best->mountPoint).size())
            best = row;
    }
    return best;
}

std::optional<VolumeEject::Traits> VolumeEject::traits(const QString& path, const Sources& sources)
{
    const auto mount = volumeOf(path, sources);
    if (!mount)
        return std::nullopt;
    const QString point = FilePath::normalize(mount->mountPoint);
    Traits t;
    t.isVolumeRoot = FilePath::standardized(path) == point;
    t.isBootVolume = point == u"/";
    t.isLocal = !isNetwork(*mount);
    if (const auto facts = sources.facts ? sources.facts->facts(*mount) : std::nullopt) {
        t.isEjectable = facts->isEjectable.value_or(false);
        t.isRemovable = facts->isRemovable.value_or(false);
        t.isInternal = facts->isInternal;
    }
    return t;
}

bool VolumeEject::isEjectable(const Traits& t)
{
    return t.isVolumeRoot && !t.isBootVolume
           && (t.isEjectable || t.isRemovable || !t.isLocal || t.isInternal == std::optional(false));
}

bool VolumeEject::canEject(const QString& path, const Sources& sources)
{
    const auto t = traits(path, sources);
    return t && isEjectable(*t);
}

std::optional<QString> VolumeEject::ejectableVolume(const QString& path, const Sources& sources)
{
    const auto mount = volumeOf(path, sources);
    if (!mount)
        return std::nullopt;
    const QString point = FilePath::normalize(mount->mountPoint);
    const auto t = traits(point, sources);
    if (!t || !isEjectable(*t))
        return std::nullopt;
    return point;
}

}  // namespace qv::explorer
