#pragma once

// The folders of 1,000 to 200,000 files that the listing benchmarks (the disk gateway, the list view) read, made
// once per size at first use and removed at exit, and the figures they share.

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "SizedFixture.h"

namespace qv::bench {

/// Writes files `nameOf(i)` into the folder at native path `base` for i in [0, count), file i holding
/// `bytesOf(i)` bytes.
template <class NameOf, class BytesOf>
void writeListingFiles(const QByteArray& base, int count, NameOf nameOf, BytesOf bytesOf)
{
    static const char kFill[64] = {};
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + '/' + QByteArray(nameOf(i));
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        if (const size_t bytes = std::min(size_t(bytesOf(i)), sizeof kFill); bytes > 0)
            (void)!::write(fd, kFill, bytes);
        ::close(fd);
    }
}

/// "file-N" with five kinds of extension, of 0 to 2 bytes, in the order of N: what the gateway lists.
inline const QTemporaryDir& kindsFolder(int count)
{
    return folderFor(count, [](const QByteArray& base, int n) {
        static const char* const extensions[] = {".txt", ".jpg", ".pdf", ".c", ""};
        writeListingFiles(
            base, n, [](int i) -> QByteArray { return "file-" + QByteArray::number(i) + extensions[i % 5]; },
            [](int i) { return i % 3; });
    });
}

/// Empty files "File K-N" with six kinds of extension, whose K runs out of N's order so that the names are made
/// in no sorted order: what the list view shows (bench/explorer-shows-folder makes the same names).
inline const QTemporaryDir& shuffledFolder(int count)
{
    return folderFor(count, [](const QByteArray& base, int n) {
        static const char* const extensions[] = {".txt", ".png", ".pdf", ".cpp", ".json", ""};
        writeListingFiles(
            base, n,
            [n](int i) -> QByteArray {
                return "File " + QByteArray::number((qint64(i) * 7919) % n) + '-' + QByteArray::number(i)
                       + extensions[i % 6];
            },
            [](int) { return 0; });
    });
}

/// The process's resident memory in bytes; 0 when it cannot be read.
inline qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace qv::bench
