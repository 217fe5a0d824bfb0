#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>

#include "ExplorerCore/ZipEntry.h"

namespace qv::explorer {

class FileSystemService;

/// The members read from an archive, and whether they are all of them.
struct ZipListing {
    QList<ZipEntry> entries;
    /// False when the archive states more members than `ZipIndex::entryLimit`: only the first ones are listed.
    bool complete = true;
};

/// The members of a ZIP archive, read from its central directory only: the end record from the tail (with the
/// ZIP64 locator and record when present), then the directory in one bounded range. Every offset and length is
/// checked against the archive's size before it is used; a malformed archive gives an empty list, never an error.
class ZipIndex final {
public:
    ZipIndex() = delete;

    /// The longest tail that can hold the end record: 22 bytes, a comment of up to 65,535, and the 20-byte ZIP64
    /// locator before it.
    static constexpr qint64 tailLimit = 65'557;
    static constexpr qint64 entryLimit = 100'000;
    static constexpr qint64 directoryLimit = 64 * 1024 * 1024;

    /// Reads `length` bytes at `offset`; none when they cannot be read.
    using ReadRange = std::function<std::optional<QByteArray>(qint64 offset, qint64 length)>;

    static QList<ZipEntry> entries(const QString& path, const FileSystemService& fs, std::stop_token stop);
    /// The same over any reader of an archive of `size` bytes.
    static QList<ZipEntry> parse(qint64 size, const ReadRange& read);
    /// The members with word of whether any were left out.
    static ZipListing listing(const QString& path, const FileSystemService& fs, std::stop_token stop);
    static ZipListing parseListing(qint64 size, const ReadRange& read);
};

}  // namespace qv::explorer
