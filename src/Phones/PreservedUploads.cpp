#include "Phones/PreservedUploads.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/OperationError.h"
#include "Platform/FileNameCodec.h"
#include "Platform/UniqueFd.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::phones {

namespace {

using FileOnDevice = PreservedUploads::FileOnDevice;

constexpr qint64 kRescueChunk = qint64(1) << 20;
constexpr int kRescueMaxNameBytes = 255;
// Room kept in a folder name for the " N" that makes it free.
constexpr int kRescueSuffixRoom = 8;

QByteArray rescueNative(const QString& path)
{
    QByteArray bytes = FileNameCodec::encode(path);
    while (bytes.size() > 1 && bytes.endsWith('/'))
        bytes.chop(1);
    return bytes;
}

QStringList rescueNfc(const QStringList& components)
{
    QStringList result;
    result.reserve(components.size());
    for (const QString& component : components)
        result.append(component.normalized(QString::NormalizationForm_C));
    return result;
}

std::optional<QByteArray> rescueSha256(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const UniqueFd owned(fd);
    Sha256 hash;
    QByteArray buffer(kRescueChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            return hash.finish();
        hash.append(QByteArrayView(buffer.constData(), n));
    }
}

struct RescueFolder {
    QByteArray path;
    int depth = 0;
};

struct RescueWalk {
    const QHash<QStringList, QList<FileOnDevice>>& index;
    PreservedUploadsRescuer::Counts counts;
    std::vector<RescueFolder> folders;

    bool matches(const QByteArray& path, const QStringList& relative, qint64 size) const
    {
        const auto found = index.constFind(rescueNfc(relative));
        if (found == index.cend())
            return false;
        std::optional<QByteArray> digest;
        for (const FileOnDevice& file : *found) {
            if (file.size != size || file.sha256.isEmpty())
                continue;
            if (!digest) {
                digest = rescueSha256(path);
                if (!digest)
                    return false;
            }
            if (*digest == file.sha256)
                return true;
        }
        return false;
    }

    // False when the folder could not be listed.
    bool visit(const QByteArray& folder, const QStringList& relative, int depth)
    {
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            return false;
        std::vector<std::pair<QByteArray, QStringList>> subfolders;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = folder + '/' + name;
            QStringList components = relative;
            components.append(FileNameCodec::decode(name));
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0) {
                ++counts.kept;
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                folders.push_back({path, depth + 1});
                subfolders.emplace_back(path, std::move(components));
                continue;
            }
            // Links and special files are nothing an upload made: they stay for the user.
            if (S_ISREG(st.st_mode) && matches(path, components, qint64(st.st_size)) && ::unlink(path.constData()) == 0)
                ++counts.removed;
            else
                ++counts.kept;
        }
        ::closedir(dir);
        for (const auto& [path, components] : subfolders)
            visit(path, components, depth + 1);
        return true;
    }
};

struct RescueFailure {
    QString domain;
    qint64 code = 0;
};

RescueFailure rescuePosix(int error)
{
    return {QString::fromLatin1(explorer::kPosixErrorDomain), error};
}

RescueFailure rescueChangeFailure(const explorer::ChangeFailure& failure)
{
    if (const auto* error = std::get_if<explorer::OperationError>(&failure))
        return {QString::fromLatin1(explorer::kOperationErrorDomain), qint64(*error)};
    return {QString::fromLatin1(explorer::kCancelledDomain), 0};
}

bool rescueMakePath(const QByteArray& path, int& error)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        error = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        return error == 0;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !rescueMakePath(path.left(slash), error))
        return false;
    if (::mkdir(path.constData(), 0777) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

bool rescueExists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

QString rescueFitBytes(const QString& text, int maxBytes)
{
    if (FileNameCodec::encode(text).size() <= maxBytes)
        return text;
    const CharacterBoundaries boundaries(text);
    qsizetype end = text.size();
    while (end > 0 && FileNameCodec::encode(QStringView(text).left(end)).size() > maxBytes)
        end = boundaries.preceding(end);
    return text.left(end);
}

}  // namespace

PreservedUploadsRescuer::PreservedUploadsRescuer(std::optional<QString> destination)
{
    if (destination) {
        m_destination = *destination;
        return;
    }
    m_destination = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (m_destination.isEmpty())
        m_destination = QDir::homePath() + QStringLiteral("/Downloads");
}

PreservedUploadsRescuer::Counts PreservedUploadsRescuer::discard(const QSet<FileOnDevice>& onDevice,
                                                                 const QString& location)
{
    const QByteArray root = rescueNative(location);
    struct stat st {};
    if (::lstat(root.constData(), &st) != 0)
        return {0, 0, true};
    if (!S_ISDIR(st.st_mode))
        return {1, 0, true};

    QHash<QStringList, QList<FileOnDevice>> index;
    for (const FileOnDevice& file : onDevice)
        index[rescueNfc(file.path)].append(file);
    RescueWalk walk{index, {}, {}};
    if (!walk.visit(root, {}, 0))
        return {0, 0, false};
    std::stable_sort(walk.folders.begin(), walk.folders.end(),
                     [](const RescueFolder& a, const RescueFolder& b) { return a.depth > b.depth; });
    // Only ever an empty folder: anything the walk did not see stays.
    for (const RescueFolder& folder : walk.folders)
        ::rmdir(folder.path.constData());
    return walk.counts;
}

QString PreservedUploadsRescuer::folderName(const QString& deviceName)
{
    QString cleaned = deviceName;
    for (QChar& ch : cleaned) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char(':') || ch.category() == QChar::Other_Control)
            ch = QLatin1Char('-');
    }
    const QString format = L::string(QStringLiteral("phones.preserved.folder"));
    return rescueFitBytes(format.arg(cleaned), kRescueMaxNameBytes - kRescueSuffixRoom);
}

std::optional<PreservedUploadsRescuer::Rescue> PreservedUploadsRescuer::rescue(const PreservedUploads& uploads,
                                                                               std::stop_token stop) const
{
    return run(uploads, stop).rescue;
}

PreservedUploadsRescuer::Outcome PreservedUploadsRescuer::run(const PreservedUploads& uploads,
                                                              std::stop_token stop) const
{
    Outcome outcome;
    const QByteArray location = rescueNative(uploads.location);
    struct stat st {};
    if (::lstat(location.constData(), &st) != 0)
        return outcome;

    if (!uploads.onDevice.isEmpty()) {
        const Counts counts = discard(uploads.onDevice, uploads.location);
        outcome.counts = counts;
        qCInfo(lcPhones, "envios preservados: %lld não confirmado(s), %lld já no aparelho", counts.kept,
               counts.removed);
        if (counts.examined && counts.kept < 1) {
            // Never recursive: a file the walk did not count (added since, or in a folder it could not read)
            // keeps the folder, which is then rescued with it.
            if (!S_ISDIR(st.st_mode) || ::rmdir(location.constData()) == 0 || errno == ENOENT)
                return outcome;
        }
        if (::lstat(location.constData(), &st) != 0)
            return outcome;
    }

    const bool isFolder = S_ISDIR(st.st_mode);
    if (isFolder) {
        // An unreadable folder is moved whole rather than left where the user will not look.
        if (DIR* dir = ::opendir(location.constData())) {
            bool empty = true;
            while (const dirent* entry = ::readdir(dir)) {
                if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0) {
                    empty = false;
                    break;
                }
            }
            ::closedir(dir);
            if (empty)
                return outcome;
        }
    }

    const auto failed = [&](const RescueFailure& failure) {
        qCCritical(lcPhones, "envios preservados não foram para Downloads: %s %lld", qUtf8Printable(failure.domain),
                   failure.code);
        outcome.rescue = Rescue{uploads.location, false};
        return outcome;
    };

    const QByteArray destination = rescueNative(m_destination);
    if (int error = 0; !rescueMakePath(destination, error))
        return failed(rescuePosix(error));

    const QString name = folderName(uploads.deviceName);
    const QString leaf = FileNameCodec::decode(location.mid(location.lastIndexOf('/') + 1));
    const explorer::DiskFileSystem disk;
    constexpr int kMaxCandidates = 1'000'000;
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const QString candidate = n == 1 ? name : name + QLatin1Char(' ') + QString::number(n);
        const QString target = FileNameCodec::decode(destination) + QLatin1Char('/') + candidate;
        const QByteArray targetBytes = FileNameCodec::encode(target);
        if (rescueExists(targetBytes))
            continue;
        QString moveTo = target;
        if (!isFolder) {
            if (::mkdir(targetBytes.constData(), 0777) != 0) {
                if (errno == EEXIST)
                    continue;
                return failed(rescuePosix(errno));
            }
            moveTo = target + QLatin1Char('/') + leaf;
        }
        auto moved = disk.moveItem(uploads.location, moveTo, stop);
        if (moved) {
            outcome.rescue = Rescue{target, true};
            return outcome;
        }
        // Taken between the look and the move: the gateway refused to replace it, so try the next name.
        if (isFolder && std::get_if<explorer::OperationError>(&moved.error())
            && std::get<explorer::OperationError>(moved.error()) == explorer::OperationError::destinationExists)
            continue;
        return failed(rescueChangeFailure(moved.error()));
    }
    return failed(rescuePosix(EEXIST));
}

}  // namespace qv::phones
