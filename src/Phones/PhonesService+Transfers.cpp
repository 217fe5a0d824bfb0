#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QUuid>

#include "Phones/PhonesService.h"
#include "Platform/FileNameCodec.h"
#include "Platform/PrivateFolder.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/Sha256.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::phones {

using phonescore::PhoneError;

namespace {

const char* problemText(platform::PrivateFolder::Problem::Kind kind)
{
    using Kind = platform::PrivateFolder::Problem::Kind;
    switch (kind) {
    case Kind::unreadable:
        return "não pôde ser criada nem lida";
    case Kind::notAFolder:
        return "não é uma pasta (um link?)";
    case Kind::otherOwner:
        return "pertence a outro usuário";
    case Kind::openToOthers:
        return "está aberta a outros usuários";
    }
    return "-";
}

// Every byte, at the descriptor's position; a descriptor that does not block waits for room, a chunk at a time.
bool writeAll(int fd, const char* data, qint64 size, const std::stop_token& stop)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                if (stop.stop_requested())
                    return false;
                pollfd wait{fd, POLLOUT, 0};
                ::poll(&wait, 1, 100);
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Some bytes from the descriptor's position; 0 at its end, below 0 on failure.
qint64 readSome(int fd, char* data, qint64 size, const std::stop_token& stop)
{
    for (;;) {
        const ssize_t n = ::read(fd, data, size_t(size));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            if (stop.stop_requested())
                return -1;
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 100);
            continue;
        }
        return -1;
    }
}

}  // namespace

QString PhonesService::defaultTransferDirectory()
{
    return SatelliteLocations::cacheHome() + QStringLiteral("/quorvelle/phones/transfer");
}

Expected<PhonesService::TransferFile, PhoneError> PhonesService::makeTransferFile(const QString& directory)
{
    const QByteArray folder = FileNameCodec::encode(directory);
    if (const auto problem = platform::PrivateFolder::ensureWithParents(folder)) {
        qCCritical(lcPhones, "pasta de transferência recusada: %s (%s)", problemText(problem->kind),
                   problem->error != 0 ? std::strerror(problem->error) : "-");
        return Unexpected(PhoneError::unknown);
    }
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = directory + QLatin1Char('/') + name;
    const int fd =
        ::open(FileNameCodec::encode(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Unexpected(PhoneError::unknown);
    return TransferFile{path, std::make_shared<UniqueFd>(fd)};
}

Expected<void, PhoneError> PhonesService::copyToHandle(const QString& file, int handle, std::stop_token stop)
{
    const int fd = ::open(FileNameCodec::encode(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Unexpected(PhoneError::unknown);
    const UniqueFd owned(fd);
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    for (;;) {
        if (stop.stop_requested())
            return Unexpected(PhoneError::unknown);
        const qint64 n = readSome(fd, chunk.data(), chunk.size(), stop);
        if (n < 0)
            return Unexpected(PhoneError::unknown);
        if (n == 0)
            return {};
        if (!writeAll(handle, chunk.constData(), n, stop))
            return Unexpected(PhoneError::unknown);
    }
}

Expected<PhonesService::Copied, PhoneError> PhonesService::copyFromHandle(int handle, int file, std::stop_token stop)
{
    Sha256 hash;
    Copied copied;
    QByteArray chunk(kChunkSize, Qt::Uninitialized);
    for (;;) {
        if (stop.stop_requested())
            return Unexpected(PhoneError::unknown);
        const qint64 n = readSome(handle, chunk.data(), chunk.size(), stop);
        if (n < 0)
            return Unexpected(PhoneError::unknown);
        if (n == 0)
            break;
        if (!writeAll(file, chunk.constData(), n, stop))
            return Unexpected(PhoneError::unknown);
        hash.append(QByteArrayView(chunk.constData(), n));
        copied.bytes += n;
    }
    copied.sha256 = hash.finish();
    return copied;
}

}  // namespace qv::phones
