#include "ExplorerApp/VolumeEjector.h"

#include <algorithm>
#include <climits>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroFuture>
#include <QProcessEnvironment>

#include "ExplorerCore/FilePath.h"
#include "Platform/ChildProcess.h"
#include "Platform/FileNameCodec.h"
#include "Platform/UniqueFd.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::explorerapp {

namespace {

using platform::UDisksError;

/// The result of one UDisks2 request as the ejection reads it.
enum class EjectAnswer { ok, busy, failed };

EjectAnswer ejectAnswerOf(const Expected<void, UDisksError>& reply)
{
    if (reply)
        return EjectAnswer::ok;
    return reply.error().kind == UDisksError::Kind::busy ? EjectAnswer::busy : EjectAnswer::failed;
}

/// Runs the unmount program attached; its messages are read in the C locale, where busy reads "busy".
EjectAnswer ejectUnmountByProgram(const QByteArray& program, QList<QByteArray> arguments)
{
    platform::ChildProcess::ByteOptions options;
    options.arguments = std::move(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    options.environment = environment;
    const auto finished = platform::ChildProcess::runAttachedBytes(program, options);
    if (!finished)
        return EjectAnswer::failed;
    if (finished->exitCode == 0 && finished->signal == 0)
        return EjectAnswer::ok;
    return finished->errorOutput.toLower().contains("busy") ? EjectAnswer::busy : EjectAnswer::failed;
}

VolumeEjector::Stage ejectDone(EjectResult result)
{
    return VolumeEjector::Stage{std::move(result), std::nullopt};
}

std::optional<QByteArray> holderReadLink(int dirFd, const char* name)
{
    QByteArray buffer(PATH_MAX + 64, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(dirFd, name, buffer.data(), size_t(buffer.size()));
    if (n < 0 || n >= buffer.size())
        return std::nullopt;
    buffer.truncate(n);
    return buffer;
}

/// Whether the process whose /proc folder is open as `processFd` holds anything on the mount. A process that ended
/// meanwhile answers false.
bool holderHoldsMount(int processFd, const QByteArray& mountPoint)
{
    for (const char* link : {"cwd", "root"}) {
        const auto target = holderReadLink(processFd, link);
        if (target && VolumeEjector::isOnMount(*target, mountPoint))
            return true;
    }
    const int fdFolder = ::openat(processFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0)
        return false;
    DIR* dir = ::fdopendir(fdFolder);
    if (!dir) {
        ::close(fdFolder);
        return false;
    }
    bool holds = false;
    int read = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (++read > VolumeEjector::maxDescriptorsPerProcess)
            break;
        const auto target = holderReadLink(::dirfd(dir), entry->d_name);
        if (target && VolumeEjector::isOnMount(*target, mountPoint)) {
            holds = true;
            break;
        }
    }
    ::closedir(dir);
    return holds;
}

}  // namespace

QString ejectResultText(const EjectResult& result)
{
    if (!result)
        return QStringLiteral("ok");
    if (result->kind == EjectFailure::Kind::failed)
        return QStringLiteral("failed");
    if (result->names.isEmpty())
        return QStringLiteral("inUse");
    return QStringLiteral("inUse: ") + result->names.join(QStringLiteral(", "));
}

bool VolumeEjector::isOnMount(const QByteArray& path, const QByteArray& mountPoint)
{
    if (mountPoint == "/")
        return path.startsWith('/');
    if (!path.startsWith(mountPoint))
        return false;
    // Whole components only: /media/Data2 is not on /media/Data. The kernel marks a removed file " (deleted)".
    return path.size() == mountPoint.size() || path.at(mountPoint.size()) == '/'
           || path.mid(mountPoint.size()) == " (deleted)";
}

QHash<qint32, QString> VolumeEjector::ownersOf(const QList<windowkit::WindowInfo>& windows)
{
    QHash<qint32, QString> owners;
    for (const windowkit::WindowInfo& w : windows) {
        if (w.handle.ownerPID > 0 && !w.appName.isEmpty() && !owners.contains(w.handle.ownerPID))
            owners.insert(w.handle.ownerPID, w.appName);
    }
    return owners;
}

QStringList VolumeEjector::holders(const QString& mountPoint, const QHash<qint32, QString>& owners,
                                   const QString& procRoot)
{
    QList<qint32> pids = owners.keys();
    std::sort(pids.begin(), pids.end());
    if (pids.size() > maxProcesses)
        pids.resize(maxProcesses);
    const QByteArray point = FileNameCodec::encode(explorer::FilePath::normalize(mountPoint));
    const UniqueFd proc(::open(FileNameCodec::encode(procRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QStringList names;
    if (proc.get() < 0)
        return names;
    const uid_t self = ::geteuid();
    for (const qint32 pid : pids) {
        const QByteArray name = QByteArray::number(pid);
        const UniqueFd process(::openat(proc.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        // Gone since the windows were listed, or another user's: passed over.
        if (process.get() < 0 || ::fstat(process.get(), &st) != 0 || st.st_uid != self)
            continue;
        const QString app = owners.value(pid);
        if (!names.contains(app) && holderHoldsMount(process.get(), point))
            names.append(app);
    }
    return names;
}

VolumeEjector::Stage VolumeEjector::unmountAndEject(const QString& path, bool isLocal, const Services& services)
{
    const auto mount = explorer::VolumeEject::volumeOf(path, services.volumes);
    if (!mount)
        return ejectDone(EjectFailure::failed());
    const QString mountPoint = explorer::FilePath::normalize(mount->mountPoint);

    if (!isLocal) {
        const QByteArray point = FileNameCodec::encode(mountPoint);
        const bool fuse = mount->type == u"fuse" || mount->type == u"fuseblk";
        const EjectAnswer answer = fuse ? ejectUnmountByProgram(services.fusermount, {QByteArray("-u"), point})
                                        : ejectUnmountByProgram(services.umount, {point});
        if (answer == EjectAnswer::busy)
            return Stage{EjectFailure::inUse(), mountPoint};
        return ejectDone(answer == EjectAnswer::ok ? EjectResult() : EjectResult(EjectFailure::failed()));
    }

    const auto client = services.udisks ? services.udisks : std::make_shared<const platform::UDisks2Client>();
    const auto block = client->blockOfDevice(mount->device);
    if (!block || !*block)
        return ejectDone(EjectFailure::failed());
    switch (ejectAnswerOf(client->unmount(**block))) {
    case EjectAnswer::busy:
        return Stage{EjectFailure::inUse(), mountPoint};
    case EjectAnswer::failed:
        return ejectDone(EjectFailure::failed());
    case EjectAnswer::ok:
        break;
    }

    // The volume is unmounted. The drive may be pulled only once nothing else on it is mounted: when that cannot be
    // known, or another file system stays mounted, it is a failure.
    const auto drive = client->driveOfBlock(**block);
    if (!drive)
        return ejectDone(EjectFailure::failed());
    if (!*drive)
        return ejectDone(std::nullopt);  // a loop device or the like: nothing to eject
    const auto others = client->fileSystemsOfDrive((*drive)->path);
    if (!others)
        return ejectDone(EjectFailure::failed());
    for (const platform::UDisksFileSystem& other : *others) {
        if (other.block == **block || other.mountPoints.isEmpty())
            continue;
        switch (ejectAnswerOf(client->unmount(other.block))) {
        case EjectAnswer::busy:
            return ejectDone(EjectFailure::inUse());
        case EjectAnswer::failed:
            return ejectDone(EjectFailure::failed());
        case EjectAnswer::ok:
            break;
        }
    }
    std::optional<Expected<void, UDisksError>> last;
    if ((*drive)->ejectable)
        last = client->eject((*drive)->path);
    else if ((*drive)->canPowerOff)
        last = client->powerOff((*drive)->path);
    // Everything is unmounted: a refused eject (an internal disk) still leaves the volume safe to remove.
    if (last && ejectAnswerOf(*last) == EjectAnswer::busy)
        return ejectDone(EjectFailure::inUse());
    return ejectDone(std::nullopt);
}

QCoro::Task<EjectResult> VolumeEjector::eject(QString path, bool isLocal, Services services)
{
    auto job = runIo([path, isLocal, services](std::stop_token) { return unmountAndEject(path, isLocal, services); });
    QFuture<Stage> stage = job.future();
    const Stage first = co_await stage;
    if (!first.busyMountPoint)
        co_return first.result;
    // The window service lives on this thread; only the /proc scan goes to the pool.
    const QHash<qint32, QString> owners = services.windows ? ownersOf(services.windows()) : QHash<qint32, QString>();
    if (owners.isEmpty())
        co_return EjectFailure::inUse();
    auto scan = runIo([point = *first.busyMountPoint, owners, procRoot = services.procRoot](std::stop_token) {
        return holders(point, owners, procRoot);
    });
    QFuture<QStringList> names = scan.future();
    co_return EjectFailure::inUse(co_await names);
}

QList<windowkit::WindowInfo> VolumeEjector::displayWindows()
{
    // The display is asked only when a volume is busy.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    const auto windows = windowkit::X11WindowService::create(windowkit::PixelScale(1.0));
    return windows ? windows->windows() : QList<windowkit::WindowInfo>();
}

}  // namespace qv::explorerapp
