#include <gtest/gtest.h>

#include "ExplorerQvctl.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

using qv::explorer::test::Outcome;
using qv::explorer::test::qvctl;

TEST(QvctlExplorerTest, VerbsPrintTheModelsAnswers)
{
    struct Case {
        QStringList args;
        const char* out;
    };
    const auto a = [](std::initializer_list<const char*> words) {
        QStringList l;
        for (const char* w : words)
            l << QString::fromUtf8(w);
        return l;
    };
    const std::vector<Case> cases{
        {a({"path", "normalize", "/a/b//"}), "/a/b"},
        {a({"path", "parent", "/"}), "none"},
        {a({"path", "standardize", "/Users/ana/../bob/"}), "/Users/bob"},
        {a({"path", "within", "/ab", "/a"}), "false"},
        {a({"path", "child", "/", "tmp"}), "/tmp"},
        {a({"map-error", "posix:EACCES"}), "permissionDenied"},
        {a({"map-error", "posix:122"}), "outOfSpace"},
        {a({"map-error", "posix:69"}), "unknown"},
        {a({"map-error", "cocoa:4,posix:13"}), "sourceDisappeared"},
        {a({"map-error", "cocoa:512,posix:13"}), "permissionDenied"},
        {a({"map-error", "posix:4294967309,posix:ENOSPC"}), "outOfSpace"},
        {a({"map-error", "cocoa:512,cocoa:1,self"}), "unknown"},
        {a({"map-error", "cocoa:512,op:toolUnavailable"}), "toolUnavailable"},
        {a({"map-error", "fs:notADirectory"}), "sourceDisappeared"},
        {a({"map-error", "cancel"}), "cancelled"},
        {a({"name", "validate", ".."}), "reserved"},
        {a({"name", "validate", "ok.txt"}), "none"},
        {a({"name", "split", ".config.json"}), R"({"ext":"json","stem":".config"})"},
        {a({"name", "candidate", "photo.jpg", "2"}), "photo (2).jpg"},
        {a({"name", "unique", "Folder", "Folder", "Folder (2)"}), "Folder (3)"},
        {a({"name", "untitled", "image", "--format", "jpeg", "--language", "en"}), "New image.jpg"},
        {a({"resolve", "~/Music/", "--relative", "/x", "--home", "/home/ana"}), "/home/ana/Music"},
        {a({"resolve", "  ", "--relative", "/x", "--home", "/home/ana"}), "none"},
        {a({"coalesce", "--window", "0.25", "--signals", "10.1875,10,10.0625,10.3125"}), "10.25\n10.5625"},
        {a({"phone-location", "/run/user/7/quorvelle/phones/Quorvelle-Pixel/DCIM"}),
         R"({"insidePhone":true,"volumeIdentifier":"phone:Quorvelle-Pixel"})"},
        {a({"phone-location", "/home/ana/Library/CloudStorage/Quorvelle-Pixel"}),
         R"({"insidePhone":false,"volumeIdentifier":null})"},
    };
    for (const auto& c : cases) {
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, 0) << c.args.join(u' ').toStdString();
        EXPECT_EQ(result.out, QString::fromUtf8(c.out)) << c.args.join(u' ').toStdString();
    }
    for (const auto& bad : {a({"map-error", "posix:EWHAT"}), a({"map-error", "op:Cancelled"}), a({"path"}),
                            a({"name", "untitled", "Folder"})})
        EXPECT_EQ(qvctl(bad).exitCode, 2) << bad.join(u' ').toStdString();
}

TEST(QvctlExplorerTest, BlankImageIsWrittenBeforeDone)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("new.png"));
    const auto written = qvctl({QStringLiteral("blank-image"), QStringLiteral("png"), out});
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(written.out, u"done");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("\x89PNG\r\n\x1a\n"));

    // A folder that does not exist: no "done".
    const auto refused =
        qvctl({QStringLiteral("blank-image"), QStringLiteral("png"), dir.filePath(QStringLiteral("no/x.png"))});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
}

TEST(QvctlExplorerTest, OrientRewritesOrRefuses)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.jpg"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(QByteArray("\xFF\xD8\xFF\xDA\x00\x08"
                                 "abcdef\xFF\xD9",
                                 14)),
              14);
    f.close();
    const QString out = dir.filePath(QStringLiteral("out.jpg"));

    const auto written = qvctl({QStringLiteral("orient"), QStringLiteral("jpeg"), in, QStringLiteral("6"), out});
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(written.out, u"done");
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.size(), 14 + 36) << "a minimal Exif segment was inserted";

    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    const QString other = dir.filePath(QStringLiteral("other.jpg"));
    const std::vector<Case> cases{
        {{QStringLiteral("heif"), in, QStringLiteral("6"), other}, 1, "refused"},
        {{QStringLiteral("jpeg"), in, QStringLiteral("9"), other}, 1, "refused"},
        {{QStringLiteral("jpeg"), dir.filePath(QStringLiteral("gone.jpg")), QStringLiteral("6"), other}, 1, ""},
        {{QStringLiteral("jpeg"), in, QStringLiteral("6"), dir.filePath(QStringLiteral("no/x.jpg"))}, 1, ""},
        {{QStringLiteral("png"), in, QStringLiteral("6"), other}, 2, ""},
        {{QStringLiteral("jpeg"), in, QStringLiteral("65536"), other}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto outcome = qvctl(QStringList{QStringLiteral("orient")} + c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_EQ(outcome.out, QString::fromUtf8(c.out)) << c.args.join(u' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(other)) << "nothing is written for a refusal";
}

TEST(QvctlExplorerTest, TextRulesAndWritability)
{
    QTemporaryDir dir;
    const auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    };
    const QString cut = file("cut.txt", QByteArray("ab\xE2\x82", 4));
    const QString quotes = file("quotes.txt", QByteArray("\x93hi\x94", 4));
    const QString binary = file("binary", QByteArray("\xFF\x01zzzz", 6));
    const QString phones =
        QStringLiteral(R"([{"id":"s","name":"P","url":"file:///run/user/7/quorvelle/phones/Quorvelle-P"}])");
    struct Case {
        QStringList args;
        QString out;
    };
    const std::vector<Case> cases{
        {{u"text"_qs, u"prefix"_qs, cut, u"100"_qs}, u"\"ab\""_qs},
        {{u"text"_qs, u"prefix"_qs, binary, u"100"_qs}, u"null"_qs},
        {{u"text"_qs, u"prefix"_qs, quotes, u"-5"_qs}, u"\"\""_qs},
        {{u"text"_qs, u"content"_qs, quotes}, QString::fromUtf8("\"\u201Chi\u201D\"")},
        {{u"text"_qs, u"content"_qs, binary}, QString::fromUtf8("\"\u00FF\\u0001zzzz\"")},
        {{u"text"_qs, u"copyable"_qs, u"text/x-python"_qs}, u"true"_qs},
        {{u"text"_qs, u"copyable"_qs, u"application/rtf"_qs}, u"false"_qs},
        {{u"writable"_qs, u"/home/ana"_qs, u"--disk"_qs, u"true"_qs}, u"true"_qs},
        {{u"writable"_qs, u"/run/user/7/quorvelle/phones/Quorvelle-P"_qs, u"--disk"_qs, u"true"_qs, u"--phones"_qs,
          phones},
         u"false"_qs},
        {{u"writable"_qs, u"/run/user/7/quorvelle/phones/Quorvelle-P/DCIM"_qs, u"--disk"_qs, u"true"_qs, u"--phones"_qs,
          phones},
         u"true"_qs},
    };
    for (const auto& c : cases) {
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, 0) << c.args.join(u' ').toStdString();
        EXPECT_EQ(result.out, c.out) << c.args.join(u' ').toStdString();
    }
    EXPECT_EQ(qvctl({u"writable"_qs, u"/x"_qs, u"--disk"_qs, u"maybe"_qs}).exitCode, 2);
}

TEST(QvctlExplorerTest, ScenarioRunsCallsInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"s.json"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({
        "entries": [{"path": "/x/report.pdf", "size": 3}, {"path": "/x/sub", "dir": true},
                    {"path": "/x/note"}],
        "texts": [{"path": "/x/note", "text": "hello"}],
        "volumes": [{"prefix": "/", "id": "root"}, {"prefix": "/x", "id": "x"}],
        "uploadStates": [{"path": "/p", "states": ["pending", "done"]}],
        "fail": {"copy": {"/x/sub": "outOfSpace"}, "enumerate": {"/y": "permissionDenied"}},
        "calls": [
            {"call": "trash", "path": "/x/report.pdf"},
            {"call": "contents", "path": "/y"},
            {"call": "copy", "source": "/x/sub", "destination": "/z"},
            {"call": "volumeId", "path": "/x/a"},
            {"call": "uploadState", "path": "/p"},
            {"call": "uploadState", "path": "/p"},
            {"call": "textPrefix", "path": "/x/note", "maxBytes": 4},
            {"call": "mkfile", "path": "/nope/x"},
            {"call": "trashed"}
        ]})");
    f.close();
    const auto result = qvctl({u"scenario"_qs, path});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.split(u'\n'), (QStringList{
                                           uR"({"call":"trash","result":"/.Trash/report.pdf"})"_qs,
                                           uR"({"call":"contents","error":"permissionDenied"})"_qs,
                                           uR"({"call":"copy","error":"outOfSpace"})"_qs,
                                           uR"({"call":"volumeId","result":"x"})"_qs,
                                           uR"({"call":"uploadState","result":"pending"})"_qs,
                                           uR"({"call":"uploadState","result":"done"})"_qs,
                                           uR"({"call":"textPrefix","result":"hell"})"_qs,
                                           uR"({"call":"mkfile","error":"sourceDisappeared"})"_qs,
                                           uR"({"call":"trashed","result":["/x/report.pdf"]})"_qs,
                                       }));
}

// The store over the held in-memory generator: a freed slot goes to the newest waiter, a repeated name joins the
// running generation, and the cache keeps its newest entry even at limit 0.
TEST(QvctlExplorerTest, ThumbnailStoreAndThumbnails)
{
    struct Case {
        QStringList args;
        const char* out;
    };
    const Case cases[] = {
        {{"thumbstore", "--slots", "1", "--limit", "2", "--requests", "A,B,C"},
         "A entries 1\nC entries 2\nB entries 2\ncalls A,C,B"},
        {{"thumbstore", "--slots", "2", "--limit", "10", "--requests", "A,B,A,C,D"},
         "A entries 1\nB entries 2\nD entries 3\nC entries 4\ncalls A,B,D,C"},
        {{"thumbstore", "--slots", "0", "--limit", "0", "--requests", "A,B"}, "A entries 1\nB entries 1\ncalls A,B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, QString::fromUtf8(c.out));
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage wide(600, 300, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(dir.filePath("wide.png"), "png"));
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("words");
    text.close();
    const auto made = qvctl({"thumbnail", dir.filePath("wide.png"), "64", dir.filePath("out.png")});
    EXPECT_EQ(made.exitCode, 0);
    EXPECT_EQ(made.out, "128x64");
    EXPECT_EQ(QImage(dir.filePath("out.png")).size(), QSize(128, 64));
    const auto none = qvctl({"thumbnail", text.fileName(), "64", dir.filePath("none.png")});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "none");
    EXPECT_FALSE(QFile::exists(dir.filePath("none.png")));
}

// A permanent delete on the disk: nested selections are handled once, a missing item fails alone.
TEST(QvctlExplorerTest, OperationDeleteReportsEachItem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    QFile file(dir.filePath("a/b/c.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString a = dir.filePath("a");
    const QString missing = dir.filePath("missing");
    const auto result = qvctl({"op", "delete", "--permanent", a, dir.filePath("a/b/c.txt"), missing});
    EXPECT_EQ(result.exitCode, 1) << "an item failed";
    const QStringList lines = result.out.split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], uR"({"progress":{"completedBytes":0,"completedItems":0,"currentName":"a",)"
                        uR"("isSendingToDevice":false,"totalBytes":0,"totalItems":2}})"_qs);
    EXPECT_EQ(lines[4], QStringLiteral(R"({"outcomes":[{"destination":null,"error":null,"overwrote":false,)"
                                       R"("source":"%1","wasSkipped":false},{"destination":null,)"
                                       R"("error":"sourceDisappeared","overwrote":false,"source":"%2",)"
                                       R"("wasSkipped":false}]})")
                            .arg(a, missing));
    EXPECT_FALSE(QFile::exists(a));
}

TEST(QvctlExplorerTest, OperationCopyAndMoveOnTheDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("src"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("dst"));
    for (const char* name : {"src/a.txt", "dst/a.txt"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }
    const QString source = dir.filePath("src/a.txt");
    const auto copied = qvctl({"op", "copy", "--into", dir.filePath("dst"), source});
    EXPECT_EQ(copied.exitCode, 0);
    EXPECT_EQ(copied.out.split(u'\n').last(),
              QStringLiteral(R"({"outcomes":[{"destination":"%1","error":null,"overwrote":false,"source":"%2",)"
                             R"("wasSkipped":false}]})")
                  .arg(dir.filePath("dst/a (2).txt"), source));
    const auto skipped = qvctl({"op", "move", "--into", dir.filePath("dst"), "--conflict", "skip", source});
    EXPECT_TRUE(skipped.out.endsWith(uR"("wasSkipped":true}]})"_qs)) << skipped.out.toStdString();
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(skipped.exitCode, 0) << "a skipped item is no failure";
    // Any item that fails makes the run fail, in every verb.
    for (const char* verb : {"copy", "move"}) {
        const auto failed = qvctl({"op", verb, "--into", dir.filePath("missing"), source});
        EXPECT_EQ(failed.exitCode, 1) << verb << failed.out.toStdString();
        EXPECT_TRUE(failed.out.contains(u"sourceDisappeared"_qs)) << failed.out.toStdString();
        const auto partly = qvctl({"op", verb, "--into", dir.filePath("dst"), dir.filePath("src/none"), source});
        EXPECT_EQ(partly.exitCode, 1) << verb << partly.out.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("dst/a (3).txt"))) << "the copy that could be made was made";
    const auto unreadable = qvctl({"tally", dir.filePath("missing")});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_EQ(unreadable.out, u"null"_qs);
    EXPECT_EQ(qvctl({"op", "copy", source}).exitCode, 2);
    EXPECT_EQ(qvctl({"op", "copy", "--into", dir.path(), "--conflict", "merge", source}).exitCode, 2);
}

// A path on the command line names its file whatever its bytes: not UTF-8, not ASCII, with a line feed.
TEST(QvctlExplorerTest, PathsOnTheCommandLineKeepTheirBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto removeAll = qScopeGuard([&] { std::filesystem::remove_all(dir.path().toStdString()); });
    for (const QByteArray& name :
         {QByteArray("pasta\xff"), QByteArray("ma\xc3\xa7\xc3\xa3"), QByteArray("linha\ndois")}) {
        const QByteArray folder = qv::FileNameCodec::encode(dir.path()) + '/' + name;
        const QByteArray file = folder + "/nota\xe9.txt";
        SCOPED_TRACE(folder.toStdString());
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd,
                          "conte\xc3\xba"
                          "do",
                          9),
                  9);
        ::close(fd);
        const auto content = qvctl({u"text"_qs, u"content"_qs, qv::FileNameCodec::decode(file)});
        EXPECT_EQ(content.exitCode, 0);
        EXPECT_EQ(content.out, uR"("conteúdo")"_qs);
        const auto found =
            qvctl({u"search"_qs, u"--in"_qs, qv::FileNameCodec::decode(folder), u"--text"_qs, u"nota"_qs});
        EXPECT_EQ(found.exitCode, 0);
        EXPECT_TRUE(found.out.contains(uR"("found":1)"_qs)) << found.out.toStdString();
    }
}

TEST(QvctlExplorerTest, RelativePathsAndUnknownVerbsAreRefusedWithAMessage)
{
    struct Case {
        QStringList args;
        QStringList said;
    };
    const std::vector<Case> cases{
        {{u"fs"_qs, u"list"_qs, u"relative/folder"_qs}, {u"absolute"_qs}},
        {{u"fs"_qs, u"copy"_qs, u"/tmp"_qs, u"relative"_qs}, {u"absolute"_qs}},
        {{u"nav"_qs, u"--start"_qs, u"relative"_qs, u"up"_qs}, {u"absolute"_qs}},
        // Every verb is named, the last ones of the list too.
        {{u"no-such-verb"_qs}, {u"no-such-verb"_qs, u"tally"_qs, u"zip-index"_qs, u"zoom"_qs, u"keymap"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess p;
        p.start(QVCTL_PATH, QStringList{u"explorer"_qs} + c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        const QString said = QString::fromUtf8(p.readAllStandardError());
        for (const QString& word : c.said)
            EXPECT_TRUE(said.contains(word)) << said.toStdString();
    }
}

TEST(QvctlExplorerTest, ScenarioCopyMoveDeleteAndMarks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"s.json"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({
        "entries": [{"path": "/h/src/a", "size": 2}, {"path": "/h/src/b", "size": 2}, {"path": "/h/dst/b"},
                    {"path": "/p/quorvelle/phones/Quorvelle-X/in", "dir": true}],
        "uploadStates": [{"path": "/p/quorvelle/phones/Quorvelle-X/in/a", "states": ["pending"]}],
        "calls": [
            {"call": "copyMove", "sources": ["/h/src/a", "/h/src/b"], "destination": "/h/dst",
             "answers": ["skip"]},
            {"call": "copyMove", "sources": ["/h/src/a"], "destination": "/p/quorvelle/phones/Quorvelle-X/in",
             "mode": "cut", "polls": 2},
            {"call": "delete", "sources": ["/h/dst/a", "/h/dst"], "permanent": true},
            {"call": "marks", "steps": [{"op": "cut", "urls": ["/h/x/../a/"]}, {"op": "isDimmed", "url": "/h/a"},
                                        {"op": "consume"}]}
        ]})");
    f.close();
    const auto result = qvctl({u"scenario"_qs, path});
    EXPECT_EQ(result.exitCode, 0);
    const QStringList lines = result.out.split(u'\n');
    ASSERT_EQ(lines.size(), 4) << result.out.toStdString();
    EXPECT_TRUE(lines[0].contains(uR"("asked":["/h/dst/b"])"_qs)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(uR"("destination":"/h/dst/a","error":null)"_qs)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(
        uR"("error":"destinationExists","overwrote":false,"source":"/h/src/b","wasSkipped":true)"_qs));
    // Still pending at the second pause: the wait is stopped and the source stays.
    EXPECT_TRUE(lines[1].contains(uR"("error":"cancelled")"_qs)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(uR"("pauses":2)"_qs)) << lines[1].toStdString();
    EXPECT_TRUE(
        lines[2].contains(uR"("outcomes":[{"destination":null,"error":null,"overwrote":false,"source":"/h/dst",)"_qs))
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], uR"({"call":"marks","result":[{"isEmpty":false,"mode":"cut","urls":["/h/a"]},true,)"
                        uR"({"isEmpty":true,"mode":null,"urls":[]}]})"_qs);
}

// A search or a file operation starts without the widgets', the display's and OpenGL's libraries, the bulk of what a
// start loads, and a name search in a folder of plain names without QtCore and the libraries below it; what it prints
// and does is unchanged. The loader names what it maps (LD_DEBUG=files), one file a process.
TEST(QvctlExplorerTest, SearchAndFileOperationsStartWithoutTheDisplaysLibraries)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/sub")));
    for (const char* folder : {"into", "moved"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(folder))));
    for (const QString& name : {QStringLiteral("/sub/Quarterly Report.txt"), QStringLiteral("/notes.txt")}) {
        QFile file(tree + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QStringList args;
        int exitCode;
        QString firstLine;
        bool loadsQtCore = true;
    };
    const QString hit = tree + QStringLiteral("/sub/Quarterly Report.txt");
    const std::vector<Case> cases{
        {{u"search"_qs, u"--in"_qs, tree, u"--text"_qs, u"report"_qs},
         0,
         uR"({"innerPath":null,"path":")"_qs + hit + uR"("})"_qs,
         false},
        {{u"search"_qs, u"--in"_qs, tree, u"--text"_qs, u"report"_qs, u"--content"_qs},
         0,
         uR"({"innerPath":null,"path":")"_qs + hit + uR"("})"_qs},
        {{u"engine-kind"_qs},
         0,
         uR"({"kind":"scan","reason":"spotlightUnavailable","statusKey":"explorer.search.status.scan.spotlightUnavailable"})"_qs},
        {{u"zip-index"_qs, dir.filePath(QStringLiteral("none.zip"))}, 0, QString()},
        {{u"op"_qs, u"copy"_qs, u"--into"_qs, dir.filePath(QStringLiteral("into")), tree + u"/notes.txt"_qs},
         0,
         QString()},
        {{u"op"_qs, u"move"_qs, u"--into"_qs, dir.filePath(QStringLiteral("moved")),
          dir.filePath(QStringLiteral("into/notes.txt"))},
         0,
         QString()},
        {{u"op"_qs, u"delete"_qs, u"--permanent"_qs, dir.filePath(QStringLiteral("into"))}, 0, QString()},
        {{u"op"_qs, u"copy"_qs}, 2, QString()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString log = dir.filePath(QStringLiteral("loaded-%1").arg(i));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), log);
        p.setProcessEnvironment(env);
        p.start(QVCTL_PATH, QStringList{QStringLiteral("explorer")} + c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString line = c.args.join(u' ');
        EXPECT_EQ(p.exitCode(), c.exitCode) << line.toStdString();
        if (!c.firstLine.isEmpty()) {
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0), c.firstLine)
                << line.toStdString();
        }
        QByteArray loaded;
        const QFileInfo logInfo(log);
        for (const QString& name :
             QDir(logInfo.path()).entryList({logInfo.fileName() + QStringLiteral(".*")}, QDir::Files)) {
            QFile file(logInfo.path() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            loaded += file.readAll();
        }
        // The loader did tell: the run loaded the C library.
        EXPECT_TRUE(loaded.contains("libc.so")) << line.toStdString();
        EXPECT_EQ(loaded.contains("libQt6Core.so"), c.loadsQtCore) << line.toStdString();
        for (const char* library : {"libQt6Gui.so", "libQt6Widgets.so", "libxcb.so", "libGLX.so", "libEGL.so"})
            EXPECT_FALSE(loaded.contains(library)) << line.toStdString() << " loaded " << library;
        if (!c.loadsQtCore)
            for (const char* library : {"libicuuc.so", "libQt6DBus.so", "libsqlite3.so", "libQCoro6Core.so"})
                EXPECT_FALSE(loaded.contains(library)) << line.toStdString() << " loaded " << library;
    }
    EXPECT_TRUE(QFile::exists(tree + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("moved/notes.txt"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("into"))));
}

}  // namespace
