#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/NameMimeTypes.h"
#include "ExplorerCore/TextContent.h"
#include "OffGuiThread.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

using namespace qv::explorer;
using qv::Expected;
using qv::Unexpected;
using qv::platform::MountEntry;
using qv::platform::MountTable;

namespace {

using qv::explorer::test::native;
using qv::explorer::test::offGuiThread;

PlatformPaths pathsFor(const QString& home, std::optional<QString> desktop = std::nullopt)
{
    return PlatformPaths(PlatformPaths::Folders{home, home + QStringLiteral("/.local/share"), std::move(desktop),
                                                std::nullopt, QStringLiteral("ana"), std::nullopt});
}

class DiskFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::chmod(native(m_dir.path()).constData(), 0755), 0);
    }
    // QTemporaryDir cannot name files whose names are not UTF-8; they go first.
    void TearDown() override
    {
        for (const QByteArray& raw : m_rawNames)
            ::unlink(raw.constData());
    }
    void rawFile(const QByteArray& raw, const QByteArray& bytes)
    {
        const int fd = ::open(raw.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        m_rawNames.push_back(raw);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    QString path(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    QString path(const char* relative) const { return path(QString::fromUtf8(relative)); }

    void file(const char* relative, const QByteArray& bytes = {}) const
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void folder(const char* relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    void link(const char* target, const char* relative) const
    {
        ASSERT_EQ(::symlink(target, native(path(relative)).constData()), 0);
    }
    static bool setAttribute(const QString& at, const char* name, const QByteArray& value)
    {
        return ::lsetxattr(native(at).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
    }

    DiskFileSystem fs() const { return DiskFileSystem(DiskFileSystem::Environment{pathsFor(path("home"))}); }

    static QStringList ids(const QList<FileEntry>& entries)
    {
        QStringList out;
        for (const FileEntry& e : entries)
            out << e.id;
        out.sort();
        return out;
    }

    QTemporaryDir m_dir;
    std::vector<QByteArray> m_rawNames;
};

TEST_F(DiskFileSystemTest, ListingAnswersAndFailures)
{
    folder("empty");
    folder("full/inner");
    file("full/a.txt", "abc");
    file("plain.txt");
    link("full", "toFolder");
    link("plain.txt", "toFile");
    link("nowhere", "dangling");
    link("loop", "loop");

    struct Case {
        const char* what;
        QString at;
        std::optional<FileSystemError> error;
        QStringList children;
    };
    const std::vector<Case> cases{
        {"empty folder", path("empty"), std::nullopt, {}},
        {"folder", path("full/"), std::nullopt, {path("full/a.txt"), path("full/inner")}},
        {"through a link, under the link",
         path("toFolder"),
         std::nullopt,
         {path("toFolder/a.txt"), path("toFolder/inner")}},
        {"a file", path("plain.txt"), FileSystemError::notADirectory, {}},
        {"a link to a file", path("toFile"), FileSystemError::notADirectory, {}},
        {"a dangling link", path("dangling"), FileSystemError::notFound, {}},
        {"a link loop", path("loop"), FileSystemError::notFound, {}},
        {"missing", path("missing"), FileSystemError::notFound, {}},
        {"below a file", path("plain.txt/x"), FileSystemError::notADirectory, {}},
    };
    const DiskFileSystem disk = fs();
    for (const Case& c : cases) {
        const auto got = offGuiThread([&] { return disk.contents(c.at, {}); });
        if (c.error) {
            ASSERT_FALSE(got.has_value()) << c.what;
            EXPECT_EQ(got.error(), ReadFailure(*c.error)) << c.what;
        } else {
            ASSERT_TRUE(got.has_value()) << c.what;
            EXPECT_EQ(ids(*got), c.children) << c.what;
        }
    }

    // Children seen through the link carry the real items' facts.
    const auto viaLink = offGuiThread([&] { return disk.contents(path("toFolder"), {}); });
    ASSERT_TRUE(viaLink.has_value());
    const auto text =
        std::find_if(viaLink->begin(), viaLink->end(), [](const FileEntry& e) { return e.name == u"a.txt"; });
    ASSERT_NE(text, viaLink->end());
    EXPECT_EQ(text->size, 3);
    EXPECT_FALSE(text->isSymbolicLink);
}

TEST_F(DiskFileSystemTest, EntriesDescribeWhatTheDiskSays)
{
    folder("home/Desk");
    folder("Photos");
    file("notes.txt", "hello");
    file(".secret");
    file("listed");
    file(".hidden", "listed\r\nother\n");
    link("notes.txt", "shortcut");
    ASSERT_EQ(::mkfifo(native(path("pipe")).constData(), 0644), 0);
    rawFile(native(m_dir.path()) + "/caf\xE9.txt", "xyz");
    const bool tagged = setAttribute(path("notes.txt"), DiskFileSystem::tagsAttribute, "Red, Work,,");

    const DiskFileSystem disk(DiskFileSystem::Environment{pathsFor(path("home"), path("home/Desk"))});
    const auto listing = offGuiThread([&] { return disk.contents(m_dir.path(), {}); });
    ASSERT_TRUE(listing.has_value());
    QHash<QString, FileEntry> byName;
    for (const FileEntry& e : *listing)
        byName.insert(e.name, e);
    const QString oddName = qv::FileNameCodec::decode("caf\xE9.txt");
    ASSERT_TRUE(byName.contains(oddName)) << "the listing keeps a name that is not UTF-8";
    EXPECT_EQ(byName.size(), 9);

    struct Case {
        QString name;
        bool isDirectory;
        bool isHidden;
        bool isSymbolicLink;
        std::optional<qint64> size;
        const char* contentType;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Photos"), true, false, false, std::nullopt, "inode/directory"},
        {QStringLiteral("notes.txt"), false, false, false, 5, "text/plain"},
        {QStringLiteral(".secret"), false, true, false, 0, nullptr},
        {QStringLiteral("listed"), false, true, false, 0, nullptr},
        {QStringLiteral("shortcut"), false, false, true, 9, "inode/symlink"},
        {QStringLiteral("pipe"), false, false, false, 0, "inode/fifo"},
        {oddName, false, false, false, 3, "text/plain"},
    };
    for (const Case& c : cases) {
        const FileEntry e = byName.value(c.name);
        const std::string what = c.name.toStdString();
        EXPECT_EQ(e.id, FilePath::child(m_dir.path(), c.name)) << what;
        EXPECT_EQ(e.isDirectory, c.isDirectory) << what;
        EXPECT_EQ(e.isHidden, c.isHidden) << what;
        EXPECT_EQ(e.isSymbolicLink, c.isSymbolicLink) << what;
        EXPECT_FALSE(e.isAlias) << what;
        EXPECT_FALSE(e.isPackage) << what;
        EXPECT_EQ(e.size, c.size) << what;
        if (c.contentType) {
            EXPECT_EQ(e.contentType, QString::fromLatin1(c.contentType)) << what;
        }
        EXPECT_TRUE(e.modified.has_value()) << what;
        EXPECT_TRUE(e.isOnLocalVolume) << what;
        // The same record when asked for the one item.
        const auto alone = offGuiThread([&] { return disk.entry(e.id, {}); });
        ASSERT_TRUE(alone.has_value()) << what;
        EXPECT_EQ(*alone, e) << what;
    }
    EXPECT_EQ(byName.value(oddName).displayName, u"caf\uFFFD.txt"_qs);
    if (tagged)
        EXPECT_EQ(byName.value(QStringLiteral("notes.txt")).tags, (QStringList{u"Red"_qs, u"Work"_qs}));

    struct stat st {};
    ASSERT_EQ(::stat(native(path("notes.txt")).constData(), &st), 0);
    const auto modified = byName.value(QStringLiteral("notes.txt")).modified->time_since_epoch();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(modified).count(),
              qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);

    // A standard folder takes the explorer's title, a trailing slash notwithstanding.
    const auto desk = offGuiThread([&] { return disk.entry(path("home/Desk/"), {}); });
    ASSERT_TRUE(desk.has_value());
    EXPECT_EQ(desk->id, path("home/Desk"));
    EXPECT_EQ(desk->name, u"Desk"_qs);
    EXPECT_EQ(desk->displayName, qv::L::string(QStringLiteral("explorer.folder.desktop")));

    const auto root = offGuiThread([&] { return disk.entry(QStringLiteral("/"), {}); });
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->id, u"/"_qs);
    EXPECT_TRUE(root->isDirectory);
}

// A folder big enough to be described on several threads: every item once, in the folder's own order, each one as
// the lookup of that item alone describes it (tags, hidden names, folders, links, names that are not UTF-8).
TEST_F(DiskFileSystemTest, ABigFolderListsEveryItemInTheFoldersOrderAsEachAloneIsDescribed)
{
    constexpr int kItems = 9000;
    const QByteArray base = native(m_dir.path());
    const auto nameOf = [](int i) -> QByteArray {
        return "item-" + QByteArray::number(i) + (i % 3 == 0 ? ".txt" : i % 3 == 1 ? ".png" : "");
    };
    QByteArray hiddenList;
    for (int i = 0; i < kItems; ++i) {
        const QByteArray name = nameOf(i);
        if (i % 1000 == 7) {
            ASSERT_EQ(::mkdir(QByteArray(base + '/' + name).constData(), 0755), 0);
        } else if (i % 1000 == 8) {
            ASSERT_EQ(::symlink("item-0.txt", QByteArray(base + '/' + name).constData()), 0);
        } else if (i % 1000 == 9) {
            rawFile(base + '/' + name + "-caf\xE9", "xy");
        } else {
            const int fd = ::open(QByteArray(base + '/' + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        if (i % 1000 == 11)
            hiddenList += name + '\n';
    }
    file(".hidden", hiddenList);
    bool tagged = true;
    for (int i = 500; i < kItems; i += 1000)
        tagged = setAttribute(qv::FileNameCodec::decode(QByteArray(base + '/' + nameOf(i))),
                              DiskFileSystem::tagsAttribute, "Blue," + QByteArray::number(i))
                 && tagged;

    // The folder's order as the system reads it.
    QList<QString> order;
    DIR* dir = ::opendir(base.constData());
    ASSERT_NE(dir, nullptr);
    while (const dirent* d = ::readdir(dir))
        if (qstrcmp(d->d_name, ".") != 0 && qstrcmp(d->d_name, "..") != 0)
            order.append(FilePath::child(m_dir.path(), qv::FileNameCodec::decode(d->d_name)));
    ::closedir(dir);

    const DiskFileSystem disk = fs();
    const auto listing = offGuiThread([&] { return disk.contents(m_dir.path(), {}); });
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->size(), order.size());
    int hidden = 0;
    int tags = 0;
    for (qsizetype i = 0; i < listing->size(); ++i) {
        const FileEntry& e = listing->at(i);
        ASSERT_EQ(e.id, order[i]) << i;
        hidden += e.isHidden && e.name != u".hidden" ? 1 : 0;
        tags += e.tags.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(hidden, kItems / 1000);
    if (tagged)
        EXPECT_EQ(tags, kItems / 1000);
    // Every hundredth item, and every item that is not a plain file, as the lookup of the one item says.
    const auto alone = offGuiThread([&] {
        QList<std::pair<FileEntry, std::optional<FileEntry>>> pairs;
        for (qsizetype i = 0; i < listing->size(); ++i) {
            const FileEntry& e = listing->at(i);
            if (i % 100 == 0 || e.isDirectory || e.isSymbolicLink || e.isHidden || !e.tags.isEmpty()
                || e.name.endsWith(qv::FileNameCodec::decode("caf\xE9"))) {
                const auto one = disk.entry(e.id, {});
                pairs.append({e, one ? std::optional(*one) : std::nullopt});
            }
        }
        return pairs;
    });
    ASSERT_GT(alone.size(), 90 + 4 * kItems / 1000);
    for (const auto& [listed, one] : alone) {
        ASSERT_TRUE(one.has_value()) << listed.id.toStdString();
        EXPECT_EQ(*one, listed) << listed.id.toStdString();
    }
}

TEST_F(DiskFileSystemTest, ANameThatIsNotUtf8IsReadAndIdentified)
{
    const QByteArray raw = native(m_dir.path()) + "/\xFF\xFE-report";
    rawFile(raw, "0123456789");
    const QString item = qv::FileNameCodec::decode(raw);
    const DiskFileSystem disk = fs();
    const auto range = offGuiThread([&] { return disk.readRange(item, 2, 3, {}); });
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(*range, QByteArray("234"));
    EXPECT_TRUE(offGuiThread([&] { return disk.itemIdentity(item, {}); }).has_value());
    const auto e = offGuiThread([&] { return disk.entry(item, {}); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->size, 10);
    EXPECT_EQ(e->displayName, u"\uFFFD\uFFFD-report"_qs);
}

TEST_F(DiskFileSystemTest, ReadersAreBoundedAndNeverBlock)
{
    file("ten", "0123456789");
    file("empty");
    ASSERT_EQ(::mkfifo(native(path("pipe")).constData(), 0644), 0);
    const DiskFileSystem disk = fs();
    using Bytes = Expected<QByteArray, ReadFailure>;
    struct Case {
        const char* what;
        std::function<Bytes()> read;
        Bytes want;
    };
    const auto ok = [](const char* bytes) { return Bytes(QByteArray(bytes)); };
    const std::vector<Case> cases{
        {"tail of 0 bytes of a missing file", [&] { return disk.readTail(path("missing"), 0, {}); }, ok("")},
        {"tail", [&] { return disk.readTail(path("ten"), 3, {}); }, ok("789")},
        {"tail longer than the file", [&] { return disk.readTail(path("ten"), 1 << 30, {}); }, ok("0123456789")},
        {"tail of a FIFO", [&] { return disk.readTail(path("pipe"), 4, {}); }, ok("")},
        {"tail of a missing file", [&] { return disk.readTail(path("missing"), 4, {}); },
         Unexpected(ReadFailure(FileSystemError::notFound))},
        {"range", [&] { return disk.readRange(path("ten"), 4, 2, {}); }, ok("45")},
        {"range across the end", [&] { return disk.readRange(path("ten"), 8, 100, {}); }, ok("89")},
        {"range past the end", [&] { return disk.readRange(path("ten"), 10, 5, {}); }, ok("")},
        {"range at a negative offset", [&] { return disk.readRange(path("missing"), -1, 5, {}); }, ok("")},
        {"range of no length", [&] { return disk.readRange(path("missing"), 0, 0, {}); }, ok("")},
        {"range huge", [&] { return disk.readRange(path("ten"), 0, std::numeric_limits<qint64>::max(), {}); },
         ok("0123456789")},
        {"range of a FIFO", [&] { return disk.readRange(path("pipe"), 0, 5, {}); }, ok("")},
        {"range of a folder", [&] { return disk.readRange(m_dir.path(), 0, 5, {}); }, ok("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offGuiThread(c.read), c.want) << c.what;

    using Text = Expected<std::optional<QString>, ReadFailure>;
    EXPECT_EQ(offGuiThread([&] { return disk.readTextPrefix(path("ten"), 4, {}); }), Text(u"0123"_qs));
    EXPECT_EQ(offGuiThread([&] { return disk.readTextPrefix(path("empty"), 4, {}); }),
              Text(TextDecoding::decode(QByteArray())));
    EXPECT_EQ(offGuiThread([&] { return disk.readTextPrefix(path("pipe"), 4, {}); }), Text(std::nullopt));
    EXPECT_EQ(offGuiThread([&] { return disk.readTextPrefix(path("missing"), 4, {}); }),
              Text(Unexpected(ReadFailure(FileSystemError::notFound))));
}

// The one-lookup size an operation asks of every item answers as the full description does, failures included.
TEST_F(DiskFileSystemTest, AnItemsSizeIsWhatItsEntrySays)
{
    folder("Photos");
    file("notes.txt", "hello");
    file("empty");
    link("notes.txt", "shortcut");
    link("nowhere", "dangling");
    ASSERT_EQ(::mkfifo(native(path("pipe")).constData(), 0644), 0);
    rawFile(native(m_dir.path()) + "/caf\xE9\nline.txt", "xyz");
    const DiskFileSystem disk = fs();
    const QStringList items{path("Photos"),
                            path("notes.txt"),
                            path("empty"),
                            path("shortcut"),
                            path("dangling"),
                            path("pipe"),
                            path("missing"),
                            path("notes.txt/below"),
                            m_dir.path() + u"/caf"_qs + qv::FileNameCodec::decode("\xE9") + u"\nline.txt"_qs,
                            u"/"_qs};
    for (const QString& item : items) {
        const auto size = offGuiThread([&] { return disk.itemSize(item, {}); });
        const auto e = offGuiThread([&] { return disk.entry(item, {}); });
        ASSERT_EQ(size.has_value(), e.has_value()) << item.toStdString();
        if (e)
            EXPECT_EQ(*size, e->size) << item.toStdString();
        else
            EXPECT_EQ(size.error(), e.error()) << item.toStdString();
    }
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(offGuiThread([&] { return disk.itemSize(path("notes.txt"), stopped.get_token()); }).error(),
              ReadFailure(Cancelled{}));
}

TEST_F(DiskFileSystemTest, ARaisedTokenStopsReadsButNotAnswers)
{
    file("ten", "0123456789");
    const DiskFileSystem disk = fs();
    std::stop_source stopped;
    stopped.request_stop();
    const ReadFailure cancelled = Cancelled{};
    EXPECT_EQ(offGuiThread([&] { return disk.contents(m_dir.path(), stopped.get_token()); }).error(), cancelled);
    EXPECT_EQ(offGuiThread([&] { return disk.entry(path("ten"), stopped.get_token()); }).error(), cancelled);
    EXPECT_EQ(offGuiThread([&] { return disk.readTail(path("ten"), 2, stopped.get_token()); }).error(), cancelled);
    EXPECT_EQ(offGuiThread([&] { return disk.readRange(path("ten"), 0, 2, stopped.get_token()); }).error(), cancelled);
    EXPECT_EQ(offGuiThread([&] { return disk.readTextPrefix(path("ten"), 2, stopped.get_token()); }).error(),
              cancelled);
    EXPECT_TRUE(offGuiThread([&] { return disk.itemIdentity(path("ten"), stopped.get_token()); }).has_value());
    EXPECT_TRUE(offGuiThread([&] { return disk.freeSpace(path("ten"), stopped.get_token()); }).has_value());
}

TEST(DiskFileSystemRulesTest, ErrorsAndContentTypes)
{
    const std::vector<std::pair<int, FileSystemError>> errors{
        {EPERM, FileSystemError::permissionDenied}, {EACCES, FileSystemError::permissionDenied},
        {ENOENT, FileSystemError::notFound},        {ENOTDIR, FileSystemError::notADirectory},
        {EIO, FileSystemError::notFound},           {ELOOP, FileSystemError::notFound},
    };
    for (const auto& [error, want] : errors)
        EXPECT_EQ(DiskFileSystem::mapped(error), want) << error;

    const QString mountPoint = QString::fromLatin1(DiskFileSystem::mountPointType);
    struct Case {
        std::optional<QString> type;
        std::optional<bool> browsable;
        std::optional<QString> want;
    };
    const std::vector<Case> cases{
        {std::nullopt, false, std::nullopt},
        {mountPoint, false, u"inode/directory"_qs},
        {mountPoint, true, mountPoint},
        {mountPoint, std::nullopt, mountPoint},
        {u"text/plain"_qs, false, u"text/plain"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskFileSystem::listedContentType(c.type, c.browsable), c.want);
}

// The remembered answer by the name's dotted part is the database's own, in any order of asking: a name a
// literal, prefix or wildcard pattern matches is never answered from another name's memory.
TEST(NameMimeTypesTest, AnswersAsTheDatabaseWhateverWasAskedBefore)
{
    const QMimeDatabase database;
    const QStringList names{
        u"other.txt"_qs,
        u"CMakeLists.txt"_qs,
        u"cmakelists.txt"_qs,
        u"notes.txt"_qs,
        u"IMG_1.jpg"_qs,
        u"img_2.JPG"_qs,
        u"Makefile"_qs,
        u"makefile.am"_qs,
        u"README.md"_qs,
        u"readme"_qs,
        u"notes~"_qs,
        u"ls.1"_qs,
        u"ls.1.gz"_qs,
        u"libfoo.so.6"_qs,
        u"a.tar.gz"_qs,
        u"b.tar.gz"_qs,
        u"x.C"_qs,
        u"y.c"_qs,
        u"noext"_qs,
        u"core"_qs,
        u"file.anim3"_qs,
        u"001.vdr"_qs,
        u"abc.vdr"_qs,
        u".bashrc"_qs,
        u"file,v"_qs,
        u"50%"_qs,
        u"meson.build"_qs,
        u"x.build"_qs,
        u"caf\u00e9.png"_qs,
        u"\uFFFD.pdf"_qs,
        u"Photo.JPG"_qs,
        u"photo.jpg"_qs,
        u"Photo.JpG"_qs,
        u"archive.TAR.GZ"_qs,
        u"archive.tar.bz2"_qs,
        u"x.tar"_qs,
        u".hidden"_qs,
        u".hidden.txt"_qs,
        u".tar.gz"_qs,
        u"."_qs,
        u"name."_qs,
        qv::FileNameCodec::decode("caf\xE9.png"),
        qv::FileNameCodec::decode("\xFF\xFE.tar.gz"),
        qv::FileNameCodec::decode("notes.t\xE9xt"),
        u"two\nlines.txt"_qs,
        u"Makefile\n"_qs,
        u"line\n.pdf"_qs,
        u"file.zzqqunknown"_qs,
        u"file.ZZQQUNKNOWN"_qs,
        u"a.b.c.d"_qs,
    };
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(NameMimeTypes::typeOf(name),
                      database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name());
        }
    }
}

// The patterns read from the folders' files hold every pattern the database gives, so no name that a literal,
// prefix or wildcard pattern matches is answered from another name's memory.
TEST(NameMimeTypesTest, FilePatternsHoldEveryDatabasePattern)
{
    const std::optional<QStringList> fromFiles = NameMimeTypes::globsFromFiles();
    if (!fromFiles)
        GTEST_SKIP() << "the database reads sources other than mime.cache here";
    // The files keep a pattern that ignores case in lower case; the table matches in lower case anyway.
    QSet<QString> files;
    for (const QString& pattern : *fromFiles)
        files.insert(pattern.toLower());
    const QStringList fromDatabase = NameMimeTypes::globsFromDatabase();
    ASSERT_FALSE(fromDatabase.isEmpty());
    for (const QString& pattern : fromDatabase)
        EXPECT_TRUE(files.contains(pattern.toLower())) << pattern.toStdString();
}

TEST(DiskFileSystemRulesTest, VolumesShownFromTheMountTable)
{
    const QByteArray text =
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 0:5 / /proc rw - proc proc rw\n"
        "3 1 0:6 / /run rw - tmpfs tmpfs rw\n"
        "4 1 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
        "5 1 8:3 / /home rw - ext4 /dev/sda3 rw\n"
        "6 1 8:17 / /media/ana/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
        "7 1 8:18 / /run/media/ana/Card rw - exfat /dev/sdc1 rw\n"
        "8 1 0:40 / /srv/share rw - nfs4 server:/share rw\n"
        "9 1 0:41 / /home/ana/remote rw - fuse.sshfs ana@host: rw\n"
        "10 1 0:42 / /home/ana/.rt/quorvelle/phones/Quorvelle-P rw - fuse.quorvelle-phone quorvelle rw\n"
        "11 1 0:43 / /media/ana/Phone rw - fuse.quorvelle-phone quorvelle rw\n"
        "12 1 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "13 1 0:44 / /run/user/1000/doc rw - fuse.portal portal rw\n"
        "14 1 0:45 / /mnt/tmp rw - tmpfs tmpfs rw\n"
        "15 1 0:46 / /dev/nfs rw - nfs host:/x rw\n"
        "16 1 8:33 / /mnt/backup rw - ext4 /dev/sdd1 rw\n"
        "17 1 8:34 / /mnt/backup rw - ext4 /dev/sdd2 rw\n"
        "18 1 0:47 / /opt/cloud rw - fuse.rclone remote: rw\n"
        "19 1 0:48 / /opt/local rw - fuse.ntfs-3g /dev/sde1 rw\n";
    const PlatformPaths paths(PlatformPaths::Folders{u"/home/ana"_qs, u"/home/ana/.local/share"_qs, std::nullopt,
                                                     std::nullopt, u"ana"_qs, u"/home/ana/.rt"_qs});
    QStringList shown;
    for (const MountEntry& row : DiskFileSystem::shownMounts(MountTable::parse(text), paths))
        shown << row.mountPoint + u' ' + row.source;
    EXPECT_EQ(shown,
              (QStringList{u"/ /dev/sda1"_qs, u"/media/ana/USB Stick /dev/sdb1"_qs, u"/run/media/ana/Card /dev/sdc1"_qs,
                           u"/srv/share server:/share"_qs, u"/home/ana/remote ana@host:"_qs,
                           u"/mnt/backup /dev/sdd2"_qs, u"/opt/cloud remote:"_qs}));
}

TEST_F(DiskFileSystemTest, VolumesAreNamedByLabelOrFolder)
{
    folder("share");
    folder("labels");
    link("/dev/fixture-disk", "labels/My\\x20Disk");
    QFile table(path("mountinfo"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("1 0 8:1 / / rw - ext4 /dev/fixture-disk rw\n"
                "2 1 0:40 / "
                + native(path("share"))
                + " rw - nfs4 server:/share rw\n"
                  "3 1 0:41 / /missing/mount rw - nfs4 server:/gone rw\n");
    table.close();

    DiskFileSystem::Environment environment{pathsFor(path("home"))};
    environment.mountInfo = path("mountinfo");
    environment.labels = path("labels");
    const auto volumes = offGuiThread([&] { return DiskFileSystem(environment).volumes({}); });
    ASSERT_EQ(volumes.size(), 2) << "a mount point that cannot be read is left out";
    EXPECT_EQ(volumes[0].id, u"/"_qs);
    EXPECT_EQ(volumes[0].name, u"My Disk"_qs);
    EXPECT_EQ(volumes[0].displayName, u"My Disk"_qs);
    EXPECT_EQ(volumes[1].id, path("share"));
    EXPECT_EQ(volumes[1].displayName, u"share"_qs);

    environment.labels = path("no-labels");
    const auto unlabelled = offGuiThread([&] { return DiskFileSystem(environment).volumes({}); });
    ASSERT_FALSE(unlabelled.isEmpty());
    EXPECT_EQ(unlabelled[0].displayName, qv::L::string(QStringLiteral("explorer.volume.root")));

    environment.mountInfo = path("missing-table");
    EXPECT_TRUE(offGuiThread([&] { return DiskFileSystem(environment).volumes({}); }).isEmpty());
}

TEST_F(DiskFileSystemTest, HomeAndStandardFoldersThatExist)
{
    folder("home/Desktop");
    folder("home/Documents");
    folder("home/Pictures");
    DiskFileSystem::Environment environment{pathsFor(path("home"))};
    environment.userFolders = {path("home/Desktop"), path("home/Documents/"), path("home/Downloads"),
                               path("home"),         path("home/Pictures"),   std::nullopt};
    const auto folders = offGuiThread([&] { return DiskFileSystem(environment).homeDirectories({}); });
    QStringList got;
    for (const FileEntry& e : folders)
        got << e.id;
    EXPECT_EQ(got, (QStringList{path("home"), path("home/Desktop"), path("home/Documents"), path("home/Pictures")}));
}

TEST_F(DiskFileSystemTest, SpaceWritabilityAndIdentity)
{
    file("one", "1");
    folder("sub");
    const DiskFileSystem disk = fs();
    const auto free = offGuiThread([&] { return disk.freeSpace(path("one"), {}); });
    const auto capacity = offGuiThread([&] { return disk.volumeCapacity(m_dir.path() + u'/', {}); });
    ASSERT_TRUE(free.has_value());
    ASSERT_TRUE(capacity.has_value());
    EXPECT_LE(quint64(*free), capacity->total());
    EXPECT_FALSE(offGuiThread([&] { return disk.freeSpace(path("missing"), {}); }).has_value());
    EXPECT_FALSE(offGuiThread([&] { return disk.volumeCapacity(path("missing"), {}); }).has_value());
    EXPECT_TRUE(offGuiThread([&] { return disk.isWritable(path("sub"), {}); }));
    EXPECT_FALSE(offGuiThread([&] { return disk.isWritable(path("missing"), {}); }));

    const auto identity = [&](const char* name) {
        return offGuiThread([&] { return disk.itemIdentity(path(name), {}); });
    };
    const auto before = identity("one");
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(::rename(native(path("one")).constData(), native(path("sub/renamed")).constData()), 0);
    EXPECT_EQ(identity("sub/renamed"), before);
    ASSERT_EQ(::link(native(path("sub/renamed")).constData(), native(path("hard")).constData()), 0);
    EXPECT_EQ(identity("hard"), before);
    EXPECT_FALSE(identity("one").has_value());
    link("sub/renamed", "soft");
    EXPECT_NE(identity("soft"), before) << "a link is identified as itself";

    const auto volume = [&](const QString& at) { return offGuiThread([&] { return disk.volumeIdentifier(at, {}); }); };
    ASSERT_TRUE(volume(path("hard")).has_value());
    EXPECT_EQ(volume(path("hard")), volume(path("sub")));
    EXPECT_FALSE(volume(path("missing")).has_value());
    EXPECT_EQ(volume(u"/nowhere/quorvelle/phones/Quorvelle-Pixel/DCIM/a.jpg"_qs), u"phone:Quorvelle-Pixel"_qs);
}

TEST_F(DiskFileSystemTest, ABindMountIsAnotherVolume)
{
    // A rename across two mounts fails even on one file system, so they must not share an identifier.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (CI runs as root)";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    folder("source");
    folder("bound");
    file("source/item", "x");
    ASSERT_EQ(::mount(native(path("source")).constData(), native(path("bound")).constData(), nullptr, MS_BIND, nullptr),
              0);
    const DiskFileSystem disk = fs();
    const auto volume = [&](const char* at) {
        return offGuiThread([&] { return disk.volumeIdentifier(path(at), {}); });
    };
    EXPECT_EQ(volume("source/item"), volume("source"));
    EXPECT_EQ(volume("bound/item"), volume("bound"));
    EXPECT_NE(volume("source/item"), volume("bound/item"));
    EXPECT_EQ(offGuiThread([&] { return disk.itemIdentity(path("source/item"), {}); }),
              offGuiThread([&] { return disk.itemIdentity(path("bound/item"), {}); }));
    ASSERT_EQ(::umount(native(path("bound")).constData()), 0);
}

TEST_F(DiskFileSystemTest, UploadStatesInsideAPhoneFolder)
{
    const char* phone = "run/quorvelle/phones/Quorvelle-Pixel";
    folder("run/quorvelle/phones/Quorvelle-Pixel/DCIM/deep");
    file("run/quorvelle/phones/Quorvelle-Pixel/DCIM/a.jpg");
    file("run/quorvelle/phones/Quorvelle-Pixel/DCIM/deep/b.jpg");
    file("run/quorvelle/phones/Quorvelle-Pixel/DCIM/.c.jpg");
    if (!setAttribute(path(phone), DiskFileSystem::uploadAttribute, "done"))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    const QString dcim = path("run/quorvelle/phones/Quorvelle-Pixel/DCIM");
    const DiskFileSystem disk = fs();
    const auto state = [&](const QString& at) { return offGuiThread([&] { return disk.deviceUploadState(at, {}); }); };
    const auto mark = [&](const char* relative, const char* value) {
        ASSERT_TRUE(setAttribute(dcim + u'/' + QString::fromLatin1(relative), DiskFileSystem::uploadAttribute, value));
    };

    EXPECT_EQ(state(dcim), DeviceUploadState::done) << "no mark at all";
    mark(".c.jpg", "failed");
    EXPECT_EQ(state(dcim), DeviceUploadState::done) << "hidden files are not examined";
    mark("deep/b.jpg", "pending");
    EXPECT_EQ(state(dcim), DeviceUploadState::pending);
    EXPECT_EQ(state(dcim + u"/deep/b.jpg"), DeviceUploadState::pending);
    EXPECT_EQ(state(dcim + u"/a.jpg"), DeviceUploadState::done);
    mark("a.jpg", "failed");
    EXPECT_EQ(state(dcim), DeviceUploadState::failed) << "a failure wins over a pending file";
    EXPECT_EQ(state(dcim + u"/gone.jpg"), DeviceUploadState::failed) << "what cannot be read never counts as done";
    EXPECT_EQ(state(path("outside/missing.jpg")), DeviceUploadState::notApplicable);
    EXPECT_EQ(state(path("run/quorvelle/phones")), DeviceUploadState::notApplicable);
}

TEST_F(DiskFileSystemTest, AFolderWithoutReadPermissionAsAnUnprivilegedUser)
{
    folder("locked");
    file("locked/inside");
    ASSERT_EQ(::chmod(native(path("locked")).constData(), 0700), 0);
    QStringList command{QVCTL_PATH, QStringLiteral("explorer"), QStringLiteral("fs"), QStringLiteral("list"),
                        path("locked")};
    QString program = command.takeFirst();
    if (::geteuid() == 0) {
        command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), program}
                  + command;
        program = QStringLiteral("setpriv");
    } else {
        ASSERT_EQ(::chmod(native(path("locked")).constData(), 0), 0);
    }
    QProcess p;
    p.start(program, command);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray(R"({"error":"permissionDenied"})"));
    ::chmod(native(path("locked")).constData(), 0700);
}

}  // namespace
