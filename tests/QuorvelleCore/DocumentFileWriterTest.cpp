#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Documents/DocumentFileWriter.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

using namespace qv;

namespace {

class DocumentFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Others may look into the folder: only the files' own modes protect them.
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(m_dir.path()).constData(), 0755), 0);
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    static void create(const QString& path, const QByteArray& bytes, mode_t mode)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(path).constData(), mode), 0);
    }

    static mode_t modeOf(const QString& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(qv::FileNameCodec::encode(path).constData(), &st), 0);
        return st.st_mode & 07777;
    }

    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(DocumentFileWriterTest, WritesThroughLinksToTheFinalFile)
{
    create(path("real.txt"), "old", 0644);
    ASSERT_TRUE(QFile::link(QStringLiteral("real.txt"), path("link1")));
    ASSERT_TRUE(QFile::link(path("link1"), path("link2")));
    EXPECT_EQ(DocumentFileWriter::target(path("link2")), path("real.txt"));

    ASSERT_TRUE(DocumentFileWriter::write("new", path("link2")));
    EXPECT_EQ(contents(path("real.txt")), QByteArray("new"));
    EXPECT_EQ(QFileInfo(path("link1")).symLinkTarget(), path("real.txt"));
    EXPECT_EQ(QFileInfo(path("link2")).symLinkTarget(), path("link1"));
    EXPECT_EQ(modeOf(path("real.txt")), 0644u);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("link1"), QStringLiteral("link2"), QStringLiteral("real.txt")}));
}

TEST_F(DocumentFileWriterTest, LinkLoopEndsAfterThirtyTwoSteps)
{
    ASSERT_TRUE(QFile::link(path("b"), path("a")));
    ASSERT_TRUE(QFile::link(path("a"), path("b")));
    // 32 resolutions from "a" end on "a" again.
    EXPECT_EQ(DocumentFileWriter::target(path("a")), path("a"));
    EXPECT_EQ(DocumentFileWriter::target(path("none")), path("none"));
}

// The document stays private for the whole write: a second process looks at the temporary file while it
// exists. As root (CI) the reader is an unprivileged user; a refusal is only meaningful because the folder
// itself is open to everybody.
TEST_F(DocumentFileWriterTest, PrivateDocumentStaysPrivateThroughout)
{
    create(path("secret.txt"), "old secret", 0600);
    QStringList seen;
    const auto observe = [&](DocumentFileWriter::Stage, const QString& temporary) {
        EXPECT_EQ(QFileInfo(temporary).absolutePath(), m_dir.path());
        QProcess stat;
        stat.start(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), temporary});
        ASSERT_TRUE(stat.waitForFinished(10000));
        seen << QString::fromUtf8(stat.readAllStandardOutput()).trimmed();
        if (::geteuid() == 0) {
            QProcess cat;
            cat.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                  QStringLiteral("--clear-groups"), QStringLiteral("cat"), temporary});
            ASSERT_TRUE(cat.waitForFinished(10000));
            EXPECT_NE(cat.exitCode(), 0);
            EXPECT_TRUE(cat.readAllStandardError().contains("Permission denied"));
        }
    };
    ASSERT_TRUE(DocumentFileWriter::write("new secret", path("secret.txt"), observe));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("600"), QStringLiteral("600")}));
    EXPECT_EQ(modeOf(path("secret.txt")), 0600u);
    EXPECT_EQ(contents(path("secret.txt")), QByteArray("new secret"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("secret.txt")});
}

TEST_F(DocumentFileWriterTest, NewFileGetsTheDefaultMode)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(DocumentFileWriter::write("x", path("new.txt")));
    EXPECT_EQ(modeOf(path("new.txt")), mode_t(0666 & ~mask));
}

TEST_F(DocumentFileWriterTest, FailuresLeaveNoFileAndKeepTheOldOne)
{
    const auto missing = DocumentFileWriter::write("x", path("no/such/folder.txt"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().domain, QStringLiteral("documents"));
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_TRUE(entries().isEmpty());

    // A folder cannot be replaced by a document: the rename fails and the temporary file goes.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    create(path("folder/inner"), "keep", 0644);
    EXPECT_FALSE(DocumentFileWriter::write("x", path("folder")));
    EXPECT_EQ(contents(path("folder/inner")), QByteArray("keep"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("folder")});
}

TEST_F(DocumentFileWriterTest, NameThatIsNotUtf8IsWrittenUnderItsOwnBytes)
{
    const QByteArray folder = qv::FileNameCodec::encode(m_dir.path());
    const QByteArray native = folder + "/caf\xE9.txt";
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const QString path = FileNameCodec::decode(native);
    ASSERT_TRUE(DocumentFileWriter::write("saved", path));

    char buffer[16] = {};
    const int in = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    ::close(in);
    EXPECT_EQ(QByteArray(buffer, int(n)), QByteArray("saved"));
    // QDir cannot list such a name: count the folder's entries by their bytes.
    int count = 0;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* d = ::readdir(dir))
            count += d->d_name[0] != '.';
        ::closedir(dir);
    }
    EXPECT_EQ(count, 1) << "no second file under a replacement-character name";
    ::unlink(native.constData());
}

// A save keeps what the file manager shows about the file: its tags, its owner and group (where the writer may
// give them) and its mode.
TEST_F(DocumentFileWriterTest, KeepsTagsOwnerAndMode)
{
    create(path("tagged.txt"), "old", 0640);
    const QByteArray native = qv::FileNameCodec::encode(path("tagged.txt"));
    const QByteArray tags = "Red\nWork";
    if (::setxattr(native.constData(), "user.xdg.tags", tags.constData(), size_t(tags.size()), 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    ASSERT_EQ(::setxattr(native.constData(), "user.empty", "", 0, 0), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);

    ASSERT_TRUE(DocumentFileWriter::write("new", path("tagged.txt")));
    EXPECT_EQ(contents(path("tagged.txt")), QByteArray("new"));
    EXPECT_EQ(modeOf(path("tagged.txt")), 0640u);
    char value[64] = {};
    const ssize_t n = ::getxattr(native.constData(), "user.xdg.tags", value, sizeof value);
    EXPECT_EQ(QByteArray(value, int(std::max<ssize_t>(n, 0))), tags);
    EXPECT_EQ(::getxattr(native.constData(), "user.empty", value, sizeof value), 0);
    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, root ? 65534u : ::geteuid());
    EXPECT_EQ(st.st_gid, root ? 65534u : ::getegid());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("tagged.txt")});
}

// The temporary name adds a dot and a suffix: a long name's part is cut, at a whole character, so that names up
// to the limit can still be saved.
TEST_F(DocumentFileWriterTest, LongNamesAreWritten)
{
    struct Case {
        const char* what;
        QString name;
    };
    const std::vector<Case> cases{
        {"250 bytes", QString(246, u'n') + QStringLiteral(".txt")},
        {"255 bytes, the cut inside a two-byte character", u'a' + QString(125, QChar(0xE9)) + QStringLiteral(".txt")},
        {"255 bytes of three-byte characters", QString(85, QChar(0x65E5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_dir.filePath(c.name);
        ASSERT_LE(c.name.toUtf8().size(), 255);
        create(file, "old", 0644);
        QString temporaryName;
        const auto observe = [&](DocumentFileWriter::Stage, const QString& temporary) {
            temporaryName = QFileInfo(temporary).fileName();
        };
        ASSERT_TRUE(DocumentFileWriter::write("new", file, observe));
        EXPECT_EQ(contents(file), QByteArray("new"));
        const QByteArray raw = FileNameCodec::encode(temporaryName);
        EXPECT_LE(raw.size(), 255);
        EXPECT_TRUE(raw.startsWith("."));
        // Whole characters: the name part decodes as UTF-8 without a replacement.
        const QByteArray stem = raw.mid(1, raw.size() - 8);
        EXPECT_TRUE(c.name.toUtf8().startsWith(stem));
        EXPECT_EQ(QString::fromUtf8(stem).toUtf8(), stem);
        EXPECT_EQ(entries(), QStringList{c.name});
        ASSERT_TRUE(QFile::remove(file));
    }
}
