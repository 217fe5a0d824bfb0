// The image-capture backend's uploads: whole or in pieces through the edit-object extension, the size check, and
// what happens to an object a failed transfer left on the phone.
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "Phones/ImageCaptureBackend.h"
#include "Phones/StagingFiles.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

using phonescore::UploadPlan;


// Only an absolute path without NUL names the file meant; a pipe must not hold the upload, hence O_NONBLOCK until
// the file is known to be regular.
// The caller owns the descriptor; -1 when the source cannot be read.
int uploadSource(const QString& source)
{
    const QByteArray native = FileNameCodec::encode(source);
    if (!native.startsWith('/') || native.contains('\0'))
        return -1;
    UniqueFd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 || !StagingFiles::sizeOf(fd.get()))
        return -1;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return -1;
    return ::dup(fd.get());
}

QString uploadErrorText(phonescore::PhoneError error)
{
    return rawString(error);
}

}  // namespace

Expected<phonescore::PhoneObject, phonescore::PhoneError>
ImageCaptureBackend::upload(const QString& source, const PhonePath& folder, const QString& name, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    if (!capabilities().contains(PhoneCapabilities::upload))
        return Unexpected(PhoneError::unsupported);
    if (!isStorableName(name))
        return Unexpected(PhoneError::invalidName);
    const UniqueFd fd(uploadSource(source));
    if (fd.get() < 0)
        return Unexpected(PhoneError::unknown);
    const qint64 size = StagingFiles::sizeOf(fd.get()).value_or(0);
    const auto supported = [this](quint16 op) { return supports(op); };
    const UploadPlan plan = UploadPlan::make(size, m_uploadLimits, supported);
    if (std::holds_alternative<UploadPlan::Refused>(plan.value()))
        return Unexpected(PhoneError::fileTooLarge);
    const auto storage = m_catalog.storage(folder);
    if (folder.isRoot() || !storage)
        return Unexpected(PhoneError::notFound);
    const auto parentHandle = resolveHandle(folder, stop);
    if (!parentHandle)
        return Unexpected(parentHandle.error());
    const Destination to{storage->id, *parentHandle, folder};
    const auto* pieces = std::get_if<UploadPlan::InPieces>(&plan.value());

    // A whole file is mapped, not read; the agent's transfer file is its own, so nothing truncates it meanwhile.
    QFile mapped;
    QByteArray contents;
    if (!pieces && size > 0) {
        if (!mapped.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return Unexpected(PhoneError::unknown);
        uchar* data = mapped.map(0, size);
        if (!data)
            return Unexpected(PhoneError::unknown);
        contents = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    }

    if (pieces && m_spaceReadable) {
        if (const auto info = m_transport.storageInfo(storage->id, stop)) {
            if (info->maxCapacity != 0 && info->freeSpace != ~quint64(0) && size > 0
                && info->freeSpace < quint64(size))
                return Unexpected(PhoneError::noSpace);
        }
    }
    markMTP(folder, stop);

    const auto handle =
        m_transport.sendObjectInfo(Codec::ObjectInfo::file(name, pieces ? qint64(pieces->first) : size, storage->id,
                                                           *parentHandle),
                                   storage->id, *parentHandle, stop);
    if (!handle)
        return checkInterruption(handle.error(), std::nullopt, to, name, fd.get(), size, stop);
    Expected<void, PhoneError> sent;
    if (!pieces) {
        sent = m_transport.sendObject(contents, stop);
    } else {
        sent = sendInPieces(fd.get(), *handle, pieces->first, pieces->rest, stop);
        if (sent)
            sent = confirmSize(*handle, size, stop);
    }
    if (!sent)
        return checkInterruption(sent.error(), *handle, to, name, fd.get(), size, stop);
    const QString stored = actualName(*handle, stop).value_or(name);
    return finishUpload(*handle, folder.appending(stored), size, storage->id, stop);
}

phonescore::PhoneObject ImageCaptureBackend::finishUpload(quint32 handle, const PhonePath& path, qint64 size,
                                                          quint32 storage, std::stop_token stop)
{
    const PhoneObject object{path, false, size, WallClock::now(), std::nullopt};
    m_catalog.remember(handle, path);
    m_catalog.record(object);
    rereadSpace(storage, stop);
    return object;
}

Expected<void, phonescore::PhoneError> ImageCaptureBackend::sendInPieces(int fd, quint32 handle, quint32 first,
                                                                         const QList<phonescore::UploadPiece>& rest,
                                                                         std::stop_token stop)
{
    {
        const auto head = read(fd, first);
        if (!head)
            return Unexpected(head.error());
        if (auto sent = m_transport.sendObject(*head, stop); !sent)
            return sent;
    }
    const auto edited = [&]() -> Expected<void, PhoneError> {
        if (auto begun = m_transport.beginEdit(handle, stop); !begun)
            return begun;
        for (const phonescore::UploadPiece& piece : rest) {
            const auto bytes = read(fd, piece.length);  // one piece held at a time
            if (!bytes)
                return Unexpected(bytes.error());
            auto sent = m_transport.sendPartial(handle, piece.offset, *bytes, stop);
            if (!sent && sent.error() == PhoneError::unknown) {
                qCCritical(lcPhones).noquote()
                    << QStringLiteral("parte em %1 sem resposta; repetindo").arg(piece.offset);
                sent = m_transport.sendPartial(handle, piece.offset, *bytes, stop);
            }
            if (!sent)
                return sent;
        }
        return m_transport.endEdit(handle, stop);
    }();
    if (edited)
        return {};
    (void)m_transport.endEdit(handle, stop);  // the edit must not stay open on the phone, whatever else failed
    return Unexpected(edited.error() == PhoneError::unsupported ? PhoneError::fileTooLarge : edited.error());
}

Expected<void, phonescore::PhoneError> ImageCaptureBackend::confirmSize(quint32 handle, qint64 expected,
                                                                        std::stop_token stop)
{
    const auto info = m_transport.objectInfo(handle, stop);
    if (!info || info->format == Codec::Format::association)
        return {};
    if (info->compressedSize != sizeNotGiven) {
        if (qint64(info->compressedSize) != expected)
            return Unexpected(PhoneError::unknown);
        return {};
    }
    if (!supports(Ops::getObjectPropValue))
        return {};
    const auto size = m_transport.objectSize(handle, stop);
    if (size && *size != expected)
        return Unexpected(PhoneError::unknown);
    return {};
}

void ImageCaptureBackend::discardPartial(quint32 handle, std::stop_token stop)
{
    if (const auto deleted = m_transport.deleteObject(handle, stop); !deleted)
        qCCritical(lcPhones).noquote()
            << QStringLiteral("parcial do envio não pôde ser apagado: %1").arg(uploadErrorText(deleted.error()));
}

std::optional<QString> ImageCaptureBackend::actualName(quint32 handle, std::stop_token stop)
{
    const auto info = m_transport.objectInfo(handle, stop);
    if (!info || info->filename.isEmpty())
        return std::nullopt;
    return info->filename;
}

bool ImageCaptureBackend::tailMatches(quint32 handle, int fd, qint64 size, std::stop_token stop)
{
    if (size <= 0)
        return true;
    const quint64 length = std::min<quint64>(quint64(size), adoptionCheckLength);
    const quint64 start = quint64(size) - length;
    QByteArray local(qsizetype(length), Qt::Uninitialized);
    qsizetype have = 0;
    while (have < local.size()) {
        const ssize_t got = ::pread(fd, local.data() + have, size_t(local.size() - have), off_t(start + quint64(have)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        have += got;
    }
    QByteArray remote;
    while (quint64(remote.size()) < length) {
        const quint32 want = quint32(length - quint64(remote.size()));
        const auto chunk = readPartial(handle, start + quint64(remote.size()), want, stop);
        if (!chunk || chunk->isEmpty() || quint64(chunk->size()) > want)
            return false;
        remote += *chunk;
    }
    return remote == local;
}

Expected<phonescore::PhoneObject, phonescore::PhoneError>
ImageCaptureBackend::checkInterruption(PhoneError failure, std::optional<quint32> handle, const Destination& to,
                                       const QString& name, int fd, qint64 size, std::stop_token stop)
{
    qCCritical(lcPhones).noquote()
        << QStringLiteral("envio interrompido: %1; conferindo o aparelho").arg(uploadErrorText(failure));
    const auto children = m_transport.children(to.storage, to.parentHandle, stop);
    if (!children) {
        if (handle)
            discardPartial(*handle, stop);
        return Unexpected(failure);
    }
    const PTPTransport::Child* match = nullptr;
    for (const PTPTransport::Child& child : *children) {
        const bool matches = handle ? child.handle == *handle
                                    : child.info.filename == name
                                          && child.info.format != Codec::Format::association
                                          && child.info.compressedSize != sizeNotGiven
                                          && qint64(child.info.compressedSize) == size;
        if (matches) {
            match = &child;
            break;
        }
    }
    if (!match)
        return Unexpected(failure);
    bool whole = false;
    if (match->info.format != Codec::Format::association) {
        if (match->info.compressedSize == sizeNotGiven) {
            if (supports(Ops::getObjectPropValue)) {
                const auto stored = m_transport.objectSize(match->handle, stop);
                whole = stored && *stored == size;
            }
        } else {
            whole = qint64(match->info.compressedSize) == size;
        }
    }
    // A size that matches is not enough: a phone may keep a cut object under the announced size.
    if (whole)
        whole = tailMatches(match->handle, fd, size, stop);
    if (!whole) {
        if (handle)
            discardPartial(match->handle, stop);
        return Unexpected(failure);
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("envio adotado: o aparelho tem o objeto inteiro");
    return finishUpload(match->handle, to.folder.appending(match->info.filename), size, to.storage, stop);
}

}  // namespace qv::phones
