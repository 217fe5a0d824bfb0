#include "Phones/PhonesFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/ErrnoText.h"
#include "Platform/PrivateFolder.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::phones {

std::optional<QByteArray> PhonesFiles::read(const QString& path)
{
    const QByteArray native = FileNameCodec::encode(path);
    if (native.isEmpty() || native.contains('\0'))
        return std::nullopt;
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // A file that grows while read is still bounded.
        if (qint64(bytes.size()) + got > kMaxFileSize)
            return std::nullopt;
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

QString PhonesFiles::privateFolderProblem(const platform::PrivateFolder::Problem& problem)
{
    using Kind = platform::PrivateFolder::Problem::Kind;
    switch (problem.kind) {
    case Kind::unreadable:
        return platform::errnoText(problem.error);
    case Kind::notAFolder:
        return QStringLiteral("não é uma pasta");
    case Kind::otherOwner:
        return QStringLiteral("de outro dono (uid %1)").arg(problem.owner);
    case Kind::openToOthers:
        return QStringLiteral("permissões %1 abertas demais").arg(problem.mode, 4, 8, QLatin1Char('0'));
    }
    return QString();
}

Expected<void, QString> PhonesFiles::writeAtomically(const QString& folder, const QString& path,
                                                     const QByteArray& bytes)
{
    const QByteArray nativeFolder = FileNameCodec::encode(folder);
    const QByteArray target = FileNameCodec::encode(path);
    if (target.contains('\0') || !target.startsWith(QByteArray(nativeFolder + '/')))
        return Unexpected(QStringLiteral("caminho inválido"));
    if (const auto problem = platform::PrivateFolder::ensureWithParents(nativeFolder))
        return Unexpected(privateFolderProblem(*problem));
    // mkostemp makes the file 0600 under a name nobody can guess, beside the target so that rename is atomic.
    QByteArray temporary = nativeFolder + "/.phones-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Unexpected(platform::errnoText(errno));
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return Unexpected(platform::errnoText(error));
    };
    if (!posix::writeAll(fd, bytes))
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return Unexpected(platform::errnoText(error));
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return Unexpected(platform::errnoText(error));
    }
    return {};
}

}  // namespace qv::phones
