#include "QuorvelleCore/Documents/DocumentFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"

namespace qv {

namespace {

SuiteError failure(int code, const QString& what, const QString& path)
{
    return SuiteError{QStringLiteral("documents"), code,
                      QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code)))};
}

// The mode a new file gets from the process: 0666 less the umask, read without changing it.
mode_t defaultFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
        }
    }
    return 0644;
}

}  // namespace

QString DocumentFileWriter::target(const QString& path)
{
    QString current = path;
    for (int i = 0; i < maximumLinkDepth; ++i) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(FileNameCodec::encode(current).constData(), buffer, sizeof buffer);
        if (n < 0 || n == ssize_t(sizeof buffer))
            return current;
        const QString destination = FileNameCodec::decode(QByteArray(buffer, n));
        const QString base =
            QDir::isAbsolutePath(destination) ? destination : QFileInfo(current).absolutePath() + u'/' + destination;
        current = QDir::cleanPath(base);
    }
    return current;
}

Expected<void, SuiteError> DocumentFileWriter::write(const QByteArray& bytes, const QString& path,
                                                     const StageObserver& observer)
{
    const QString finalPath = target(path);
    const QByteArray nativeTarget = FileNameCodec::encode(finalPath);
    struct stat old {};
    const bool hadFile = ::stat(nativeTarget.constData(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = hadFile ? mode_t(old.st_mode & 07777) : defaultFileMode();

    const QFileInfo info(finalPath);
    const QByteArray folder = FileNameCodec::encode(info.absolutePath());
    QByteArray pattern = folder + "/." + FileNameCodec::encode(info.fileName()) + ".XXXXXX";
    // mkostemp: a random name, O_CREAT | O_EXCL, mode 0600.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return Unexpected(
            failure(errno, QStringLiteral("não foi possível criar o arquivo temporário para"), finalPath));
    const QString temporary = FileNameCodec::decode(pattern);
    const auto abandon = [&](int code, const QString& what) {
        ::close(fd);
        ::unlink(pattern.constData());
        return Unexpected(failure(code, what, finalPath));
    };
    if (observer)
        observer(Stage::created, temporary);
    if (::fchmod(fd, mode) != 0)
        return abandon(errno, QStringLiteral("não foi possível ajustar as permissões de"));
    if (!posix::writeAll(fd, bytes))
        return abandon(errno, QStringLiteral("não foi possível escrever"));
    if (::fsync(fd) != 0)
        return abandon(errno, QStringLiteral("não foi possível gravar em disco"));
    if (observer)
        observer(Stage::written, temporary);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(pattern.constData());
        return Unexpected(failure(code, QStringLiteral("não foi possível fechar"), finalPath));
    }
    if (::rename(pattern.constData(), nativeTarget.constData()) != 0) {
        const int code = errno;
        ::unlink(pattern.constData());
        return Unexpected(failure(code, QStringLiteral("não foi possível substituir"), finalPath));
    }
    // The rename itself must survive a crash too.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace qv
