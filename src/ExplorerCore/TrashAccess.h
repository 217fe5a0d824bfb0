#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "ExplorerCore/FileSystemError.h"
#include "ExplorerCore/TrashAccessStatus.h"

namespace qv::explorer {

class PlatformPaths;

/// The rules about trash folders: each volume's per-user trash, what Empty Trash clears, which trash holds an
/// item, whether a trash has content, and what a failed listing of the user's trash means. Pure functions,
/// except the ones that read the mount table or a folder on the calling thread; none fails: what cannot be read
/// counts as absent. Paths are compared after `FilePath::normalize`.
class TrashAccess final {
public:
    TrashAccess() = delete;

    /// Kept for callers that offer a settings page; Linux has none to open, and they hide that button.
    static constexpr char fullDiskAccessSettingsURL[] =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";
    /// Asks every explorer window to probe again: signed, with an empty payload.
    static constexpr char probeRequestNotificationName[] = "app.quorvelle.explorer.probeTrashAccess";

    /// One row of the mount table. `isShown` says whether the volumes of the file-system gateway list it
    /// (pseudo and system mounts, phone domains and mounts outside the mount parents are not).
    struct MountedVolume {
        QString path;
        bool isLocal = true;
        bool isReadOnly = false;
        bool isShown = true;

        bool operator==(const MountedVolume&) const = default;
    };

    /// The mount table at `mountInfo`, in table order; nothing when it cannot be read.
    static QList<MountedVolume> mountedVolumes(const QString& mountInfo, const PlatformPaths& paths);
    static QList<MountedVolume> mountedVolumes();
    /// For each shown, local, writable volume other than the one holding `dataHome` (its items go to the home
    /// trash), once per mount point: `$top/.Trash/$uid/files` and `$top/.Trash-$uid/files`, in that order.
    /// Whether they exist plays no part.
    static QStringList volumeTrashes(const QList<MountedVolume>& volumes, uint uid, const QString& dataHome);
    /// The folders of `volumeTrashes` that are safe to list and empty: checked without following links,
    /// `.Trash` a real sticky folder holding a real folder `$uid` of the user, or `.Trash-$uid` a real folder of
    /// the user, and `files` a real folder. A removable medium could otherwise lead the trash into any folder.
    static QStringList checkedVolumeTrashes(const QStringList& folders, uint uid);
    /// The checked volume trashes of this process's mount table and user.
    static QStringList mountedVolumeTrashes();
    static QStringList mountedVolumeTrashes(const QString& mountInfo, uint uid, const PlatformPaths& paths);

    /// The user trash followed by every other volume trash when `includesVolumes` and the trash is the user
    /// trash; otherwise the trash alone.
    static QStringList emptyingScope(const QString& trash, const std::optional<QString>& userTrash,
                                     const QStringList& volumeTrashes, bool includesVolumes);
    /// The folders listed along with `folder`: the other volume trashes when it is the user trash and `enabled`.
    static QStringList listedVolumeTrashes(const QString& folder, const std::optional<QString>& userTrash, bool enabled,
                                           const QStringList& volumeTrashes);
    /// The user trash (as passed in) for it and what lies below it; else the path up to the first "files"
    /// that follows a ".Trash-<digits>" component, or ".Trash" and "<digits>"; else none.
    static std::optional<QString> root(const QString& item, const std::optional<QString>& userTrash);
    static bool isInside(const QString& item, const std::optional<QString>& trash);
    /// Whether the folder holds anything but ".DS_Store"; opened without following a link. False when it
    /// cannot be read.
    static bool hasContent(const QString& folder);
    static bool hasContent(const QStringList& folders);
    static bool isContent(const QString& name);
    /// For an item directly in a volume trash's `files` folder, the last component of the volume's top folder.
    static std::optional<QString> volumeName(const QString& trashItem);
    /// A permission failure on the user trash or below it.
    static bool needsFullDiskAccess(std::optional<FileSystemError> error, const QString& path,
                                    const std::optional<QString>& userTrash);
    /// Granted without an error, denied for a permission failure, no conclusion otherwise.
    static std::optional<TrashAccessStatus> status(std::optional<FileSystemError> listingError);
};

}  // namespace qv::explorer
