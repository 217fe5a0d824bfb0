#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "Platform/MountTable.h"
#include "Platform/UDisks2Client.h"

namespace qv::explorer {

/// What the device under a mounted file system says of itself; each fact may be missing.
struct VolumeDeviceFacts {
    std::optional<bool> isEjectable;
    std::optional<bool> isRemovable;
    std::optional<bool> isInternal;
    bool operator==(const VolumeDeviceFacts&) const = default;
};

/// A source of device facts for a mount (UDisks2, or the kernel's block devices). Calls block.
class VolumeFacts {
public:
    virtual ~VolumeFacts() = default;
    /// None when the source knows nothing of the mount's device.
    virtual std::optional<VolumeDeviceFacts> facts(const platform::MountEntry& mount) const = 0;
};

/// The kernel's block devices: "removable" of the whole disk under /sys/class/block; the rest unknown.
class SysfsVolumeFacts final : public VolumeFacts {
public:
    explicit SysfsVolumeFacts(QString sysfsRoot = QStringLiteral("/sys"));
    std::optional<VolumeDeviceFacts> facts(const platform::MountEntry& mount) const override;

private:
    QString m_root;
};

/// UDisks2's facts of the drive under a mount (ejectable; removable or with removable media; internal unless on
/// USB, SDIO or FireWire); the fallback's where UDisks2 is missing or does not know the device.
class UDisksVolumeFacts final : public VolumeFacts {
public:
    UDisksVolumeFacts(std::shared_ptr<const platform::UDisks2Client> client,
                      std::shared_ptr<const VolumeFacts> fallback);
    std::optional<VolumeDeviceFacts> facts(const platform::MountEntry& mount) const override;

private:
    std::shared_ptr<const platform::UDisks2Client> m_client;
    std::shared_ptr<const VolumeFacts> m_fallback;
};

/// Whether the explorer offers to eject a volume, and which volume an Eject command acts on for an item inside it.
/// The volume of a path is the mount whose mount point is its longest prefix, confirmed by the device number.
/// Nothing is cached; every call reads the mount table again. Calls block: never on the GUI thread.
class VolumeEject final {
public:
    VolumeEject() = delete;

    struct Traits {
        bool isVolumeRoot = false;
        bool isBootVolume = false;
        bool isEjectable = false;
        bool isRemovable = false;
        std::optional<bool> isInternal;
        bool isLocal = true;
        bool operator==(const Traits&) const = default;
    };

    struct Sources {
        QString mountInfo = QString::fromLatin1(platform::MountTable::kDefaultPath);
        /// The device number of a path (lstat's st_dev); none when it cannot be read.
        std::function<std::optional<quint64>(const QString&)> deviceOf;
        /// Null: no facts, so the substitutes apply.
        std::shared_ptr<const VolumeFacts> facts;
    };
    /// The running system's: its mount table, lstat, and the given facts.
    static Sources systemSources(std::shared_ptr<const VolumeFacts> facts);

    /// None when the path cannot be read or no mount holds it.
    static std::optional<Traits> traits(const QString& path, const Sources& sources);
    /// A volume root other than the boot volume that is ejectable, removable, remote or external.
    static bool isEjectable(const Traits& traits);
    static bool canEject(const QString& path, const Sources& sources);
    /// The mount point of the ejectable volume that holds the path.
    static std::optional<QString> ejectableVolume(const QString& path, const Sources& sources);
    /// The mount that holds the path, confirmed by the device number.
    static std::optional<platform::MountEntry> volumeOf(const QString& path, const Sources& sources);
};

}  // namespace qv::explorer
