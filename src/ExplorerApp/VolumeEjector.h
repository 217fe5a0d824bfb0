#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "ExplorerCore/VolumeEject.h"
#include "Platform/UDisks2Client.h"
#include "WindowKit/WindowInfo.h"

namespace qv::explorerapp {

/// Why a volume was not ejected: busy (with the applications found holding it, possibly none), or any other failure.
struct EjectFailure {
    enum class Kind { inUse, failed };
    Kind kind = Kind::failed;
    QStringList names;

    static EjectFailure inUse(QStringList names = {}) { return {Kind::inUse, std::move(names)}; }
    static EjectFailure failed() { return {Kind::failed, {}}; }
    bool operator==(const EjectFailure&) const = default;
};

/// Nothing: the volume was ejected, or at least every file system of its drive was unmounted.
using EjectResult = std::optional<EjectFailure>;

/// "ok", "failed", "inUse" or "inUse: NAME, NAME".
QString ejectResultText(const EjectResult& result);

/// Unmounts and ejects a mounted volume. A local volume goes through UDisks2: its file system is unmounted, then
/// every other mounted file system of its drive, then the drive is ejected, or powered off when it cannot be
/// ejected. Anything else (a network share, a FUSE mount) is only unmounted, by `fusermount3 -u` for FUSE and
/// `umount` otherwise. When the first unmount finds the volume busy, the applications holding files on it are named:
/// the owners of managed windows whose open files, working folder or root lie on the volume.
class VolumeEjector final {
public:
    VolumeEjector() = delete;

    struct Services {
        /// Null: a client on the system bus.
        std::shared_ptr<const platform::UDisks2Client> udisks;
        /// Where a path's mount is looked up; `facts` are not needed here.
        explorer::VolumeEject::Sources volumes = explorer::VolumeEject::systemSources(nullptr);
        /// The windows of other applications, listed on the window's thread; null: nobody is named.
        std::function<QList<windowkit::WindowInfo>()> windows;
        QString procRoot = QStringLiteral("/proc");
        QByteArray fusermount = "fusermount3";
        QByteArray umount = "umount";
    };

    /// Ejects the volume mounted at `path`; `isLocal` is the volume's trait, read by the caller. The blocking steps
    /// run on the I/O pool; the window listing, when holders are named, on the caller's thread.
    static QCoro::Task<EjectResult> eject(QString path, bool isLocal, Services services);

    /// How the blocking part ended: a result, or busy at the first unmount with the mount point to scan.
    struct Stage {
        EjectResult result;
        std::optional<QString> busyMountPoint;
    };
    /// The blocking part of `eject`: every unmount and the eject, never on the window's thread.
    static Stage unmountAndEject(const QString& path, bool isLocal, const Services& services);

    /// Bound on the processes whose links are read.
    static constexpr int maxProcesses = 1024;
    /// Bound on the descriptors read per process.
    static constexpr int maxDescriptorsPerProcess = 65536;

    /// The names of `owners` (pid to application name) whose processes, this user's own, hold an open file, their
    /// working folder or their root on the file system mounted at `mountPoint`, in order of pid, each name once.
    /// A process that ends during the scan is passed over.
    static QStringList holders(const QString& mountPoint, const QHash<qint32, QString>& owners,
                               const QString& procRoot = QStringLiteral("/proc"));
    /// Whether a link's path lies on the mount point by whole path components.
    static bool isOnMount(const QByteArray& path, const QByteArray& mountPoint);
    /// The application name of each window's owner (the first non-empty name of a pid).
    static QHash<qint32, QString> ownersOf(const QList<windowkit::WindowInfo>& windows);
    /// The managed windows of the display, none without one: the holders a window's eject can name.
    static QList<windowkit::WindowInfo> displayWindows();
};

}  // namespace qv::explorerapp
