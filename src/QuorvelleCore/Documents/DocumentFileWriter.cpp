#include "QuorvelleCore/Documents/DocumentFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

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

// A folder entry holds at most this many bytes of name.
constexpr qsizetype kNameMax = 255;
// What mkostemp puts after the name part: ".XXXXXX".
constexpr qsizetype kSuffixLength = 7;

// The temporary file's name part: the file's own name, cut to whole UTF-8 characters where the dot before it and
// the suffix after it would take the whole name past the limit (which would make every save of it fail).
QByteArray temporaryStem(const QByteArray& name)
{
    const qsizetype room = kNameMax - 1 - kSuffixLength;
    if (name.size() <= room)
        return name;
    qsizetype cut = room;
    while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.left(cut);
}

// The tags and other user attributes of the old file go onto the new one: a save must not drop them. A file
// system without them has none to lose, and a file the writer may not read them from (write-only) keeps its old
// refusal; anything else that goes wrong is the write's own failure.
bool unreadable(int code)
{
    return code == ENOTSUP || code == ENOENT || code == EACCES || code == EPERM;
}

bool copyUserAttributes(const QByteArray& from, int to)
{
    const ssize_t listSize = ::llistxattr(from.constData(), nullptr, 0);
    if (listSize < 0)
        return unreadable(errno);
    std::vector<char> names(size_t(listSize) + 1, '\0');
    const ssize_t got = ::llistxattr(from.constData(), names.data(), names.size() - 1);
    if (got < 0)
        return false;
    for (size_t at = 0; at < size_t(got);) {
        const char* name = names.data() + at;
        const size_t length = std::strlen(name);
        at += length + 1;
        if (std::strncmp(name, "user.", 5) != 0)
            continue;
        const ssize_t valueSize = ::lgetxattr(from.constData(), name, nullptr, 0);
        if (valueSize < 0) {
            if (errno == ENODATA || unreadable(errno))
                continue;  // removed meanwhile, or not ours to read
            return false;
        }
        std::vector<char> value(size_t(valueSize) + 1);
        const ssize_t read = ::lgetxattr(from.constData(), name, value.data(), value.size() - 1);
        if (read < 0 || ::fsetxattr(to, name, value.data(), size_t(read), 0) != 0)
            return false;
    }
    return true;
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
    QByteArray pattern = folder + "/." + temporaryStem(FileNameCodec::encode(info.fileName())) + ".XXXXXX";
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
    // The old owner first (a change of owner clears the set-id bits that the mode then restores). Only a
    // privileged process may give a file away, and only to a group of its own otherwise: what it may not do
    // leaves the writer's own.
    if (hadFile && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM)
            return abandon(errno, QStringLiteral("não foi possível ajustar o dono de"));
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM)
            return abandon(errno, QStringLiteral("não foi possível ajustar o dono de"));
    }
    if (::fchmod(fd, mode) != 0)
        return abandon(errno, QStringLiteral("não foi possível ajustar as permissões de"));
    if (hadFile && !copyUserAttributes(nativeTarget, fd))
        return abandon(errno, QStringLiteral("não foi possível copiar os atributos de"));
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
