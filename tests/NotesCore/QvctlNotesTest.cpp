#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

Outcome run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

Outcome qvctl(const QStringList& args)
{
    return run(QVCTL_PATH, QStringList{QStringLiteral("notes")} + args);
}

class QvctlNotesTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(QvctlNotesTest, Detect)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* json;
    };
    const Case cases[] = {
        {"crlf", "a\r\nb\r\n", R"({"encoding":"utf8","hadBOM":false,"lineEnding":"crlf","looksBinary":false})"},
        {"utf16 mark",
         QByteArray("\xFF\xFE"
                    "a\0\r\0",
                    6),
         R"({"encoding":"utf16LE","hadBOM":true,"lineEnding":"cr","looksBinary":false})"},
        {"windows1252", "\x93\x81\x94",
         R"({"encoding":"windows1252","hadBOM":false,"lineEnding":"lf","looksBinary":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = qvctl({QStringLiteral("detect"), file(QString::fromLatin1(c.name), c.bytes)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QByteArray(c.json));
    }
    const Outcome missing = qvctl({QStringLiteral("detect"), m_dir.filePath(QStringLiteral("missing"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("error: ")));
    EXPECT_EQ(qvctl({QStringLiteral("detect")}).exitCode, 2);
}

TEST_F(QvctlNotesTest, RoundTripGivesTheSameBytes)
{
    const QByteArray files[] = {
        QByteArray("mixed\r\nbreaks\nand\ra NUL\0", 25),
        "\xEF\xBB\xBF"
        "marked\r\n",
        "invalid \xC3( utf-8 \x81\x8D\r\n",
        QByteArray("\xFE\xFF\0h\0i\0\n", 8),
        "\xEF\xBB\xBF\xC3",
        "",
    };
    int i = 0;
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const Outcome r = qvctl({QStringLiteral("roundtrip"), file(QString::number(i++), bytes)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, bytes);
    }
}

TEST_F(QvctlNotesTest, CountAndFind)
{
    // In memory: "one two\nthree café é cafe\n", the second é a letter and a combining accent.
    const QString path = file(QStringLiteral("text"), "one two\r\nthree caf\xC3\xA9 e\xCC\x81 cafe\n");
    const Outcome count = qvctl({QStringLiteral("count"), path});
    EXPECT_EQ(count.exitCode, 0);
    EXPECT_EQ(count.out.trimmed(), QByteArray(R"({"characters":26,"lines":3,"words":6})"));

    const Outcome find =
        qvctl({QStringLiteral("find"), path, QStringLiteral("CAFE"), QStringLiteral("--first"), QStringLiteral("1")});
    EXPECT_EQ(find.out.trimmed(), QByteArray(R"({"count":1,"ranges":[[22,4]]})"));
    const Outcome all = qvctl({QStringLiteral("find"), path, QStringLiteral("e")});
    EXPECT_EQ(all.out.trimmed(), QByteArray(R"({"count":5,"ranges":[[2,1],[11,1],[12,1],[19,1],[25,1]]})"));
    const Outcome words = qvctl({QStringLiteral("find"), path, QStringLiteral("e"), QStringLiteral("--whole-word"),
                                 QStringLiteral("--case-sensitive")});
    EXPECT_EQ(words.out.trimmed(), QByteArray(R"({"count":0,"ranges":[]})"));
    EXPECT_EQ(qvctl({QStringLiteral("find"), path, QStringLiteral("x"), QStringLiteral("--first")}).exitCode, 2);
}

TEST_F(QvctlNotesTest, DraftSave)
{
    const QString folder = m_dir.filePath(QStringLiteral("Quorvelle/Notes"));
    const Outcome r = qvctl({QStringLiteral("draft-save"), folder, QStringLiteral("hello")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(R"("errors":0)"));
    const QStringList drafts = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(drafts.size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(qv::FileNameCodec::encode(QString(folder + u'/' + drafts.first())).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(qv::FileNameCodec::encode(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A draft reported written survives a power cut: the file is synced before its rename, and the folder, which
// holds the rename, is synced after it. Seen from outside, in the system calls of the process.
TEST_F(QvctlNotesTest, DraftSaveSyncsTheFolderAfterTheRename)
{
    const QString folder = m_dir.filePath(QStringLiteral("Quorvelle/Notes"));
    const QString trace = m_dir.filePath(QStringLiteral("trace.log"));
    const Outcome r = run(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-e"),
                                                     QStringLiteral("trace=openat,fsync,rename,renameat,renameat2"),
                                                     QStringLiteral("-o"), trace, QVCTL_PATH, QStringLiteral("notes"),
                                                     QStringLiteral("draft-save"), folder, QStringLiteral("kept")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromUtf8(log.readAll()).split(u'\n');
    const auto find = [&](qsizetype from, const auto& matches) {
        for (qsizetype i = from; i < calls.size(); ++i)
            if (matches(calls[i]))
                return i;
        return qsizetype(-1);
    };
    const qsizetype renamed =
        find(0, [](const QString& call) { return call.contains(u"rename") && call.contains(u".json\")"); });
    ASSERT_GE(renamed, 0) << calls.join(u'\n').toStdString();
    // The temporary file's own sync comes before the rename.
    const qsizetype fileSynced = find(0, [](const QString& call) { return call.contains(u"fsync("); });
    EXPECT_GE(fileSynced, 0);
    EXPECT_LT(fileSynced, renamed);
    const qsizetype opened = find(renamed, [&](const QString& call) {
        return call.contains(u"openat(") && call.contains(u'"' + folder + u'"') && call.contains(u"O_DIRECTORY");
    });
    ASSERT_GE(opened, 0) << calls.join(u'\n').toStdString();
    const QString descriptor = calls[opened].section(QStringLiteral(" = "), -1).trimmed();
    EXPECT_GT(find(opened, [&](const QString& call) { return call.contains(u"fsync(" + descriptor + u')'); }), opened)
        << calls.join(u'\n').toStdString();
}

// A drafts folder the user cannot write gives exactly one error report. CI runs as root, whom no mode
// stops, so there the subject runs as nobody; anyone else is refused by the mode itself.
TEST_F(QvctlNotesTest, ReadOnlyDraftsFolderGivesExactlyOneError)
{
    const bool root = ::geteuid() == 0;
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    const QString existing = place.filePath(QStringLiteral("existing"));
    ASSERT_TRUE(QDir(place.path()).mkdir(QStringLiteral("existing")));
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(existing).constData(), 0555), 0);

    // The program must be reachable by nobody wherever the build lies: hard links, or copies, in an open folder.
    QString program = QVCTL_PATH;
    if (root) {
        program = qv::test::qvctlIn(place.path());
        ASSERT_FALSE(program.isEmpty());
    }
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(place.path()).constData(), root ? 0755 : 0555), 0);

    const QString cases[] = {existing, place.filePath(QStringLiteral("missing/Notes"))};
    for (const QString& folder : cases) {
        SCOPED_TRACE(folder.toStdString());
        const QStringList args{QStringLiteral("notes"), QStringLiteral("draft-save"), folder, QStringLiteral("secret")};
        const Outcome r = root ? run(QStringLiteral("setpriv"),
                                     QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                 QStringLiteral("--clear-groups"), program}
                                         + args)
                               : run(program, args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(R"("errors":1)")) << r.out.toStdString();
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("error: ")));
        EXPECT_TRUE(lines.first().contains(QStringLiteral("Permission denied"))) << r.err.toStdString();
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    ::chmod(qv::FileNameCodec::encode(place.path()).constData(), 0700);
    ::chmod(qv::FileNameCodec::encode(existing).constData(), 0700);
}
