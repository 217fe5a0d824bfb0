#include "QuorvelleCore/System/DefaultApplicationWriter.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Platform/ApplicationLibrary.h"
#include "Platform/XdgDirs.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"

namespace qv {

namespace {

SuiteError defaultApplicationListError(int code, const QString& path, const char* what)
{
    return SuiteError{QStringLiteral("documents"), code,
                      QStringLiteral("mimeapps.list %1: %2").arg(path, QString::fromLatin1(what))};
}

}  // namespace

QString DefaultApplicationWriter::userList()
{
    return platform::XdgDirs::configHome() + QLatin1String("/mimeapps.list");
}

Expected<void, SuiteError> DefaultApplicationWriter::setDefault(const QString& mimeType, const QString& desktopId,
                                                                const QString& list)
{
    QByteArray bytes;
    const QFileInfo info(DocumentFileWriter::target(list));
    if (info.exists()) {
        if (!info.isFile())
            return Unexpected(defaultApplicationListError(EISDIR, list, "not a regular file"));
        if (info.size() > maximumListSize)
            return Unexpected(defaultApplicationListError(EFBIG, list, "too big for an association list"));
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return Unexpected(defaultApplicationListError(file.error() == QFile::PermissionsError ? EACCES : EIO, list,
                                                          "unreadable"));
        bytes = file.read(maximumListSize + 1);
        if (bytes.size() > maximumListSize)
            return Unexpected(defaultApplicationListError(EFBIG, list, "too big for an association list"));
    } else if (!QDir().mkpath(QFileInfo(list).absolutePath())) {
        return Unexpected(defaultApplicationListError(EACCES, list, "its folder cannot be made"));
    }
    const auto changed = platform::ApplicationLibrary::withDefaultApplication(bytes, mimeType, desktopId);
    if (!changed)
        return Unexpected(defaultApplicationListError(EINVAL, list, "no such type or application can be written"));
    return DocumentFileWriter::write(*changed, list);
}

}  // namespace qv
