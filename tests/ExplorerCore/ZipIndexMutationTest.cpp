// The ZIP index reading randomly damaged archives: never out of bounds, never more than its limits. Runs in the
// sanitized executable too. The fixtures are built byte by byte: a plain archive and one with ZIP64 records.
#include <random>

#include <gtest/gtest.h>

#include "ExplorerCore/ZipIndex.h"

using namespace qv::explorer;

namespace {

/// `bytes` little-endian bytes of the value; beyond eight, zeros (runs of zero fields are written at once).
void le(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(i < 8 ? char((value >> (8 * i)) & 0xFF) : '\0');
}

/// Stored members with names, a directory, the end record and, for ZIP64, its record and locator.
QByteArray archive(const QList<QByteArray>& names, bool zip64)
{
    QByteArray out;
    QByteArray directory;
    for (const QByteArray& name : names) {
        const quint64 offset = quint64(out.size());
        le(out, 0x04034b50, 4);
        le(out, 20, 2);
        le(out, 0x0800, 2);
        le(out, 0, 2 + 2 + 2 + 4);
        le(out, 4, 4);
        le(out, 4, 4);
        le(out, quint64(name.size()), 2);
        le(out, 0, 2);
        out.append(name);
        out.append("data");
        le(directory, 0x02014b50, 4);
        le(directory, 45, 2);
        le(directory, 45, 2);
        le(directory, 0x0800, 2);
        le(directory, 0, 2 + 2 + 2 + 4);
        le(directory, 4, 4);
        le(directory, zip64 ? 0xFFFFFFFF : 4, 4);
        le(directory, quint64(name.size()), 2);
        le(directory, zip64 ? 12 : 0, 2);
        le(directory, 0, 2 + 2 + 2 + 4);
        le(directory, offset, 4);
        directory.append(name);
        if (zip64) {
            le(directory, 0x0001, 2);
            le(directory, 8, 2);
            le(directory, 4, 8);
        }
    }
    const quint64 directoryOffset = quint64(out.size());
    out.append(directory);
    if (zip64) {
        const quint64 recordOffset = quint64(out.size());
        le(out, 0x06064b50, 4);
        le(out, 44, 8);
        le(out, 45, 2);
        le(out, 45, 2);
        le(out, 0, 4 + 4);
        le(out, quint64(names.size()), 8);
        le(out, quint64(names.size()), 8);
        le(out, quint64(directory.size()), 8);
        le(out, directoryOffset, 8);
        le(out, 0x07064b50, 4);
        le(out, 0, 4);
        le(out, recordOffset, 8);
        le(out, 1, 4);
    }
    le(out, 0x06054b50, 4);
    le(out, 0, 2 + 2);
    le(out, zip64 ? 0xFFFF : quint64(names.size()), 2);
    le(out, zip64 ? 0xFFFF : quint64(names.size()), 2);
    le(out, zip64 ? 0xFFFFFFFF : quint64(directory.size()), 4);
    le(out, zip64 ? 0xFFFFFFFF : directoryOffset, 4);
    le(out, 0, 2);
    return out;
}

QList<ZipEntry> index(const QByteArray& bytes)
{
    return ZipIndex::parse(bytes.size(), [&](qint64 offset, qint64 length) -> std::optional<QByteArray> {
        if (offset < 0 || length < 0 || offset > bytes.size() || length > bytes.size() - offset)
            return std::nullopt;
        return bytes.mid(offset, length);
    });
}

TEST(ZipIndexMutationTest, TheFixturesReadBack)
{
    for (const bool zip64 : {false, true}) {
        const QList<ZipEntry> entries = index(archive({"a.txt", "dir/", "dir/\xC3\xA9.txt"}, zip64));
        ASSERT_EQ(entries.size(), 3) << zip64;
        EXPECT_EQ(entries[2], (ZipEntry{QString::fromUtf8("dir/é.txt"), 4, false})) << zip64;
        EXPECT_TRUE(entries[1].isDirectory);
    }
}

TEST(ZipIndexMutationTest, MutatedArchivesStayInBounds)
{
    std::mt19937 random(0x5a1b);
    const QByteArray fixtures[] = {archive({"a.txt", "dir/", "dir/b"}, false), archive({"x", "y/z"}, true)};
    for (const QByteArray& fixture : fixtures) {
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = fixture;
            const int edits = 1 + int(random() % 6);
            for (int e = 0; e < edits; ++e) {
                switch (random() % 4) {
                case 0:
                    bytes[qsizetype(random() % quint32(bytes.size()))] = char(random());
                    break;
                case 1:
                    bytes[qsizetype(random() % quint32(bytes.size()))] = char(0xFF);
                    break;
                case 2:
                    bytes.truncate(qsizetype(random() % quint32(bytes.size())) + 1);
                    break;
                default:
                    bytes.insert(qsizetype(random() % quint32(bytes.size())), char(random()));
                    break;
                }
            }
            const QList<ZipEntry> entries = index(bytes);
            ASSERT_LE(entries.size(), ZipIndex::entryLimit);
            for (const ZipEntry& entry : entries)
                ASSERT_LE(entry.path.size(), 0xFFFF);
        }
    }
}

}  // namespace
