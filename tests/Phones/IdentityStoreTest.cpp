#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <QDir>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "Phones/IdentityStore.h"
#include "Phones/MTPFolderMemory.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::phones {
namespace {

using phonescore::ItemIdentityTable;
using phonescore::PhonePath;

// A folder inside the test's private tree whose name is not UTF-8 and holds a line feed.
QString storeOddFolder(const qv::test::PrivateFolders& folders, QByteArrayView tail)
{
    return FileNameCodec::decode(QByteArray(FileNameCodec::encode(folders.root()) + "/pasta\n\xff" + tail.toByteArray()));
}


// Removes a tree by its bytes: QTemporaryDir cannot remove a name that is not UTF-8.
void storeRemoveTree(const QString& root)
{
    ::nftw(FileNameCodec::encode(root).constData(),
           [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
}

mode_t storeModeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(FileNameCodec::encode(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

bool storeExists(const QString& path)
{
    struct stat st {};
    return ::lstat(FileNameCodec::encode(path).constData(), &st) == 0;
}

void storeWriteRaw(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

ItemIdentityTable storeTableOf(int items)
{
    ItemIdentityTable table;
    for (int i = 0; i < items; ++i)
        (void)table.identifier(PhonePath({u"DCIM"_qs, u"Fotos de S\u00e3o Jo\u00e3o %1.jpg"_qs.arg(i)}));
    return table;
}

TEST(IdentityStoreTest, FileStems)
{
    const std::pair<QString, QString> cases[] = {
        {u"AB:12/34"_qs, u"AB_12_34"_qs},
        {QString(), u"_"_qs},
        {u".x"_qs, u"_.x"_qs},
        {u"_x"_qs, u"_x"_qs},
        {u".."_qs, u"_.."_qs},
        {u"/"_qs, u"_"_qs},
        {u"/etc/passwd"_qs, u"_etc_passwd"_qs},
        {QString::fromUtf16(u"a\0b", 3), u"a_b"_qs},
        {u"S\u00e3o\nJo\u00e3o"_qs, u"S\u00e3o\nJo\u00e3o"_qs},
        {u"R58M\\12"_qs, u"R58M\\12"_qs},
    };
    for (const auto& [serial, stem] : cases)
        EXPECT_EQ(IdentityStore::fileStem(serial), stem) << serial.toStdString();
}

// A USB serial may be 378 bytes of UTF-8: every stem fits a file name with the longest ending made from it, short
// stems stay as stored files know them, and serials that share their first bytes keep files of their own.
TEST(IdentityStoreTest, LongSerialsGetStemsThatFitAndStayApart)
{
    const QString fits = QString(IdentityStore::kMaxStemBytes, u'a');
    EXPECT_EQ(IdentityStore::fileStem(fits), fits);
    const QString serials[] = {fits + u'a', fits + u'b', QString(126, QChar(0x00E7)) + QString(126, QChar(0x00E3)),
                               u"n\u00e3o:/"_qs + QString(300, u'z'), u"e\u0301"_qs.repeated(90)};
    QSet<QString> stems;
    for (const QString& serial : serials) {
        SCOPED_TRACE(serial.size());
        const QString stem = IdentityStore::fileStem(serial);
        const qsizetype bytes = FileNameCodec::encode(stem).size();
        EXPECT_LE(bytes, IdentityStore::kMaxStemBytes);
        EXPECT_GE(bytes, IdentityStore::kMaxStemBytes - 3);
        ASSERT_GT(stem.size(), 33);
        EXPECT_EQ(stem.at(stem.size() - 33), u'-');
        // The head is the serial's own beginning, cut at a whole character.
        const QString head = stem.left(stem.size() - 33);
        QString uncut = serial;
        uncut.replace(u'/', u'_').replace(u':', u'_');
        EXPECT_TRUE(uncut.startsWith(head));
        EXPECT_TRUE(CharacterBoundaries(uncut).isBoundary(head.size()));
        stems.insert(stem);
    }
    EXPECT_EQ(stems.size(), qsizetype(std::size(serials)));
}

// The table and the folder memory of such a phone are saved and read back; a table stored under a long stem before
// stems were cut is still found.
TEST(IdentityStoreTest, APhoneWithALongSerialKeepsItsFiles)
{
    qv::test::PrivateFolders folders;
    const IdentityStore store(folders.root() + u"/store"_qs);
    const QString serial = QString(126, QChar(0x00E7)) + QString(126, QChar(0x00E3));
    const ItemIdentityTable table = storeTableOf(3);
    ASSERT_TRUE(store.save(table, serial).has_value());
    EXPECT_EQ(store.load(serial), table);
    const MTPFolderMemory memory(serial, store.directory());
    const QSet<PhonePath> remembered{PhonePath({u"Cart\u00e3o"_qs, u"DCIM"_qs})};
    {
        qv::test::LogCapture capture;
        EXPECT_TRUE(memory.save(remembered));
        EXPECT_TRUE(capture.records().isEmpty());
    }
    EXPECT_EQ(memory.folders(), remembered.values());

    const QString older = QString(245, u'r');
    storeWriteRaw(store.directory() + u'/' + older + u".json"_qs, QJsonDocument(table.toJson()).toJson());
    EXPECT_EQ(store.load(older), table);
    // The next save goes to the cut stem, which is read from then on.
    const ItemIdentityTable more = storeTableOf(4);
    ASSERT_TRUE(store.save(more, older).has_value());
    EXPECT_EQ(store.load(older), more);
}

TEST(IdentityStoreTest, TheDefaultFolderIsFoundWithoutMakingIt)
{
    qv::test::PrivateFolders folders;
    EXPECT_EQ(IdentityStore::defaultDirectory(), folders.data() + u"/Quorvelle/Phones"_qs);
    EXPECT_FALSE(storeExists(folders.data()));
}

// Load, save and remove over a folder that does not exist yet, named with a line feed and a non-UTF-8 byte.
TEST(IdentityStoreTest, LoadSaveAndRemove)
{
    qv::test::PrivateFolders folders;
    const IdentityStore store(storeOddFolder(folders, "/a/b"));
    const QString serial = u"R58M:1/2"_qs;
    {
        qv::test::LogCapture silent;
        EXPECT_EQ(store.load(serial), ItemIdentityTable());
        EXPECT_TRUE(silent.records().isEmpty());
    }
    store.remove(serial);  // nothing there: no failure

    ItemIdentityTable table = storeTableOf(3);
    table.forget(PhonePath({u"DCIM"_qs, u"Fotos de S\u00e3o Jo\u00e3o 1.jpg"_qs}));
    ASSERT_TRUE(store.save(table, serial).has_value());
    EXPECT_EQ(store.filePath(serial), store.directory() + u"/R58M_1_2.json"_qs);
    EXPECT_EQ(storeModeOf(store.directory()), 0700u);
    EXPECT_EQ(storeModeOf(store.filePath(serial)), 0600u);
    EXPECT_EQ(store.load(serial), table);
    // Nothing beside the file: no temporary left over.
    int entries = 0;
    if (DIR* dir = ::opendir(FileNameCodec::encode(store.directory()).constData())) {
        while (const dirent* entry = ::readdir(dir))
            entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        ::closedir(dir);
    }
    EXPECT_EQ(entries, 1);

    store.remove(serial);
    EXPECT_FALSE(storeExists(store.filePath(serial)));
    EXPECT_EQ(store.load(serial), ItemIdentityTable());
    storeRemoveTree(storeOddFolder(folders, ""));
}

// What does not decode gives an empty table and the one line; the file stays until the next save.
TEST(IdentityStoreTest, AnUnreadableTableStartsAfresh)
{
    qv::test::PrivateFolders folders;
    const IdentityStore store(folders.root() + u"/store"_qs);
    ASSERT_TRUE(store.save(storeTableOf(1), u"s"_qs).has_value());
    const QByteArray cases[] = {
        "{ not json",
        "[]",
        R"({"nextNumber":"3","pathByID":{}})",
        R"({"pathByID":{}})",
        R"({"nextNumber":3})",
        R"({"nextNumber":3,"pathByID":{"o1":{"components":"DCIM"}}})",
        QByteArray("\xff\xfe\x00", 3),
        QByteArray(),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        storeWriteRaw(store.filePath(u"s"_qs), bytes);
        qv::test::LogCapture capture;
        EXPECT_EQ(store.load(u"s"_qs), ItemIdentityTable());
        EXPECT_EQ(capture.messages(u"app.quorvelle.phones"_qs),
                  QStringList{u"tabela de identificadores ilegível; recomeçando do zero"_qs});
        EXPECT_TRUE(storeExists(store.filePath(u"s"_qs)));
    }
}

// A plain file where the folder should be, or a folder open to others: refused, nothing written.
TEST(IdentityStoreTest, SavingNeedsAPrivateFolder)
{
    qv::test::PrivateFolders folders;
    const QString plain = folders.root() + u"/plain"_qs;
    storeWriteRaw(plain, "x");
    EXPECT_FALSE(IdentityStore(plain).save(storeTableOf(1), u"s"_qs).has_value());
    EXPECT_FALSE(IdentityStore(plain + u"/below"_qs).save(storeTableOf(1), u"s"_qs).has_value());
    const QString open = folders.root() + u"/open"_qs;
    ASSERT_EQ(::mkdir(FileNameCodec::encode(open).constData(), 0755), 0);
    ASSERT_EQ(::chmod(FileNameCodec::encode(open).constData(), 0755), 0);
    const auto refused = IdentityStore(open).save(storeTableOf(1), u"s"_qs);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), u"permissões 0755 abertas demais"_qs);
    EXPECT_TRUE(QDir(open).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A reader racing a loop of saves always reads a whole old or new table.
TEST(IdentityStoreTest, AReaderRacingSavesSeesWholeTables)
{
    qv::test::PrivateFolders folders;
    const IdentityStore store(folders.root() + u"/store"_qs);
    const ItemIdentityTable small = storeTableOf(2);
    const ItemIdentityTable large = storeTableOf(3000);
    ASSERT_TRUE(store.save(small, u"s"_qs).has_value());
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::atomic<int> torn = 0;
    std::jthread reader([&] {
        while (!done) {
            const ItemIdentityTable seen = store.load(u"s"_qs);
            if (!(seen == small) && !(seen == large))
                ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(store.save(i % 2 ? small : large, u"s"_qs).has_value());
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
}

// A writer killed in the middle of its loop leaves a whole table behind.
TEST(IdentityStoreTest, AWriterKilledMidLoopLeavesAWholeTable)
{
    qv::test::PrivateFolders folders;
    const IdentityStore store(folders.root() + u"/store"_qs);
    const ItemIdentityTable small = storeTableOf(2);
    const ItemIdentityTable large = storeTableOf(4000);
    ASSERT_TRUE(store.save(small, u"s"_qs).has_value());
    const QByteArray file = FileNameCodec::encode(store.filePath(u"s"_qs));
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0;; ++i)
            (void)store.save(i % 2 ? small : large, u"s"_qs);
    }
    // Killed once it has replaced the file a few times, whenever that is.
    int replaced = 0;
    ino_t seen = before.st_ino;
    for (int polls = 0; replaced < 5 && polls < 6'000'000; ++polls) {
        struct stat now {};
        if (::stat(file.constData(), &now) == 0 && now.st_ino != seen) {
            seen = now.st_ino;
            ++replaced;
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_GE(replaced, 5);
    const ItemIdentityTable left = store.load(u"s"_qs);
    EXPECT_TRUE(left == small || left == large);
}

}  // namespace
}  // namespace qv::phones
