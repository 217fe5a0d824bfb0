#include "QuorvelleCore/Bus/SessionKeychain.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "Platform/PrivateFolder.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv {
namespace {

QString status(int code, const QString& text)
{
    return QStringLiteral("%1: %2").arg(code).arg(text.isEmpty() ? QStringLiteral("?") : text);
}

QString errnoStatus(int code)
{
    return status(code, QString::fromLocal8Bit(std::strerror(code)));
}

QString noRuntimeDirStatus()
{
    return status(EINVAL, QStringLiteral("XDG_RUNTIME_DIR ausente ou relativo"));
}

void logRefusedCreate(const QString& why)
{
    qCCritical(lcSecurity).noquote()
        << QStringLiteral("token de sessão: o Keychain recusou criar o item (%1); os canais ficam mudos").arg(why);
}

void logRefusedUpdate(const QString& why)
{
    qCCritical(lcSecurity).noquote()
        << QStringLiteral("token de sessão: o Keychain recusou atualizar o item (%1); os canais ficam mudos").arg(why);
}

/// Owner and mode checks shared by the folder and the file: ours alone, nobody else's (the suite's one rule).
std::optional<QString> privacyProblem(const struct stat& st)
{
    const auto problem = platform::PrivateFolder::ownershipProblem(st);
    if (!problem)
        return std::nullopt;
    if (problem->kind == platform::PrivateFolder::Problem::Kind::otherOwner)
        return status(EACCES, QStringLiteral("de outro dono (uid %1)").arg(problem->owner));
    return status(EACCES, QStringLiteral("permissões %1 abertas demais").arg(problem->mode, 4, 8, QLatin1Char('0')));
}

}  // namespace

std::optional<QString> SessionKeychain::keyFilePath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return std::nullopt;
    return QDir::cleanPath(runtime) + QStringLiteral("/quorvelle/session.key");
}

std::optional<SessionKeychain::Stamp> SessionKeychain::stamp()
{
    const auto path = keyFilePath();
    struct stat st {};
    if (!path || ::lstat(qv::FileNameCodec::encode(*path).constData(), &st) != 0)
        return std::nullopt;
    auto ns = [](const struct timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return Stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

std::optional<SessionToken> SessionKeychain::rotate()
{
    const auto path = keyFilePath();
    if (!path) {
        logRefusedCreate(noRuntimeDirStatus());
        return std::nullopt;
    }
    const QByteArray file = qv::FileNameCodec::encode(*path);
    const QByteArray folder = file.left(file.lastIndexOf('/'));

    struct stat st {};
    const bool existed = ::lstat(file.constData(), &st) == 0;
    auto refuse = [existed](const QString& why) -> std::optional<SessionToken> {
        existed ? logRefusedUpdate(why) : logRefusedCreate(why);
        return std::nullopt;
    };

    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(errnoStatus(errno));
    if (::lstat(folder.constData(), &st) != 0)
        return refuse(errnoStatus(errno));
    if (!S_ISDIR(st.st_mode))
        return refuse(errnoStatus(ENOTDIR));
    if (auto problem = privacyProblem(st))
        return refuse(*problem);

    auto token = SessionToken::random();
    if (!token)
        return refuse(status(EIO, QStringLiteral("fonte aleatória indisponível")));

    // mkostemp creates the file 0600; the rename replaces the old key (or a link in its place) at once.
    QByteArray temporary = folder + "/.session.key.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return refuse(errnoStatus(errno));
    const bool written = posix::writeAll(fd, token->bytes()) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.constData());
        return refuse(errnoStatus(writeError));
    }
    if (::rename(temporary.constData(), file.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        return refuse(errnoStatus(renameError));
    }
    return token;
}

SessionKeychain::Reading SessionKeychain::read()
{
    auto refused = [](const QString& why) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("token de sessão: o Keychain não entregou o item (%1); os canais ficam mudos").arg(why);
        return Reading::refused();
    };
    const auto path = keyFilePath();
    if (!path)
        return refused(noRuntimeDirStatus());

    auto missing = [] {
        qCInfo(lcSecurity).noquote() << QStringLiteral(
            "token de sessão: sem item no Keychain (o agente ainda não subiu?); os canais ficam mudos");
        return Reading::missing();
    };
    // The file is opened through the folder checked here, so neither can be swapped in between.
    const QByteArray encoded = qv::FileNameCodec::encode(*path);
    const qsizetype slash = encoded.lastIndexOf('/');
    const UniqueFd folder(
        ::open(encoded.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (folder.get() < 0) {
        if (errno == ENOENT)
            return missing();
        return refused(errnoStatus(errno));
    }
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0)
        return refused(errnoStatus(errno));
    if (auto problem = privacyProblem(st))
        return refused(*problem);

    const UniqueFd file(
        ::openat(folder.get(), encoded.mid(slash + 1).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    const int fd = file.get();
    if (fd < 0) {
        if (errno == ENOENT)
            return missing();
        return refused(errnoStatus(errno));
    }
    if (::fstat(fd, &st) != 0)
        return refused(errnoStatus(errno));
    if (!S_ISREG(st.st_mode))
        return refused(status(EINVAL, QStringLiteral("não é um arquivo comum")));
    if (auto problem = privacyProblem(st))
        return refused(*problem);

    // One byte more than a key, to tell an exact key from a longer file.
    QByteArray bytes(SessionToken::byteCount + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refused(errnoStatus(errno));
        }
        if (n == 0)
            break;
        total += n;
    }
    bytes.truncate(total);
    auto token = SessionToken::fromBytes(bytes);
    if (!token) {
        qCCritical(lcSecurity).noquote()
            << QStringLiteral("token de sessão: o item do Keychain não tem %1 bytes; os canais ficam mudos")
                   .arg(SessionToken::byteCount);
        return Reading::refused();
    }
    return Reading::withToken(std::move(*token));
}

}  // namespace qv
