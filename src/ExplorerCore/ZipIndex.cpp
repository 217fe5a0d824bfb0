#include "ExplorerCore/ZipIndex.h"

#include <algorithm>

#include <unicode/ucnv.h>

#include "ExplorerCore/FileSystemService.h"

namespace qv::explorer {

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kDirectorySignature = 0x02014b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kLocatorSize = 20;
constexpr qint64 kZip64EndSize = 56;
constexpr qint64 kDirectoryEntrySize = 46;
constexpr quint16 kUtf8Flag = 0x0800;
constexpr quint16 kZip64Extra = 0x0001;

/// Little-endian reads that the caller has bounded.
quint16 u16(const QByteArray& b, qint64 at)
{
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}

quint32 u32(const QByteArray& b, qint64 at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

quint64 u64(const QByteArray& b, qint64 at)
{
    return quint64(u32(b, at)) | quint64(u32(b, at + 4)) << 32;
}

QString fromCodePage437(QByteArrayView bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("ibm-437", &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    // Each byte is one BMP code point in this code page.
    QString text(bytes.size(), Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                         bytes.data(), int32_t(bytes.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return QString::fromLatin1(bytes);
    text.resize(std::clamp<qint64>(length, 0, text.size()));
    return text;
}

struct Directory {
    quint64 offset = 0;
    quint64 size = 0;
    quint64 count = 0;
};

/// The directory's place from the end record, or from the ZIP64 record when a locator points at one.
std::optional<Directory> locate(qint64 archiveSize, const ZipIndex::ReadRange& read)
{
    if (archiveSize < kEndSize)
        return std::nullopt;
    const qint64 tailSize = std::min(archiveSize, ZipIndex::tailLimit);
    const qint64 tailStart = archiveSize - tailSize;
    const auto tail = read(tailStart, tailSize);
    if (!tail || tail->size() != tailSize)
        return std::nullopt;
    // The last end record whose comment reaches exactly to the end; a record inside a comment does not.
    qint64 end = -1;
    for (qint64 at = tailSize - kEndSize; at >= 0; --at) {
        if (u32(*tail, at) == kEndSignature && at + kEndSize + u16(*tail, at + 20) == tailSize) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return std::nullopt;
    Directory directory{u32(*tail, end + 16), u32(*tail, end + 12), u16(*tail, end + 10)};
    if (end >= kLocatorSize && u32(*tail, end - kLocatorSize) == kZip64LocatorSignature) {
        const quint64 recordOffset = u64(*tail, end - kLocatorSize + 8);
        if (recordOffset > quint64(archiveSize - kZip64EndSize))
            return std::nullopt;
        const auto record = read(qint64(recordOffset), kZip64EndSize);
        if (!record || record->size() != kZip64EndSize || u32(*record, 0) != kZip64EndSignature)
            return std::nullopt;
        directory = Directory{u64(*record, 48), u64(*record, 40), u64(*record, 32)};
    }
    if (directory.size > quint64(archiveSize) || directory.offset > quint64(archiveSize) - directory.size)
        return std::nullopt;
    if (directory.size > quint64(ZipIndex::directoryLimit))
        return std::nullopt;
    return directory;
}

/// The uncompressed size in the entry's ZIP64 extra field, when the fixed field says it is there.
quint64 zip64Size(const QByteArray& b, qint64 extraStart, qint64 extraLength, quint64 fixedSize)
{
    if (fixedSize != 0xFFFFFFFFu)
        return fixedSize;
    for (qint64 at = extraStart; at + 4 <= extraStart + extraLength;) {
        const quint16 id = u16(b, at);
        const quint16 length = u16(b, at + 2);
        if (at + 4 + length > extraStart + extraLength)
            break;
        if (id == kZip64Extra && length >= 8)
            return u64(b, at + 4);
        at += 4 + length;
    }
    return fixedSize;
}

}  // namespace

QList<ZipEntry> ZipIndex::parse(qint64 size, const ReadRange& read)
{
    return parseListing(size, read).entries;
}

ZipListing ZipIndex::parseListing(qint64 size, const ReadRange& read)
{
    const auto directory = locate(size, read);
    if (!directory || directory->size == 0)
        return {};
    const auto bytes = read(qint64(directory->offset), qint64(directory->size));
    if (!bytes || quint64(bytes->size()) != directory->size)
        return {};
    ZipListing listing;
    QList<ZipEntry>& entries = listing.entries;
    const qint64 total = bytes->size();
    const quint64 wanted = std::min<quint64>(directory->count, quint64(entryLimit));
    qint64 at = 0;
    while (quint64(entries.size()) < wanted && at + kDirectoryEntrySize <= total) {
        if (u32(*bytes, at) != kDirectorySignature)
            return {};
        const quint16 flags = u16(*bytes, at + 8);
        const quint32 fixedSize = u32(*bytes, at + 24);
        const qint64 nameLength = u16(*bytes, at + 28);
        const qint64 extraLength = u16(*bytes, at + 30);
        const qint64 commentLength = u16(*bytes, at + 32);
        const qint64 next = at + kDirectoryEntrySize + nameLength + extraLength + commentLength;
        if (next > total)
            return {};
        const QByteArrayView name(bytes->constData() + at + kDirectoryEntrySize, nameLength);
        ZipEntry entry;
        entry.path = (flags & kUtf8Flag) ? QString::fromUtf8(name) : fromCodePage437(name);
        entry.isDirectory = name.endsWith('/');
        entry.size = zip64Size(*bytes, at + kDirectoryEntrySize + nameLength, extraLength, fixedSize);
        entries.append(entry);
        at = next;
    }
    // Members past the limit are left out; the listing says so rather than passing for the whole archive.
    listing.complete = directory->count <= quint64(entryLimit);
    return listing;
}

QList<ZipEntry> ZipIndex::entries(const QString& path, const FileSystemService& fs, std::stop_token stop)
{
    return listing(path, fs, std::move(stop)).entries;
}

ZipListing ZipIndex::listing(const QString& path, const FileSystemService& fs, std::stop_token stop)
{
    const auto item = fs.entry(path, stop);
    if (!item || item->isDirectory || !item->size)
        return {};
    const qint64 size = *item->size;
    return parseListing(size, [&](qint64 offset, qint64 length) -> std::optional<QByteArray> {
        if (stop.stop_requested())
            return std::nullopt;
        // The tail is read as such, so that a file that grew meanwhile still gives its true end.
        auto read = offset + length == size && length <= tailLimit ? fs.readTail(path, length, stop)
                                                                   : fs.readRange(path, offset, length, stop);
        if (!read)
            return std::nullopt;
        return std::move(*read);
    });
}

}  // namespace qv::explorer
