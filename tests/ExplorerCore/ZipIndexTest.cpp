// The ZIP index on archives that libarchive writes (plain, ZIP64, names in UTF-8 and in code page 437), read from
// disk through the gateway, and on archives cut short or damaged.
#include <archive.h>
#include <archive_entry.h>

#include <thread>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/ZipIndex.h"
#include "ExplorerTestSupport.h"
#include "Platform/FileNameCodec.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

struct Member {
    QByteArray name;
    qint64 size;
};

/// Writes the members (a trailing "/" makes a folder) with the zip writer's options, e.g. {"zip64", "1"}.
bool writeZip(const QString& path, const QList<Member>& members,
              const QList<std::pair<const char*, const char*>>& options)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    bool ok = true;
    for (const auto& [key, value] : options)
        ok = ok && archive_write_set_format_option(a, "zip", key, value) == ARCHIVE_OK;
    ok = ok && archive_write_open_filename(a, qv::FileNameCodec::encode(path).constData()) == ARCHIVE_OK;
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        const bool folder = m.name.endsWith('/');
        archive_entry_update_pathname_utf8(e, m.name.constData());
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, folder ? 0 : m.size);
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
        const QByteArray data(folder ? 0 : m.size, 'x');
        if (!folder)
            ok = ok && archive_write_data(a, data.constData(), size_t(data.size())) == data.size();
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

QList<ZipEntry> indexOf(const QString& path)
{
    const DiskFileSystem fs(DiskFileSystem::Environment::system());
    QList<ZipEntry> entries;
    // The disk is read off the GUI thread only.
    std::thread([&] { entries = ZipIndex::entries(path, fs, {}); }).join();
    return entries;
}

class ZipIndexTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return m_root.filePath(s(name)); }
    QTemporaryDir m_root;
};

TEST_F(ZipIndexTest, ArchivesOfLibarchiveListTheirMembers)
{
    const QList<Member> members{{"a.txt", 3}, {"dir/", 0}, {"dir/b.bin", 70'000}, {"dir/sub/c", 0}};
    const QList<ZipEntry> expected{
        {s("a.txt"), 3, false}, {s("dir/"), 0, true}, {s("dir/b.bin"), 70'000, false}, {s("dir/sub/c"), 0, false}};
    struct Case {
        const char* name;
        QList<std::pair<const char*, const char*>> options;
        bool zip64;
    };
    const Case cases[] = {
        {"plain.zip", {}, false},
        {"stored.zip", {{"compression", "store"}}, false},
        {"zip64.zip", {{"zip64", "1"}}, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeZip(file(c.name), members, c.options)) << c.name;
        QFile written(file(c.name));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll().contains(QByteArray("PK\x06\x07", 4)), c.zip64) << c.name << ": ZIP64 locator";
        EXPECT_EQ(indexOf(file(c.name)), expected) << c.name;
    }
}

TEST_F(ZipIndexTest, NamesAreUtf8WhenTheEntrySaysSoElseCodePage437)
{
    ASSERT_TRUE(writeZip(file("utf8.zip"), {{"été/ñandú.txt", 1}, {"日本.txt", 1}}, {}));
    const QList<ZipEntry> utf8 = indexOf(file("utf8.zip"));
    ASSERT_EQ(utf8.size(), 2);
    EXPECT_EQ(utf8[0].path, s("été/ñandú.txt"));
    EXPECT_EQ(utf8[1].path, s("日本.txt"));

    ASSERT_TRUE(writeZip(file("cp437.zip"), {{"été.txt", 1}, {"Ñ░.txt", 1}}, {{"hdrcharset", "CP437"}}));
    QFile written(file("cp437.zip"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    ASSERT_TRUE(written.readAll().contains("\x82t\x82.txt")) << "the name is stored in code page 437";
    const QList<ZipEntry> cp437 = indexOf(file("cp437.zip"));
    ASSERT_EQ(cp437.size(), 2);
    EXPECT_EQ(cp437[0].path, s("été.txt"));
    EXPECT_EQ(cp437[1].path, s("Ñ░.txt"));
}

TEST_F(ZipIndexTest, DamagedArchivesGiveNothing)
{
    ASSERT_TRUE(writeZip(file("whole.zip"), {{"a", 10}, {"b", 10}}, {{"compression", "store"}}));
    QFile whole(file("whole.zip"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const auto fs = std::make_shared<FakeFileSystem>();
    const auto index = [&](const QByteArray& data) {
        fs->add(s("/z.zip"), false);
        fs->setData(data, s("/z.zip"));
        return ZipIndex::entries(s("/z.zip"), *fs, {});
    };
    EXPECT_EQ(index(bytes).size(), 2);
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GT(end, 0);
    QByteArray pastTheEnd = bytes;
    pastTheEnd[end + 19] = char(0x7F);  // the directory's offset beyond the archive
    QByteArray tooMany = bytes;
    tooMany[end + 15] = char(0x7F);  // the directory longer than the archive
    QByteArray wrongSignature = bytes;
    wrongSignature[bytes.indexOf(QByteArray("PK\x01\x02", 4))] = 'X';
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut before the end record", bytes.left(end + 10)},
        {"the end record cut short", bytes.left(bytes.size() - 1)},
        {"directory offset past the end", pastTheEnd},
        {"directory size past the end", tooMany},
        {"a directory entry without its signature", wrongSignature},
        {"text", QByteArray("just some text, no archive")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(index(c.data).isEmpty()) << c.name;
    EXPECT_TRUE(ZipIndex::entries(s("/missing.zip"), *fs, {}).isEmpty());
}

// A ZIP64 archive's directory of `count` empty members named by number, with its end records; no member data.
QByteArray zipDirectoryOf(qint64 count)
{
    QByteArray b;
    const auto le = [&b](quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    for (qint64 n = 0; n < count; ++n) {
        const QByteArray name = QByteArray::number(n);
        le(0x02014b50, 4);
        le(20, 2), le(20, 2), le(0x0800, 2), le(0, 2), le(0, 4), le(0, 4), le(0, 4), le(0, 4);
        le(quint64(name.size()), 2), le(0, 2), le(0, 2), le(0, 2), le(0, 2), le(0, 4), le(0, 4);
        b.append(name);
    }
    const qint64 directorySize = b.size();
    const qint64 record = b.size();
    le(0x06064b50, 4), le(44, 8), le(45, 2), le(45, 2), le(0, 4), le(0, 4);
    le(quint64(count), 8), le(quint64(count), 8), le(quint64(directorySize), 8), le(0, 8);
    le(0x07064b50, 4), le(0, 4), le(quint64(record), 8), le(1, 4);
    le(0x06054b50, 4), le(0, 2), le(0, 2), le(0xFFFF, 2), le(0xFFFF, 2), le(0xFFFFFFFF, 4), le(0xFFFFFFFF, 4);
    le(0, 2);
    return b;
}

TEST(ZipIndexLimitTest, MembersPastTheLimitAreSaidToBeLeftOut)
{
    for (const qint64 count : {ZipIndex::entryLimit, ZipIndex::entryLimit + 1}) {
        SCOPED_TRACE(count);
        const QByteArray archive = zipDirectoryOf(count);
        const ZipListing listing =
            ZipIndex::parseListing(archive.size(), [&](qint64 offset, qint64 length) -> std::optional<QByteArray> {
                return archive.mid(offset, length);
            });
        ASSERT_EQ(listing.entries.size(), ZipIndex::entryLimit);
        EXPECT_EQ(listing.entries.last().path, QString::number(ZipIndex::entryLimit - 1));
        EXPECT_EQ(listing.complete, count <= ZipIndex::entryLimit);
    }
}

}  // namespace
