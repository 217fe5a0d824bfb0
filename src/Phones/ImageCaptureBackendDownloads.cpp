// The image-capture backend's reads: downloads through the catalogue or by MTP reads, thumbnails from the
// catalogue, and the exact local reads of uploads.
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "Phones/ImageCaptureBackend.h"
#include "Phones/StagingFiles.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"

namespace qv::phones {

namespace {

// The name the driver writes a catalogue download under: the phone's name for the file never reaches the disk.
const QString kStagedName = QStringLiteral("item");

}  // namespace

Expected<void, phonescore::PhoneError> ImageCaptureBackend::download(const PhonePath& item,
                                                                     const QString& destination, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    const auto parent = item.parent();
    if (!parent || parent->isRoot() || !item.name())
        return Unexpected(PhoneError::notFound);
    if (!m_catalog.isListedByMTP(*parent)) {
        if (const auto entry = m_catalog.entry(item); entry && !entry->isFolder && entry->id >= 0)
            return downloadFromCatalog(*entry, destination, stop);
    }
    if (!canListByMTP())
        return Unexpected(PhoneError::notFound);
    const auto handle = resolveHandle(item, stop);
    if (!handle)
        return Unexpected(handle.error());
    if (const auto twin = m_catalog.entry(*handle); twin && !twin->isFolder && twin->id >= 0)
        return downloadFromCatalog(*twin, destination, stop);
    return downloadByMTP(*handle, destination, stop);
}

Expected<void, phonescore::PhoneError> ImageCaptureBackend::downloadFromCatalog(const DeviceCatalog::Entry& entry,
                                                                                const QString& destination,
                                                                                std::stop_token stop)
{
    const auto staging = StagingFiles::makeFolder(m_temporaryDirectory);
    if (!staging)
        return Unexpected(PhoneError::unknown);
    const QByteArray staged = *staging + '/' + kStagedName.toLatin1();
    const auto fetched = m_driver->download(entry.id, FileNameCodec::decode(*staging), kStagedName, stop);
    bool whole = true;
    bool moved = false;
    if (fetched) {
        // As on the MTP route: a phone that sent more or less than its object holds is not trusted with the file.
        if (entry.size) {
            struct stat info {};
            whole = ::lstat(staged.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == *entry.size;
        }
        moved = whole && StagingFiles::moveInto(staged, destination);
    }
    StagingFiles::removeTree(*staging);
    if (!fetched)
        return Unexpected(fetched.error());
    if (!whole) {
        qCWarning(lcPhones).noquote() << QStringLiteral(
            "arquivo do catálogo baixado com outro tamanho que o do objeto");
        return Unexpected(PhoneError::unknown);
    }
    if (!moved)
        return Unexpected(PhoneError::unknown);
    return {};
}

Expected<QByteArray, phonescore::PhoneError> ImageCaptureBackend::readPartial(quint32 handle, quint64 offset,
                                                                              quint32 length, std::stop_token stop)
{
    const auto operation = phonescore::PartialRead::operation(offset, length, [this](quint16 op) {
        return supports(op);
    });
    if (!operation)
        return Unexpected(PhoneError::unsupported);
    if (*operation == Ops::getPartialObject)
        return m_transport.partialObject(handle, quint32(offset), length, stop);
    return m_transport.partialObject64(handle, offset, length, stop);
}

Expected<void, phonescore::PhoneError> ImageCaptureBackend::downloadByMTP(quint32 handle, const QString& destination,
                                                                          std::stop_token stop)
{
    const auto info = m_transport.objectInfo(handle, stop);
    if (!info)
        return Unexpected(info.error());
    if (info->format == Codec::Format::association)
        return Unexpected(PhoneError::notFound);
    std::optional<qint64> size;
    if (info->compressedSize != sizeNotGiven) {
        size = qint64(info->compressedSize);
    } else if (supports(Ops::getObjectPropValue)) {
        if (const auto read = m_transport.objectSize(handle, stop))
            size = *read;
    }
    if (!size || *size < 0)
        return Unexpected(PhoneError::unsupported);
    const bool partial =
        m_deviceInfo
        && phonescore::PartialRead::reaches(quint64(*size), [this](quint16 op) { return supports(op); });
    if (!partial && *size >= qint64(sizeNotGiven))
        return Unexpected(PhoneError::unsupported);

    const UniqueFd file(StagingFiles::createForWriting(destination));
    if (file.get() < 0)
        return Unexpected(PhoneError::unknown);
    const quint64 total = quint64(*size);
    if (partial) {
        quint64 offset = 0;
        while (offset < total) {
            const quint32 length = quint32(std::min<quint64>(total - offset, readChunk));
            const auto chunk = readPartial(handle, offset, length, stop);
            if (!chunk)
                return Unexpected(chunk.error());
            // A device that answers nothing or more than asked is not trusted to tell the file's end.
            if (chunk->isEmpty() || quint64(chunk->size()) > length)
                return Unexpected(PhoneError::unknown);
            if (!posix::writeAll(file.get(), *chunk))
                return Unexpected(PhoneError::unknown);
            offset += quint64(chunk->size());
        }
    } else {
        const auto whole = m_transport.object(handle, stop);
        if (!whole)
            return Unexpected(whole.error());
        if (quint64(whole->size()) != total)
            return Unexpected(PhoneError::unknown);
        if (!posix::writeAll(file.get(), *whole))
            return Unexpected(PhoneError::unknown);
    }
    if (StagingFiles::sizeOf(file.get()) != qint64(total))
        return Unexpected(PhoneError::unknown);
    return {};
}

Expected<std::optional<QByteArray>, phonescore::PhoneError>
ImageCaptureBackend::thumbnail(const PhonePath& item, int maxPixelSize, std::stop_token stop)
{
    const DeviceGate::Held held(m_gate);
    const auto parent = item.parent();
    if (!parent || parent->isRoot())
        return std::optional<QByteArray>();
    std::optional<DeviceCatalog::Entry> entry;
    if (m_catalog.isListedByMTP(*parent)) {
        // Only a handle already known: a thumbnail never costs an MTP request.
        if (const auto handle = m_catalog.handle(item))
            entry = m_catalog.entry(*handle);
    } else {
        entry = m_catalog.entry(item);
    }
    if (!entry || entry->isFolder || entry->id < 0)
        return std::optional<QByteArray>();
    return m_driver->thumbnail(entry->id, maxPixelSize, stop);
}

Expected<QByteArray, phonescore::PhoneError> ImageCaptureBackend::read(int fd, quint32 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    qsizetype have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Unexpected(PhoneError::unknown);
        have += got;
    }
    return bytes;
}

}  // namespace qv::phones
