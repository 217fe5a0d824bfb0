#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "OffGuiThread.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"
#include "RawTree.h"

using namespace qv::explorer;
using qv::Expected;
using qv::Unexpected;

namespace {

using qv::explorer::test::native;
using qv::explorer::test::offGuiThread;

class DiskChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(::chmod(native(m_dir.path()).constData(), 0755), 0);
    }

    QString path(const char* relative) const { return m_dir.path() + u'/' + QString::fromUtf8(relative); }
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
    QByteArray contents(const char* relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const char* relative) const
    {
        struct stat st {};
        return ::lstat(native(path(relative)).constData(), &st) == 0;
    }
    QStringList names(const char* relative) const
    {
        return QDir(path(relative))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    void setTime(const char* relative, qint64 seconds, long nanos) const
    {
        const struct timespec t[2] = {{seconds, nanos}, {seconds, nanos}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native(path(relative)).constData(), t, AT_SYMLINK_NOFOLLOW), 0);
    }

    DiskFileSystem::Environment environment() const
    {
        DiskFileSystem::Environment e{PlatformPaths(PlatformPaths::Folders{
            path("home"), path("data"), std::nullopt, std::nullopt, QStringLiteral("ana"), std::nullopt})};
        return e;
    }

    using Change = Expected<void, ChangeFailure>;
    static Change error(OperationError e) { return Unexpected(ChangeFailure(e)); }

    QTemporaryDir m_dir;
};

TEST_F(DiskChangesTest, NewItemsNeverReplace)
{
    folder("box");
    file("box/old.txt", "old");
    link("old.txt", "box/toOld");
    file("plain");
    const DiskFileSystem fs(environment());
    struct Case {
        const char* what;
        std::function<Change()> run;
        Change want;
    };
    const std::vector<Case> cases{
        {"new file", [&] { return fs.createFile(path("box/new"), {}); }, Change()},
        {"file over a file", [&] { return fs.createFile(path("box/old.txt"), {}); },
         error(OperationError::destinationExists)},
        {"file over a folder", [&] { return fs.createFile(path("box"), {}); },
         error(OperationError::destinationExists)},
        {"file over a link", [&] { return fs.createFile(path("box/toOld"), {}); },
         error(OperationError::destinationExists)},
        {"file in a missing folder", [&] { return fs.createFile(path("nowhere/x"), {}); },
         error(OperationError::sourceDisappeared)},
        {"file below a file", [&] { return fs.createFile(path("plain/x"), {}); },
         error(OperationError::sourceDisappeared)},
        {"written file", [&] { return fs.write("bytes", path("box/written"), {}); }, Change()},
        {"written over a file", [&] { return fs.write("new", path("box/old.txt"), {}); },
         error(OperationError::destinationExists)},
        {"folder", [&] { return fs.createDirectory(path("box/sub"), {}); }, Change()},
        {"folder over a file", [&] { return fs.createDirectory(path("box/old.txt"), {}); },
         error(OperationError::destinationExists)},
        {"folder two levels down", [&] { return fs.createDirectory(path("box/a/b"), {}); },
         error(OperationError::sourceDisappeared)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offGuiThread(c.run), c.want) << c.what;
    EXPECT_EQ(contents("box/new"), QByteArray());
    EXPECT_EQ(contents("box/written"), QByteArray("bytes"));
    EXPECT_EQ(contents("box/old.txt"), QByteArray("old"));
    EXPECT_FALSE(exists("box/a"));
    EXPECT_TRUE(QFileInfo(path("box/sub")).isDir());
}

TEST_F(DiskChangesTest, CopiesAndMovesKeepWhatIsThere)
{
    file("a.txt", "source");
    file("b.txt", "existing");
    folder("full/inner");
    file("full/inner/x", "x");
    folder("empty");
    const DiskFileSystem fs(environment());

    EXPECT_EQ(offGuiThread([&] { return fs.copyItem(path("a.txt"), path("b.txt"), {}); }),
              error(OperationError::destinationExists));
    EXPECT_EQ(contents("b.txt"), QByteArray("existing"));
    EXPECT_EQ(offGuiThread([&] { return fs.moveItem(path("a.txt"), path("b.txt"), {}); }),
              error(OperationError::destinationExists));
    EXPECT_EQ(contents("b.txt"), QByteArray("existing"));
    EXPECT_EQ(offGuiThread([&] { return fs.moveItem(path("full"), path("empty"), {}); }),
              error(OperationError::destinationExists));
    EXPECT_EQ(names("full"), QStringList{u"inner"_qs});
    EXPECT_TRUE(names("empty").isEmpty());
    EXPECT_EQ(offGuiThread([&] { return fs.copyItem(path("full"), path("missing/full"), {}); }),
              error(OperationError::sourceDisappeared));
    EXPECT_EQ(offGuiThread([&] { return fs.copyItem(path("missing"), path("new"), {}); }),
              error(OperationError::sourceDisappeared));

    ASSERT_EQ(offGuiThread([&] { return fs.moveItem(path("a.txt"), path("full/moved.txt"), {}); }), Change());
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_EQ(contents("full/moved.txt"), QByteArray("source"));
    EXPECT_EQ(names(""), (QStringList{u"b.txt"_qs, u"empty"_qs, u"full"_qs}));
}

// The copy tells each file's close before the file counts as copied: a phone answers that close only once it has
// the file, and the wait is shown as such.
TEST_F(DiskChangesTest, ACopyTellsEachFilesCloseBeforeTheFileCounts)
{
    folder("tree/inner");
    file("tree/um ç.txt", QByteArray(3000, 'u'));
    file("tree/inner/dois", QByteArray(5, 'd'));
    const DiskFileSystem fs(environment());
    class Told final : public CopyObserver {
    public:
        void written(qint64 bytes, qint64 items) override
        {
            if (bytes > 0)
                bytesSinceClose += bytes;
            if (items > 0)
                said << QStringLiteral("item after %1 bytes").arg(closedBytes);
        }
        void sending() override
        {
            closedBytes = bytesSinceClose;
            bytesSinceClose = 0;
            said << QStringLiteral("close");
        }
        QStringList said;
        qint64 bytesSinceClose = 0;
        qint64 closedBytes = 0;
    } told;
    ASSERT_EQ(offGuiThread([&] { return fs.copyItemObserved(path("tree"), path("copy"), told, {}); }), Change());
    QStringList files = told.said;
    // The two files come in the folder's own order; each is closed, then counted, with all its bytes written.
    ASSERT_EQ(files.size(), 4) << files.join(u", ").toStdString();
    EXPECT_EQ(files[0], u"close"_qs);
    EXPECT_EQ(files[2], u"close"_qs);
    QStringList counted{files[1], files[3]};
    counted.sort();
    EXPECT_EQ(counted, (QStringList{u"item after 3000 bytes"_qs, u"item after 5 bytes"_qs}));
    EXPECT_EQ(contents("copy/um ç.txt"), QByteArray(3000, 'u'));
}

TEST_F(DiskChangesTest, ACopiedTreeKeepsLinksTimesTagsAndFifos)
{
    folder("tree/sub");
    file("tree/sub/data", QByteArray(100'000, 'q'));
    link("sub/data", "tree/link");
    link("../nowhere", "tree/dangling");
    ASSERT_EQ(::mkfifo(native(path("tree/pipe")).constData(), 0640), 0);
    ASSERT_EQ(::chmod(native(path("tree/sub/data")).constData(), 0751), 0);
    const bool tagged =
        ::setxattr(native(path("tree/sub/data")).constData(), DiskFileSystem::tagsAttribute, "Red", 3, 0) == 0;
    setTime("tree/sub/data", 1'600'000'000, 123'456'789);
    setTime("tree/sub", 1'500'000'000, 987'654'321);
    setTime("tree/link", 1'400'000'000, 5);

    const DiskFileSystem fs(environment());
    ASSERT_EQ(offGuiThread([&] { return fs.copyItem(path("tree"), path("copy"), {}); }), Change());
    EXPECT_EQ(names(""), (QStringList{u"copy"_qs, u"tree"_qs})) << "no temporary item is left";

    struct stat a {};
    struct stat b {};
    const auto both = [&](const char* relative) {
        const QByteArray from = native(path("tree/") + QString::fromUtf8(relative));
        const QByteArray to = native(path("copy/") + QString::fromUtf8(relative));
        return ::lstat(from.constData(), &a) == 0 && ::lstat(to.constData(), &b) == 0;
    };
    for (const char* item : {"sub", "sub/data", "link", "dangling", "pipe"}) {
        ASSERT_TRUE(both(item)) << item;
        EXPECT_EQ(a.st_mode, b.st_mode) << item;
        EXPECT_EQ(a.st_size, b.st_size) << item;
        EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec) << item;
        EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec) << item;
        EXPECT_TRUE(offGuiThread([&] {
            return fs.verify(path("tree/") + QString::fromUtf8(item), path("copy/") + QString::fromUtf8(item), {});
        })) << item;
    }
    EXPECT_EQ(QFile::symLinkTarget(path("copy/link")), path("copy/sub/data"));
    EXPECT_EQ(contents("copy/sub/data"), QByteArray(100'000, 'q'));
    if (tagged) {
        char value[8] = {};
        EXPECT_EQ(
            ::getxattr(native(path("copy/sub/data")).constData(), DiskFileSystem::tagsAttribute, value, sizeof value),
            3);
        EXPECT_STREQ(value, "Red");
    }
    EXPECT_TRUE(offGuiThread([&] { return fs.verify(path("tree"), path("copy"), {}); }));
}

// A file is copied as an unnamed file that gets its name once whole; whatever the way, the copy is the file.
TEST_F(DiskChangesTest, ASingleFileKeepsItsBytesModeTimesAndTags)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Case> cases{{"empty", {}},
                                  {"small", QByteArray("small file")},
                                  {"past the plain-copy size", QByteArray(3 * 1024 * 1024 + 7, 'z')}};
    const DiskFileSystem fs(environment());
    int n = 0;
    for (const Case& c : cases) {
        const QByteArray fromName = "caf\xc3\xa9 " + QByteArray::number(++n);
        const QByteArray toName = fromName + " copy";
        const char* from = fromName.constData();
        const char* to = toName.constData();
        file(from, c.bytes);
        ASSERT_EQ(::chmod(native(path(from)).constData(), 0640), 0);
        const bool tagged =
            ::setxattr(native(path(from)).constData(), DiskFileSystem::tagsAttribute, "Blue", 4, 0) == 0;
        setTime(from, 1'600'000'000, 123'456'789);
        ASSERT_EQ(offGuiThread([&] { return fs.copyItem(path(from), path(to), {}); }), Change()) << c.what;
        EXPECT_EQ(contents(to), c.bytes) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat(native(path(to)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
        EXPECT_EQ(st.st_nlink, 1u) << c.what;
        EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000) << c.what;
        EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'789) << c.what;
        if (tagged) {
            char value[8] = {};
            EXPECT_EQ(::getxattr(native(path(to)).constData(), DiskFileSystem::tagsAttribute, value, sizeof value), 4)
                << c.what;
        }
        // Copied again onto its own copy: refused, and the copy stays as it was.
        EXPECT_EQ(offGuiThread([&] { return fs.copyItem(path(from), path(to), {}); }),
                  error(OperationError::destinationExists))
            << c.what;
        EXPECT_EQ(contents(to), c.bytes) << c.what;
    }
    EXPECT_EQ(names("").size(), 6) << "no temporary item is left";
}

// Naming the unnamed file goes through /proc, which needs no privilege: an ordinary user's copy works.
TEST_F(DiskChangesTest, AnUnprivilegedUsersFileCopyIsNamed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user (CI runs as root)";
    file("item", "for everyone");
    folder("open");
    ASSERT_EQ(::chmod(native(path("")).constData(), 0755), 0);
    ASSERT_EQ(::chmod(native(path("item")).constData(), 0644), 0);
    ASSERT_EQ(::chmod(native(path("open")).constData(), 0777), 0);
    QProcess p;
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
             QVCTL_PATH, QStringLiteral("explorer"), QStringLiteral("fs"), QStringLiteral("copy"),
             path("item"), path("open/item")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << p.readAllStandardOutput().toStdString();
    EXPECT_EQ(contents("open/item"), QByteArray("for everyone"));
    EXPECT_EQ(names("open"), QStringList{u"item"_qs});
}

TEST_F(DiskChangesTest, VerificationMeasures)
{
    file("src", "12345");
    file("same", "12345");
    file("longer", "123456");
    folder("dirA/deep");
    file("dirA/f", "abc");
    file("dirA/deep/z", "zzz");
    folder("dirB/other");
    file("dirB/f", "xyz");
    folder("dirC/deep");
    file("dirC/f", "abc");
    file("dirC/.extra");
    link("target-text", "linkA");
    link("target-text", "linkB");
    link("other-text", "linkC");
    setTime("src", 1'700'000'000, 0);
    setTime("longer", 1'700'000'000, 0);
    const DiskFileSystem fs(environment());
    struct Case {
        const char* what;
        const char* destination;
        qint64 seconds;
        long nanos;
        const char* source;
        bool want;
    };
    const std::vector<Case> cases{
        {"equal", "same", 1'700'000'000, 0, "src", true},
        {"0.999 s later", "same", 1'700'000'000, 999'000'000, "src", true},
        {"1 s later", "same", 1'700'000'001, 0, "src", false},
        {"0.999 s earlier", "same", 1'699'999'999, 1'000'000, "src", true},
        {"one byte more", "longer", 0, 0, "src", false},
        {"missing", "missing", 0, 0, "src", false},
        {"a file for a folder", "same", 1'700'000'000, 0, "dirA", false},
        {"same first level", "dirB", 0, 0, "dirA", true},
        {"an extra hidden file", "dirC", 0, 0, "dirA", false},
        {"equal link texts, dangling", "linkB", 0, 0, "linkA", true},
        {"other link text", "linkC", 0, 0, "linkA", false},
        {"a file for a link", "same", 1'700'000'000, 0, "linkA", false},
    };
    for (const Case& c : cases) {
        if (c.seconds != 0)
            setTime(c.destination, c.seconds, c.nanos);
        EXPECT_EQ(offGuiThread([&] { return fs.verify(path(c.source), path(c.destination), {}); }), c.want) << c.what;
    }

    const std::vector<std::pair<const char*, std::chrono::nanoseconds>> tolerances{{"ext4", std::chrono::seconds(1)},
                                                                                   {"vfat", std::chrono::seconds(2)},
                                                                                   {"msdos", std::chrono::seconds(2)},
                                                                                   {"tmpfs", std::chrono::seconds(1)},
                                                                                   {"", std::chrono::seconds(1)}};
    for (const auto& [type, want] : tolerances)
        EXPECT_EQ(DiskFileSystem::modificationTolerance(QString::fromLatin1(type)), want) << type;
}

TEST_F(DiskChangesTest, AStoppedCopyLeavesNothing)
{
    file("big", QByteArray(64 * 1024, 'b'));
    std::stop_source stop;
    auto e = environment();
    e.copyChunkBytes = 4096;
    int chunks = 0;
    e.chunkCopied = [&] {
        ++chunks;
        stop.request_stop();
    };
    const DiskFileSystem fs(e);
    EXPECT_EQ(offGuiThread([&] { return fs.copyItem(path("big"), path("copy"), stop.get_token()); }),
              Change(Unexpected(ChangeFailure(Cancelled{}))));
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(names(""), QStringList{u"big"_qs});
}

TEST_F(DiskChangesTest, AttributesOfTheItemItself)
{
    file("tool");
    ASSERT_EQ(::chmod(native(path("tool")).constData(), 04755), 0);
    const DiskFileSystem fs(environment());
    const auto a = offGuiThread([&] { return fs.attributes(path("tool"), {}); });
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->posixPermissions, 0755);
    EXPECT_TRUE(a->ownerName.has_value());
    EXPECT_TRUE(a->groupName.has_value());
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(native(path("tool")).constData(), 0, 54'321), 0);
        const auto foreign = offGuiThread([&] { return fs.attributes(path("tool"), {}); });
        ASSERT_TRUE(foreign.has_value());
        EXPECT_EQ(foreign->ownerName, u"root"_qs);
        EXPECT_FALSE(foreign->groupName.has_value()) << "a group without an entry has no name";
    }
    EXPECT_EQ(offGuiThread([&] { return fs.attributes(path("missing"), {}); }).error(),
              ChangeFailure(OperationError::sourceDisappeared));
}

// The trash info file's grammar: the group header, a percent-encoded path and a local date to the second.
void expectTrashInfo(const QString& infoPath, const QString& recordedPath)
{
    QFile info(infoPath);
    ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << infoPath.toStdString();
    const QStringList lines = QString::fromUtf8(info.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], u"[Trash Info]"_qs);
    EXPECT_EQ(lines[1], u"Path="_qs + QString::fromLatin1(QUrl::toPercentEncoding(recordedPath, "/")));
    EXPECT_TRUE(
        QRegularExpression(u"^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"_qs).match(lines[2]).hasMatch())
        << lines[2].toStdString();
}

TEST_F(DiskChangesTest, TheHomeTrash)
{
    folder("data");
    folder("one");
    folder("two");
    file("one/my report.txt", "1");
    file("two/my report.txt", "2");
    const DiskFileSystem fs(environment());
    const auto first = offGuiThread([&] { return fs.trashItem(path("one/my report.txt/"), {}); });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, path("data/Trash/files/my report.txt"));
    expectTrashInfo(path("data/Trash/info/my report.txt.trashinfo"), path("one/my report.txt"));
    const auto second = offGuiThread([&] { return fs.trashItem(path("two/my report.txt"), {}); });
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, path("data/Trash/files/my report (2).txt"));
    EXPECT_EQ(contents("data/Trash/files/my report (2).txt"), QByteArray("2"));
    expectTrashInfo(path("data/Trash/info/my report (2).txt.trashinfo"), path("two/my report.txt"));

    if (!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty()) {
        QProcess list;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        list.setProcessEnvironment(env);
        list.start(QStringLiteral("trash-list"), QStringList{});
        ASSERT_TRUE(list.waitForFinished(60000));
        const QString out = QString::fromUtf8(list.readAllStandardOutput());
        EXPECT_TRUE(out.contains(path("one/my report.txt"))) << out.toStdString();
        EXPECT_TRUE(out.contains(path("two/my report.txt"))) << out.toStdString();
    } else {
        ADD_FAILURE() << "trash-list (trash-cli) is missing: scripts/deps installs it";
    }

    // Put back: the item leaves the trash and so does its record; undoing that writes the record again.
    ASSERT_EQ(offGuiThread([&] { return fs.moveItem(*first, path("one/my report.txt"), {}); }), Change());
    EXPECT_FALSE(exists("data/Trash/info/my report.txt.trashinfo"));
    ASSERT_EQ(offGuiThread([&] { return fs.moveItem(path("one/my report.txt"), *first, {}); }), Change());
    expectTrashInfo(path("data/Trash/info/my report.txt.trashinfo"), path("one/my report.txt"));
    // Emptying removes the record too.
    ASSERT_TRUE(offGuiThread([&] { return fs.removeItem(*second, {}); }).has_value());
    EXPECT_EQ(names("data/Trash/info"), QStringList{u"my report.txt.trashinfo"_qs});
}

// What trash-cli makes of the home trash under `dataHome`: its listing, or its restore of item 0 below `folder`.
QByteArray runTrashCli(const QString& program, const QStringList& arguments, const QString& dataHome,
                       const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "<failed> " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

TEST_F(DiskChangesTest, TrashRecordsHoldTheNamesBytesAsOtherProgramsReadThem)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty())
        << "trash-list (trash-cli) is missing: scripts/deps installs it";
    folder("data");
    folder("box");
    const QByteArray box = native(path("box"));
    const QByteArray accented = QStringLiteral("café report.txt").toUtf8();
    const QByteArray latin1 = "bad\xff name.txt";
    const QByteArray folderName = QStringLiteral("pasta ção").toUtf8();
    for (const QByteArray& name : {accented, latin1}) {
        const int fd = ::open(QByteArray(box + '/' + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(QByteArray(box + '/' + folderName).constData(), 0755), 0);
    const DiskFileSystem fs(environment());
    QList<QString> trashed;
    for (const QByteArray& name : {accented, latin1, folderName}) {
        const auto t =
            offGuiThread([&] { return fs.trashItem(qv::FileNameCodec::decode(QByteArray(box + '/' + name)), {}); });
        ASSERT_TRUE(t.has_value()) << name.toStdString();
        trashed.append(*t);
    }
    // The record holds the bytes percent-encoded one by one.
    QFile record(path("data/Trash/info/") + u"café report.txt.trashinfo"_qs);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        record.readAll().contains(QByteArray("\nPath=" + box.toPercentEncoding("/") + "/caf%C3%A9%20report.txt\n")));
    const int latin1Info =
        ::open(QByteArray(native(path("data/Trash/info")) + '/' + latin1 + ".trashinfo").constData(), O_RDONLY);
    ASSERT_GE(latin1Info, 0);
    char text[4096] = {};
    ASSERT_GT(::read(latin1Info, text, sizeof text - 1), 0);
    ::close(latin1Info);
    EXPECT_TRUE(QByteArray(text).contains("/bad%FF%20name.txt\n")) << text;

    // trash-cli reads the same names back (it shows a byte that is no text as U+FFFD).
    const QString listed = QString::fromUtf8(runTrashCli(u"trash-list"_qs, {}, path("data")));
    EXPECT_TRUE(listed.contains(u' ' + path("box/café report.txt") + u'\n')) << listed.toStdString();
    EXPECT_TRUE(listed.contains(u' ' + path("box/bad\uFFFD name.txt") + u'\n')) << listed.toStdString();
    EXPECT_TRUE(listed.contains(u' ' + path("box/pasta ção") + u'\n')) << listed.toStdString();

    // Our put back takes the item, its record and its cached folder size out of the trash.
    {
        QFile sizes(path("data/Trash/directorysizes"));
        ASSERT_TRUE(sizes.open(QIODevice::WriteOnly));
        sizes.write("4096 1700000000 pasta%20%C3%A7%C3%A3o\n12 1700000000 other\n");
    }
    ASSERT_EQ(offGuiThread([&] { return fs.moveItem(trashed[2], path("box/pasta ção"), {}); }), Change());
    EXPECT_EQ(contents("data/Trash/directorysizes"), QByteArray("12 1700000000 other\n"));
    ASSERT_EQ(offGuiThread([&] {
                  return fs.moveItem(trashed[1], qv::FileNameCodec::decode(QByteArray(box + '/' + latin1)), {});
              }),
              Change());
    EXPECT_FALSE(exists("data/Trash/info/pasta ção.trashinfo"));
    EXPECT_EQ(names("data/Trash/info"), QStringList{u"café report.txt.trashinfo"_qs});

    // trash-cli puts the other one back under its own name.
    const QByteArray restored = runTrashCli(u"trash-restore"_qs, {path("box")}, path("data"), QByteArray("0\n"));
    EXPECT_FALSE(restored.startsWith("<failed>")) << restored.toStdString();
    EXPECT_TRUE(exists("box/café report.txt"));
    EXPECT_TRUE(names("data/Trash/files").isEmpty());
    qv::explorer::test::removeRawTree(box);
}

TEST_F(DiskChangesTest, ANameTooLongForItsTrashRecordIsShortenedAndRecordedWhole)
{
    folder("data");
    folder("box");
    // 250 bytes: the name fits the file system, the record's file name (name + ".trashinfo") would not.
    const QString name = QString(123, u'é') + u".txt"_qs;
    ASSERT_EQ(native(name).size(), 250);
    file(("box/" + name.toStdString()).c_str(), "long");
    const DiskFileSystem fs(environment());
    QStringList trashed;
    for (int twice = 0; twice < 2; ++twice) {
        const auto t = offGuiThread([&] { return fs.trashItem(path("box/") + name, {}); });
        ASSERT_TRUE(t.has_value()) << int(std::get<OperationError>(t.error()));
        trashed.append(*t);
        file(("box/" + name.toStdString()).c_str(), "again");
    }
    EXPECT_NE(trashed[0], trashed[1]);
    const QStringList records = names("data/Trash/info");
    ASSERT_EQ(records.size(), 2);
    for (const QString& t : trashed) {
        const QString leaf = t.section(u'/', -1);
        EXPECT_TRUE(leaf.endsWith(u".txt"_qs)) << leaf.toStdString();
        EXPECT_LE(native(leaf).size() + 10, 255);
        EXPECT_TRUE(records.contains(leaf + u".trashinfo"_qs)) << leaf.toStdString();
        QFile record(path("data/Trash/info/") + leaf + u".trashinfo"_qs);
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        EXPECT_TRUE(record.readAll().contains(
            QByteArray("\nPath=" + native(path("box/") + name).toPercentEncoding("/") + "\n")));
    }
    const QString listed = QString::fromUtf8(runTrashCli(u"trash-list"_qs, {}, path("data")));
    EXPECT_EQ(listed.count(u' ' + path("box/") + name + u'\n'), 2) << listed.toStdString();
}

TEST_F(DiskChangesTest, StagingLeftByAKilledCopyIsSweptByTheNextCopyIntoItsFolder)
{
    folder("dest");
    file("source.txt", "new");
    const qint64 hourAgo = ::time(nullptr) - 3600;
    // Left by a killed run: a staging folder with contents, and a staging file.
    folder("dest/.quorvelle-copy-0123456789abcdef/inner");
    file("dest/.quorvelle-copy-0123456789abcdef/inner/big", "partial");
    setTime("dest/.quorvelle-copy-0123456789abcdef", hourAgo, 0);
    file("dest/.quorvelle-copy-00000000000000ff", "partial");
    setTime("dest/.quorvelle-copy-00000000000000ff", hourAgo, 0);
    // Not leftovers: one just made, one another copy holds locked, and names that are not the staging name.
    file("dest/.quorvelle-copy-00000000000000aa", "fresh");
    folder("dest/.quorvelle-copy-00000000000000bb");
    setTime("dest/.quorvelle-copy-00000000000000bb", hourAgo, 0);
    const int held = ::open(native(path("dest/.quorvelle-copy-00000000000000bb")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const char* other : {"dest/.quorvelle-copy-notours", "dest/.quorvelle-copy-0123456789ABCDEF", "dest/kept"}) {
        file(other, "mine");
        setTime(other, hourAgo, 0);
    }

    const DiskFileSystem fs(environment());
    ASSERT_EQ(offGuiThread([&] { return fs.copyItem(path("source.txt"), path("dest/copy.txt"), {}); }), Change());
    ::close(held);
    EXPECT_EQ(names("dest"),
              (QStringList{u".quorvelle-copy-00000000000000aa"_qs, u".quorvelle-copy-00000000000000bb"_qs,
                           u".quorvelle-copy-0123456789ABCDEF"_qs, u".quorvelle-copy-notours"_qs, u"copy.txt"_qs,
                           u"kept"_qs}));
    EXPECT_EQ(contents("dest/copy.txt"), QByteArray("new"));
}

class MountedChangesTest : public DiskChangesTest {
protected:
    void SetUp() override
    {
        DiskChangesTest::SetUp();
        // Mounting needs root and a mount namespace of our own, so nothing outside this process sees the tmpfs.
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root (CI runs as root)";
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        folder("mnt");
        ASSERT_EQ(::mount("tmpfs", native(path("mnt")).constData(), "tmpfs", 0, "size=8m,mode=0755"), 0);
        m_mounted = true;
    }
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(native(path("mnt")).constData(), MNT_DETACH);
    }

    bool m_mounted = false;
};

TEST_F(MountedChangesTest, AMoveBetweenMountsCopiesChecksAndRemoves)
{
    folder("tree/sub");
    file("tree/sub/f", "content");
    file("single", "one");
    const DiskFileSystem fs(environment());
    ASSERT_EQ(offGuiThread([&] { return fs.moveItem(path("tree"), path("mnt/tree"), {}); }), Change());
    EXPECT_FALSE(exists("tree"));
    EXPECT_EQ(contents("mnt/tree/sub/f"), QByteArray("content"));
    ASSERT_EQ(offGuiThread([&] { return fs.moveItem(path("single"), path("mnt/single"), {}); }), Change());
    EXPECT_FALSE(exists("single"));
    EXPECT_EQ(names("mnt"), (QStringList{u"single"_qs, u"tree"_qs}));
}

TEST_F(MountedChangesTest, AFileCopiedOntoAnotherVolumeIsWholeAndAlone)
{
    file("single", QByteArray(100'000, 's'));
    const DiskFileSystem fs(environment());
    ASSERT_EQ(offGuiThread([&] { return fs.copyItem(path("single"), path("mnt/single"), {}); }), Change());
    EXPECT_EQ(contents("mnt/single"), QByteArray(100'000, 's'));
    EXPECT_EQ(names("mnt"), QStringList{u"single"_qs});
    EXPECT_TRUE(offGuiThread([&] { return fs.verify(path("single"), path("mnt/single"), {}); }));
}

TEST_F(MountedChangesTest, TheVolumeTrashAndItsRefusals)
{
    file("mnt/item", "x");
    const QByteArray uid = QByteArray::number(::geteuid());
    const DiskFileSystem fs(environment());
    const auto trashed = offGuiThread([&] { return fs.trashItem(path("mnt/item"), {}); });
    ASSERT_TRUE(trashed.has_value());
    EXPECT_EQ(*trashed, path("mnt/.Trash-") + QString::fromLatin1(uid) + u"/files/item"_qs);
    expectTrashInfo(path("mnt/.Trash-") + QString::fromLatin1(uid) + u"/info/item.trashinfo"_qs, u"item"_qs);

    // A trash folder that is a link is not the user's: refused, and nothing moves.
    ASSERT_EQ(::umount(native(path("mnt")).constData()), 0);
    ASSERT_EQ(::mount("tmpfs", native(path("mnt")).constData(), "tmpfs", 0, "size=8m,mode=0755"), 0);
    folder("elsewhere");
    file("mnt/item", "x");
    ASSERT_EQ(::symlink(native(path("elsewhere")).constData(),
                        QByteArray(native(path("mnt")) + "/.Trash-" + uid).constData()),
              0);
    EXPECT_EQ(offGuiThread([&] { return fs.trashItem(path("mnt/item"), {}); }).error(),
              ChangeFailure(OperationError::trashUnavailable));
    EXPECT_TRUE(exists("mnt/item"));
    EXPECT_TRUE(names("elsewhere").isEmpty());

    // A read-only volume has no trash to offer.
    ASSERT_EQ(::mount(nullptr, native(path("mnt")).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ::unlink(QByteArray(native(path("mnt")) + "/.Trash-" + uid).constData());
    EXPECT_EQ(offGuiThread([&] { return fs.trashItem(path("mnt/item"), {}); }).error(),
              ChangeFailure(OperationError::trashUnavailable));
    EXPECT_TRUE(exists("mnt/item"));
}

TEST_F(DiskChangesTest, CopyIntoAReadOnlyFolderAsAnUnprivilegedUser)
{
    file("item", "x");
    folder("locked");
    ASSERT_EQ(::chmod(native(path("locked")).constData(), 0555), 0);
    QStringList command{QStringLiteral("explorer"), QStringLiteral("fs"), QStringLiteral("copy"), path("item"),
                        path("locked/item")};
    QString program = QVCTL_PATH;
    if (::geteuid() == 0) {
        command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), program}
                  + command;
        program = QStringLiteral("setpriv");
    }
    QProcess p;
    p.start(program, command);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray(R"({"error":"permissionDenied"})"));
    EXPECT_TRUE(names("locked").isEmpty());
}

TEST_F(DiskChangesTest, ANewAccountWithoutADataFolderTrashesIntoItsHomeTrash)
{
    // An unprivileged user whose home holds nothing yet: no ~/.local, no XDG_DATA_HOME.
    folder("newhome");
    folder("box");
    file("box/note.txt", "x");
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? 65534 : ::geteuid();
    if (root) {
        for (const char* item : {"newhome", "box", "box/note.txt"})
            ASSERT_EQ(::chown(native(path(item)).constData(), user, user), 0);
    }
    QStringList command{QStringLiteral("-u"),          QStringLiteral("XDG_DATA_HOME"),
                        u"HOME="_qs + path("newhome"), QVCTL_PATH,
                        QStringLiteral("explorer"),    QStringLiteral("fs"),
                        QStringLiteral("trash"),       path("box/note.txt")};
    QString program = QStringLiteral("env");
    if (root) {
        command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), QStringLiteral("env")}
                  + command;
        program = QStringLiteral("setpriv");
    }
    QProcess p;
    p.start(program, command);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(u"result"_qs).toString(),
              path("newhome/.local/share/Trash/files/note.txt"));
    EXPECT_FALSE(exists("box/note.txt"));
    EXPECT_TRUE(exists("newhome/.local/share/Trash/info/note.txt.trashinfo"));
    for (const char* made : {"newhome/.local", "newhome/.local/share", "newhome/.local/share/Trash"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(native(path(made)).constData(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
        EXPECT_EQ(st.st_uid, user) << made;
    }
}

}  // namespace
