#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <thread>

#include "Common/LogCapture.h"
#include "ExplorerCore/ArchiveOperation.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/PathClipboard.h"
#include "ExplorerCore/ZipArchiver.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "RawTree.h"

namespace qv::explorer {
namespace {

TEST(ArchiveNameTest, namesOfTheArchive)
{
    struct Case {
        QStringList sources;
        QStringList existing;
        const char* name;
    };
    const std::vector<Case> cases{
        {{}, {}, "Arquivo.zip"},
        {{u"/Users/ana/report.pdf"_qs}, {}, "report.zip"},
        {{u"/Users/ana/report.pdf"_qs}, {u"report.zip"_qs}, "report (2).zip"},
        {{u"/Users/ana/Photos/"_qs}, {}, "Photos.zip"},
        {{u"/Users/ana/.bashrc"_qs}, {}, ".bashrc.zip"},
        {{u"/p/Photos.2024"_qs}, {}, "Photos.zip"},
        {{u"/p/Photos.2024/a"_qs, u"/p/Photos.2024/b"_qs}, {}, "Photos.2024.zip"},
        {{u"/Users/ana/Trip 2024/a.jpg"_qs, u"/Users/ana/Trip 2024/b.jpg"_qs}, {}, "Trip 2024.zip"},
        {{u"/a/b/f"_qs, u"/a/c/g"_qs}, {}, "a.zip"},
        {{u"/x"_qs, u"/y"_qs}, {}, "Arquivo.zip"},
        {{u"/"_qs}, {}, "Arquivo.zip"},
        {{u"/A/b/f"_qs, u"/a/b/g"_qs}, {}, "Arquivo.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sources.join(u' ').toStdString());
        EXPECT_EQ(ArchiveOperation::archiveName(c.sources, QSet<QString>(c.existing.begin(), c.existing.end())),
                  QString::fromUtf8(c.name));
    }
}

TEST(PathClipboardTest, shellQuotedLines)
{
    struct Case {
        QStringList paths;
        const char* text;
    };
    const std::vector<Case> cases{
        {{}, ""},
        {{u"/tmp/it's"_qs}, "'/tmp/it'\\''s'"},
        {{u"/a b"_qs, u"/c"_qs}, "'/a b'\n'/c'"},
        {{u"/Users/ana/Photos/"_qs}, "'/Users/ana/Photos'"},
        {{u"/"_qs}, "'/'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PathClipboard::text(c.paths), QString::fromUtf8(c.text));
    }
}

/// The operation over the in-memory file system and the recording archiver.
class ArchiveOperationTest : public ::testing::Test {
protected:
    ArchiveOperationTest()
    {
        fs->add(u"/home/ana/report.pdf"_qs, false, 10);
        fs->add(u"/home/ana/Photos"_qs, true);
        fs->add(u"/home/out"_qs, true);
        archiver->setFileSystem(fs);
    }
    OperationReport run(const QStringList& sources)
    {
        ArchiveOperation op(sources, u"/home/out"_qs, fs, archiver);
        return op.run([this](const OperationProgress& p) { steps.append(p); }, {});
    }
    static OperationReport failed(const QStringList& sources, OperationError error)
    {
        OperationReport report;
        for (const QString& s : sources)
            report.outcomes.append(ItemOutcome{s, std::nullopt, error});
        return report;
    }

    std::shared_ptr<FakeFileSystem> fs = std::make_shared<FakeFileSystem>();
    std::shared_ptr<FakeArchiver> archiver = std::make_shared<FakeArchiver>();
    QList<OperationProgress> steps;
};

TEST_F(ArchiveOperationTest, noSourcesDoNothing)
{
    EXPECT_EQ(run({}), OperationReport{});
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_TRUE(archiver->calls().isEmpty());
}

TEST_F(ArchiveOperationTest, aTakenNameGivesTheNextFreeOneAndProgressComesTwice)
{
    fs->add(u"/home/out/report.zip"_qs, false, 3);
    const QStringList sources{u"/home/ana/report.pdf"_qs, u"/home/ana/Photos"_qs};
    ArchiveOperation single({sources[0]}, u"/home/out"_qs, fs, archiver);
    const OperationReport report = single.run([this](const OperationProgress& p) { steps.append(p); }, {});
    ASSERT_EQ(report.outcomes.size(), 1);
    EXPECT_EQ(report.outcomes[0], (ItemOutcome{sources[0], u"/home/out/report (2).zip"_qs, std::nullopt}));
    EXPECT_EQ(steps, (QList<OperationProgress>{{0, 0, 0, 0, u"report (2).zip"_qs, false},
                                               {1, 1, 0, 0, u"report (2).zip"_qs, false}}));
    EXPECT_EQ(archiver->calls(), (QList<FakeArchiver::Call>{{{sources[0]}, u"/home/out/report (2).zip"_qs}}));

    steps.clear();
    const OperationReport both = run(sources);
    ASSERT_EQ(both.outcomes.size(), 2);
    EXPECT_EQ(both.outcomes[1].destination, u"/home/out/ana.zip"_qs);
    EXPECT_EQ(steps.back(), (OperationProgress{2, 2, 0, 0, u"ana.zip"_qs, false}));
}

TEST_F(ArchiveOperationTest, failuresMakeEveryOutcomeAlikeAndRemoveNothing)
{
    const QStringList sources{u"/home/ana/report.pdf"_qs, u"/home/ana/Photos"_qs};
    {
        SCOPED_TRACE("the destination cannot be listed");
        fs->failEnumerate(u"/home/out"_qs, FileSystemError::permissionDenied);
        EXPECT_EQ(run(sources), failed(sources, OperationError::permissionDenied));
        EXPECT_TRUE(archiver->calls().isEmpty());
        fs = std::make_shared<FakeFileSystem>();
        fs->add(u"/home/out"_qs, true);
        archiver->setFileSystem(fs);
    }
    {
        SCOPED_TRACE("a name taken between the listing and the check");
        fs->setOnEntry([this] { fs->add(u"/home/out/ana.zip"_qs, false, 7); });
        EXPECT_EQ(run(sources), failed(sources, OperationError::destinationExists));
        EXPECT_TRUE(archiver->calls().isEmpty());
        EXPECT_EQ(fs->entry(u"/home/out/ana.zip"_qs, {})->size, 7);
        fs->setOnEntry({});
    }
    {
        SCOPED_TRACE("the writer fails: what stands at the archive's path stays");
        archiver->setFailure(OperationError::unknown);
        steps.clear();
        EXPECT_EQ(run(sources), failed(sources, OperationError::unknown));
        EXPECT_EQ(steps.size(), 1);
        // The fake put the archive there itself, as another program might have: the operation leaves it.
        EXPECT_TRUE(fs->entry(u"/home/out/ana (2).zip"_qs, {}).has_value());
    }
}

// ---- the ZIP writer on disk, read back with libarchive's reader

struct ReadEntry {
    QByteArray name;
    int type = 0;
    int perm = 0;
    qint64 mtime = 0;
    QByteArray data;
    QByteArray link;
    int xattrs = 0;
    bool operator==(const ReadEntry&) const = default;
};

std::optional<QMap<QByteArray, ReadEntry>> readZip(const QString& path)
{
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, qv::FileNameCodec::encode(path).constData(), 65536) != ARCHIVE_OK) {
        archive_read_free(a);
        return std::nullopt;
    }
    QMap<QByteArray, ReadEntry> out;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        ReadEntry e;
        const char* utf8 = archive_entry_pathname_utf8(entry);
        e.name = utf8 ? QByteArray(utf8) : QByteArray(archive_entry_pathname(entry));
        e.type = int(archive_entry_filetype(entry));
        e.perm = int(archive_entry_perm(entry));
        e.mtime = archive_entry_mtime(entry);
        e.xattrs = archive_entry_xattr_reset(entry);
        if (const char* link = archive_entry_symlink(entry))
            e.link = link;
        char buffer[8192];
        la_ssize_t n = 0;
        while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0)
            e.data.append(buffer, n);
        out.insert(e.name, e);
    }
    archive_read_free(a);
    return out;
}

class ZipArchiverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& relative) const { return dir.path() + u'/' + relative; }
    void file(const QString& relative, const QByteArray& bytes, int mode = 0644, qint64 mtime = 1700000000)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const QByteArray native = FileNameCodec::encode(path(relative));
        ASSERT_EQ(::chmod(native.constData(), mode_t(mode)), 0);
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    }
    QStringList namesIn(const QString& relative) const
    {
        return QDir(path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    ZipArchiver zip;
};

TEST_F(ZipArchiverTest, oneFolderStandsAtTheTopWithItsContents)
{
    file(u"src/Fotos/a.txt"_qs, "alpha", 0640, 1700000000);
    file(u"src/Fotos/sub/ção.txt"_qs, QByteArray(300 * 1024, 'x'), 0755, 1600000000);
    ASSERT_EQ(::symlink("a.txt", qv::FileNameCodec::encode(path(u"src/Fotos/link"_qs)).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    ASSERT_EQ(::setxattr(qv::FileNameCodec::encode(path(u"src/Fotos/a.txt"_qs)).constData(), "user.note", "x", 1, 0)
                      == 0
                  || errno == ENOTSUP,
              true);

    ASSERT_TRUE(zip.zip({path(u"src/Fotos/"_qs)}, path(u"out/Fotos.zip"_qs), {}).has_value());
    const auto entries = readZip(path(u"out/Fotos.zip"_qs));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), (QList<QByteArray>{"Fotos/", "Fotos/a.txt", "Fotos/link", "Fotos/sub/",
                                                  QStringLiteral("Fotos/sub/ção.txt").toUtf8()}));
    const ReadEntry a = entries->value("Fotos/a.txt");
    EXPECT_EQ(a.data, "alpha");
    EXPECT_EQ(a.perm, 0640);
    EXPECT_EQ(a.mtime, 1700000000);
    EXPECT_EQ(a.xattrs, 0);
    const ReadEntry big = entries->value(QStringLiteral("Fotos/sub/ção.txt").toUtf8());
    EXPECT_EQ(big.data.size(), 300 * 1024);
    EXPECT_EQ(big.perm, 0755);
    EXPECT_EQ(big.mtime, 1600000000);
    EXPECT_EQ(entries->value("Fotos/link").type, int(AE_IFLNK));
    EXPECT_EQ(entries->value("Fotos/link").link, "a.txt");
    EXPECT_EQ(entries->value("Fotos/sub/").type, int(AE_IFDIR));
    // Nothing but the archive is left in the folder.
    EXPECT_EQ(namesIn(u"out"_qs), QStringList{u"Fotos.zip"_qs});
}

TEST_F(ZipArchiverTest, severalSourcesStandAtTheTopWithRepeatedNamesMadeFree)
{
    file(u"x/notes.txt"_qs, "first");
    file(u"y/notes.txt"_qs, "second");
    file(u"y/other"_qs, "third");
    ASSERT_TRUE(
        zip.zip({path(u"x/notes.txt"_qs), path(u"y/notes.txt"_qs), path(u"y/other"_qs)}, path(u"archive.zip"_qs), {})
            .has_value());
    const auto entries = readZip(path(u"archive.zip"_qs));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), (QList<QByteArray>{"notes (2).txt", "notes.txt", "other"}));
    EXPECT_EQ(entries->value("notes.txt").data, "first");
    EXPECT_EQ(entries->value("notes (2).txt").data, "second");
}

TEST_F(ZipArchiverTest, aFailedOrStoppedRunLeavesNeitherArchiveNorTemporaryFile)
{
    file(u"src/a"_qs, "a");
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    struct Case {
        const char* name;
        QStringList sources;
        bool stopped;
        ChangeFailure failure;
    };
    const std::vector<Case> cases{
        {"a source that is gone", {path(u"src/a"_qs), path(u"src/missing"_qs)}, false, OperationError::unknown},
        {"stopped before it began", {path(u"src/a"_qs)}, true, Cancelled{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        if (c.stopped)
            stop.request_stop();
        const auto result = zip.zip(c.sources, path(u"out/a.zip"_qs), stop.get_token());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.failure);
        EXPECT_TRUE(namesIn(u"out"_qs).isEmpty()) << namesIn(u"out"_qs).join(u' ').toStdString();
    }
    file(u"out/a.zip"_qs, "someone else's");
    const auto taken = zip.zip({path(u"src/a"_qs)}, path(u"out/a.zip"_qs), {});
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), ChangeFailure(OperationError::destinationExists));
}

/// The names in `folder` as the file system has them.
QSet<QByteArray> rawNamesIn(const QByteArray& folder)
{
    QSet<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(QByteArray(e->d_name));
        }
        ::closedir(d);
    }
    return names;
}

/// Each member's name as the archive's central directory stores it, with whether its UTF-8 flag (bit 11) is set:
/// read from the file itself, so that no reader's own conversion of names can hide a wrong byte.
QMap<QByteArray, bool> storedZipNames(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray zip = file.readAll();
    const auto le = [&](qsizetype at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | quint8(zip[at + i]);
        return v;
    };
    QMap<QByteArray, bool> names;
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= zip.size();
         at = zip.indexOf("PK\x01\x02", at + 4)) {
        const qsizetype length = le(at + 28, 2);
        if (at + 46 + length > zip.size())
            break;
        names.insert(zip.mid(at + 46, length), (le(at + 8, 2) & 0x800) != 0);
    }
    return names;
}

int runZipTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST_F(ZipArchiverTest, namesThatAreNotUtf8GoInAsTheirBytesAndComeBackOut)
{
    // Latin-1 names from old media, a name that is no text at all, and a UTF-8 name beside them.
    const QByteArray source = FileNameCodec::encode(path(u"src/Old"_qs));
    ASSERT_TRUE(QDir().mkpath(path(u"src/Old"_qs)));
    const QList<QByteArray> names{"caf\xe9.txt", "bad\xff\xfe.bin", QStringLiteral("ção.txt").toUtf8(), "dir\xe9"};
    for (const QByteArray& name : names.mid(0, 3)) {
        const int fd = ::open(QByteArray(source + '/' + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(QByteArray(source + '/' + names[3]).constData(), 0755), 0);
    ASSERT_EQ(::symlink("caf\xe9.txt", QByteArray(source + "/link\xe9").constData()), 0);
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));

    ASSERT_TRUE(zip.zip({FileNameCodec::decode(source)}, path(u"out/Old.zip"_qs), {}).has_value());
    EXPECT_EQ(namesIn(u"out"_qs), QStringList{u"Old.zip"_qs});
    // Every name is in the archive as its bytes, flagged UTF-8 only where it is.
    const auto entries = readZip(path(u"out/Old.zip"_qs));
    ASSERT_TRUE(entries);
    EXPECT_EQ(QSet<QByteArray>(entries->keyBegin(), entries->keyEnd()),
              (QSet<QByteArray>{"Old/", "Old/" + names[0], "Old/" + names[1], "Old/" + names[2],
                                "Old/" + names[3] + '/', "Old/link\xe9"}));
    EXPECT_EQ(entries->value("Old/" + names[1]).data, names[1]);
    const QMap<QByteArray, bool> stored = storedZipNames(path(u"out/Old.zip"_qs));
    EXPECT_EQ(stored.value("Old/" + names[0], true), false) << "Latin-1 bytes, not flagged UTF-8";
    EXPECT_EQ(stored.value("Old/" + names[1], true), false) << "bytes that are no text, not flagged UTF-8";
    EXPECT_EQ(stored.value("Old/" + names[2], false), true) << "a UTF-8 name, flagged";
    QByteArray said;
    EXPECT_EQ(runZipTool(u"unzip"_qs, {u"-t"_qs, path(u"out/Old.zip"_qs)}, &said), 0) << said.toStdString();
    ASSERT_EQ(runZipTool(u"unzip"_qs, {u"-q"_qs, path(u"out/Old.zip"_qs), u"-d"_qs, path(u"back"_qs)}, &said), 0)
        << said.toStdString();
    // unzip gives the names back byte for byte (it drops byte 0xFF from any name, its own archives' too).
    const QByteArray back = FileNameCodec::encode(path(u"back/Old"_qs));
    const QSet<QByteArray> extracted = rawNamesIn(back);
    for (const QByteArray& name : {names[0], names[2], names[3], QByteArray("link\xe9")})
        EXPECT_TRUE(extracted.contains(name)) << name.toHex().toStdString();
    for (const QByteArray& name : {names[0], names[2]}) {
        const int fd = ::open(QByteArray(back + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << name.toHex().toStdString();
        char text[64] = {};
        EXPECT_EQ(QByteArray(text, int(::read(fd, text, sizeof text))), name);
        ::close(fd);
    }
    char target[64] = {};
    ASSERT_GT(::readlink(QByteArray(back + "/link\xe9").constData(), target, sizeof target - 1), 0);
    EXPECT_EQ(QByteArray(target), QByteArray("caf\xe9.txt"));
    test::removeRawTree(FileNameCodec::encode(path(u"back"_qs)));
    test::removeRawTree(source);
}

TEST_F(ZipArchiverTest, anArchiveWhoseNameTakesEveryByteIsWritten)
{
    file(u"src/a"_qs, "a");
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    const QString longest = QString(251, u'n') + u".zip"_qs;
    const auto result = zip.zip({path(u"src/a"_qs)}, path(u"out/"_qs + longest), {});
    ASSERT_TRUE(result.has_value()) << int(result.error().index());
    EXPECT_EQ(namesIn(u"out"_qs), QStringList{longest});
}

TEST_F(ZipArchiverTest, aTreeDeeperThanAnyPathFailsAsTooLongAndLeavesNothing)
{
    // 30 names of 200 bytes: the deepest items lie past PATH_MAX, out of reach of any path.
    const QByteArray top = FileNameCodec::encode(path(u"src/Deep"_qs));
    ASSERT_TRUE(QDir().mkpath(path(u"src/Deep"_qs)));
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    const QByteArray name(200, 'd');
    int at = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (int level = 0; level < 30; ++level) {
        ASSERT_EQ(::mkdirat(at, name.constData(), 0755), 0);
        const int next = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        ASSERT_GE(next, 0);
        at = next;
    }
    ::close(at);
    const auto result = zip.zip({path(u"src/Deep"_qs)}, path(u"out/Deep.zip"_qs), {});
    test::removeRawTree(top);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ChangeFailure(OperationError::nameTooLong));
    EXPECT_TRUE(namesIn(u"out"_qs).isEmpty()) << "neither the archive nor its temporary file";
}

/// Acts once the writer's temporary file appears in `folder`: the writer is then busy with a large source.
class OnTemporaryFile {
public:
    OnTemporaryFile(const QString& folder, std::function<void()> act)
    {
        m_fd = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(m_fd, qv::FileNameCodec::encode(folder).constData(), IN_CREATE);
        m_thread = std::thread([this, act = std::move(act)] {
            char buffer[4096];
            if (::read(m_fd, buffer, sizeof buffer) > 0)
                act();
        });
    }
    ~OnTemporaryFile()
    {
        m_thread.join();
        ::close(m_fd);
    }

private:
    int m_fd = -1;
    std::thread m_thread;
};

TEST_F(ZipArchiverTest, whatAppearsAtTheArchivesPathDuringTheRunIsLeftAlone)
{
    file(u"src/big"_qs, QByteArray(64 * 1024 * 1024, 'z'));
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    Expected<void, ChangeFailure> result;
    {
        OnTemporaryFile other(path(u"out"_qs), [this] {
            QFile f(path(u"out/big.zip"_qs));
            if (f.open(QIODevice::NewOnly))
                f.write("another program's");
        });
        result = zip.zip({path(u"src/big"_qs)}, path(u"out/big.zip"_qs), {});
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ChangeFailure(OperationError::destinationExists));
    QFile kept(path(u"out/big.zip"_qs));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "another program's");
    EXPECT_EQ(namesIn(u"out"_qs), QStringList{u"big.zip"_qs});
}

TEST_F(ZipArchiverTest, stoppingDuringTheRunLeavesNothing)
{
    file(u"src/big"_qs, QByteArray(64 * 1024 * 1024, 'z'));
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    std::stop_source stop;
    Expected<void, ChangeFailure> result;
    {
        OnTemporaryFile canceller(path(u"out"_qs), [&stop] { stop.request_stop(); });
        result = zip.zip({path(u"src/big"_qs)}, path(u"out/big.zip"_qs), stop.get_token());
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ChangeFailure(Cancelled{}));
    EXPECT_TRUE(namesIn(u"out"_qs).isEmpty());
}

TEST_F(ZipArchiverTest, withoutItsLibraryOrOneOfItsFunctionsNothingIsWrittenAndTheLogSaysWhyOnce)
{
    file(u"src/a"_qs, "a");
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    struct Case {
        const char* library;
        QString reason;
    };
    // A library that is not there, and one that is there without the writer's functions.
    const std::vector<Case> cases{
        {"libqv-absent-zip-writer.so.13", u"libqv-absent-zip-writer.so.13"_qs},
        {"libz.so.1", u"libz.so.1 lacks archive_write_new, archive_write_set_format_zip"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        ZipArchiver missing(c.library);
        qv::test::LogCapture capture;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto result = missing.zip({path(u"src/a"_qs)}, path(u"out/a.zip"_qs), {});
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), ChangeFailure(OperationError::toolUnavailable));
            EXPECT_TRUE(namesIn(u"out"_qs).isEmpty()) << namesIn(u"out"_qs).join(u' ').toStdString();
        }
        const QStringList lines = capture.messages(u"app.quorvelle.explorer"_qs);
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].contains(u"libarchive"_qs)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.reason)) << lines[0].toStdString();
    }
    // The library's own name still writes in the same process.
    ASSERT_TRUE(zip.zip({path(u"src/a"_qs)}, path(u"out/a.zip"_qs), {}).has_value());
    const auto entries = readZip(path(u"out/a.zip"_qs));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->value("a").data, "a");
}

TEST_F(ZipArchiverTest, theOperationOverTheWriterReportsTheArchive)
{
    file(u"src/Trip/a.jpg"_qs, "a");
    file(u"src/Trip/b.jpg"_qs, "b");
    ASSERT_TRUE(QDir().mkpath(path(u"out"_qs)));
    // The disk gateway is not needed to show the layout: a fake lists the destination as empty.
    auto fs = std::make_shared<FakeFileSystem>();
    fs->add(path(u"out"_qs), true);
    ArchiveOperation op({path(u"src/Trip/a.jpg"_qs), path(u"src/Trip/b.jpg"_qs)}, path(u"out"_qs), fs,
                        std::make_shared<ZipArchiver>());
    int calls = 0;
    const OperationReport report = op.run([&calls](const OperationProgress&) { ++calls; }, {});
    EXPECT_TRUE(report.isCompleteSuccess());
    EXPECT_EQ(calls, 2);
    const auto entries = readZip(path(u"out/Trip.zip"_qs));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->keys(), (QList<QByteArray>{"a.jpg", "b.jpg"}));
}

}  // namespace
}  // namespace qv::explorer
