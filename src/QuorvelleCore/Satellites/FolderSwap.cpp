#include "QuorvelleCore/Satellites/FolderSwap.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"

namespace qv {

namespace {

QByteArray native(const QString& path)
{
    return qv::FileNameCodec::encode(path);
}

Expected<void, int> moveAside(const QString& staging, const QString& target)
{
    const QString aside = FolderSwap::hiddenSibling(target, QStringLiteral("old"));
    if (::rename(native(target).constData(), native(aside).constData()) != 0)
        return Unexpected(errno);
    if (::rename(native(staging).constData(), native(target).constData()) != 0) {
        const int error = errno;
        // Put the old folder back so the target never stays empty.
        ::rename(native(aside).constData(), native(target).constData());
        return Unexpected(error);
    }
    FolderSwap::removeAll(aside);
    return {};
}

}  // namespace

QString FolderSwap::hiddenSibling(const QString& target, const QString& suffix)
{
    const QFileInfo info(target);
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + u'.'
           + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.' + suffix;
}

bool FolderSwap::removeAll(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(native(path).toStdString()), ec);
    return !ec && !posix::pathExists(path);
}

Expected<void, int> FolderSwap::replace(const QString& staging, const QString& target, Mode mode)
{
    if (!posix::pathExists(target)) {
        if (::renameat2(AT_FDCWD, native(staging).constData(), AT_FDCWD, native(target).constData(), RENAME_NOREPLACE)
            == 0)
            return {};
        if (errno != EINVAL && errno != ENOSYS)
            return Unexpected(errno);
        if (::rename(native(staging).constData(), native(target).constData()) != 0)
            return Unexpected(errno);
        return {};
    }
    if (mode == Mode::exchange) {
        if (::renameat2(AT_FDCWD, native(staging).constData(), AT_FDCWD, native(target).constData(), RENAME_EXCHANGE)
            == 0) {
            // The old content now sits at the staging path.
            removeAll(staging);
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS)
            return Unexpected(errno);
    }
    return moveAside(staging, target);
}

}  // namespace qv
