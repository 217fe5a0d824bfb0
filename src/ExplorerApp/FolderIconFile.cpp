#include "ExplorerApp/FolderIconFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "ExplorerCore/NativePath.h"
#include "ImageIO/PaintFile.h"
#include "ImageIO/StoredImageIO.h"
#include "Platform/FileNameCodec.h"
#include "Platform/KeyFileEdit.h"
#include "Platform/UniqueFd.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::explorerapp {

namespace {

QString folderIconDirectoryFile(const QString& folder)
{
    return folder + QLatin1String("/.directory");
}

// The folder's `.directory` as it stands: empty when there is none. A link or anything but a regular file is
// refused, since the rewrite would land on whatever it points to.
Expected<QByteArray, FolderIconFile::Failure> folderIconReadDirectoryFile(const QString& folder)
{
    const QByteArray path = explorer::native(folderIconDirectoryFile(folder));
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT ? Expected<QByteArray, FolderIconFile::Failure>(QByteArray())
                               : Unexpected(FolderIconFile::Failure::writeFailed);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > FolderIconFile::directoryFileLimit)
        return Unexpected(FolderIconFile::Failure::writeFailed);
    QByteArray bytes(qsizetype(FolderIconFile::directoryFileLimit) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Unexpected(FolderIconFile::Failure::writeFailed);
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > FolderIconFile::directoryFileLimit)
        return Unexpected(FolderIconFile::Failure::writeFailed);
    bytes.truncate(filled);
    return bytes;
}

Expected<void, FolderIconFile::Failure> folderIconWriteDirectoryFile(const QString& folder,
                                                                     const std::optional<QString>& icon)
{
    auto current = folderIconReadDirectoryFile(folder);
    if (!current)
        return Unexpected(current.error());
    const QByteArray changed = FolderIconFile::withIcon(*current, icon);
    const QString path = folderIconDirectoryFile(folder);
    if (!icon && platform::KeyFileEdit::isEmpty(changed)) {
        if (current->isEmpty() && !QFileInfo::exists(path))
            return {};
        if (::unlink(explorer::native(path).constData()) != 0 && errno != ENOENT)
            return Unexpected(FolderIconFile::Failure::writeFailed);
        return {};
    }
    if (changed == *current)
        return {};
    if (!DocumentFileWriter::write(changed, path))
        return Unexpected(FolderIconFile::Failure::writeFailed);
    return {};
}

Expected<void, FolderIconFile::Failure> folderIconKeep(const QString& folder, const QByteArray& png,
                                                       const QString& iconFolder)
{
    if (!QDir().mkpath(iconFolder))
        return Unexpected(FolderIconFile::Failure::writeFailed);
    const QString icon = FolderIconFile::iconPath(folder, iconFolder);
    if (!DocumentFileWriter::write(png, icon))
        return Unexpected(FolderIconFile::Failure::writeFailed);
    return folderIconWriteDirectoryFile(folder, icon);
}

}  // namespace

QString FolderIconFile::standardIconFolder()
{
    return SatelliteLocations::dataHome() + QLatin1String("/quorvelle/folder-icons");
}

QString FolderIconFile::iconPath(const QString& folder, const QString& iconFolder)
{
    const QByteArray digest = QCryptographicHash::hash(FileNameCodec::encode(folder), QCryptographicHash::Sha256);
    return iconFolder + u'/' + QString::fromLatin1(digest.toHex().left(32)) + QLatin1String(".png");
}

Expected<void, FolderIconFile::Failure> FolderIconFile::setImageFile(const QString& folder, const QString& imageFile,
                                                                     const QString& iconFolder)
{
    auto pixels = image::PaintFile::readImage(imageFile);
    if (!pixels)
        return Unexpected(Failure::invalidImage);
    auto png = image::PaintImageIO::encode(std::move(*pixels), paint::ImageFormat::png, 1.0, std::nullopt);
    if (!png)
        return Unexpected(Failure::invalidImage);
    return folderIconKeep(folder, *png, iconFolder);
}

Expected<void, FolderIconFile::Failure> FolderIconFile::setImage(const QString& folder, const QImage& image,
                                                                 const QString& iconFolder)
{
    auto png = image::StoredImageIO::encode(image, paint::ImageFormat::png, nullptr);
    if (!png)
        return Unexpected(Failure::writeFailed);
    return folderIconKeep(folder, *png, iconFolder);
}

Expected<void, FolderIconFile::Failure> FolderIconFile::restore(const QString& folder, const QString& iconFolder)
{
    if (auto written = folderIconWriteDirectoryFile(folder, std::nullopt); !written)
        return written;
    // The suite's own copy is no longer named by anything.
    const QByteArray kept = explorer::native(iconPath(folder, iconFolder));
    ::unlink(kept.constData());
    return {};
}

QByteArray FolderIconFile::withIcon(const QByteArray& directoryFile, const std::optional<QString>& iconPath)
{
    return platform::KeyFileEdit::setValue(directoryFile, u"Desktop Entry"_qs, u"Icon"_qs,
                                           iconPath ? std::optional(platform::KeyFileEdit::escape(*iconPath))
                                                    : std::nullopt);
}

}  // namespace qv::explorerapp
