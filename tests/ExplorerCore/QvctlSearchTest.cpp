// `qvctl explorer search` runs a name search in one folder in qvctl-search, which links neither Qt nor the explorer's
// model, and hands every other search to qvctl-core: each line prints the same bytes either way, on names that only
// the suite's text rules order, fold and write (accents, "ß", the Turkish dotted and dotless i, bytes that are not
// UTF-8, a line feed, characters beyond the first plane), hidden names, links and a phone's folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/NameWalkRules.h"
#include "ExplorerCore/PhoneLocation.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"

namespace {

struct ProcessRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProcessRun runProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

void makeFolder(const QByteArray& path)
{
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.toStdString();
}

void makeFile(const QByteArray& path, const QByteArray& content = {})
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

TEST(QvctlSearchTest, PrintsWhatTheScanEnginePrintsOnTrickyNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = qv::FileNameCodec::encode(dir.filePath(QStringLiteral("tree")));
    makeFolder(root);
    // Folders, each holding one hit, whose names only the text rules order: é, U+FFFD, U+1F600 (after U+FFFD in
    // UTF-8, before it in UTF-16), a byte that is no UTF-8, a line feed, plain ASCII on either side.
    const QByteArray folders[] = {
        "a",       "Z",          "\xc3\xa9t\xc3\xa9", "\xef\xbf\xbd mark", "\xf0\x9f\x98\x80 smile",
        "bad\xff", "line\nfeed", "quote\"back\\slash"};
    for (const QByteArray& folder : folders) {
        makeFolder(root + '/' + folder);
        makeFile(root + '/' + folder + "/report " + folder.left(2).toHex() + ".txt");
    }
    const QByteArray files[] = {
        "Quarterly Report.txt",
        "R\xc3\xa9p\xc3\xb6rt.txt",       // accents folded away
        "RE\xcc\x81PORT decomposed.txt",  // e + combining acute
        "Stra\xc3\x9f"
        "e.txt",                // ß folds to ss
        "\xc4\xb0stanbul.txt",  // dotted capital I folds to i and a dot
        "D\xc4\xb1stant.txt",   // dotless i stays itself
        "invalid \xfe\xff report.txt",
        "line\nreport.txt",
        "tab\treport.txt",
        "say \"report\" \\ now.txt",
        "del\x7freport.txt",
        ".report hidden.txt",
        "listed report.txt",
        "plain.txt",
    };
    for (const QByteArray& file : files)
        makeFile(root + '/' + file);
    makeFile(root + "/.hidden", "listed report.txt\r\n\nnone\n");
    ASSERT_EQ(::symlink("a", QByteArray(root + "/report link").constData()), 0);
    ASSERT_EQ(::symlink("plain.txt", QByteArray(root + "/report file link").constData()), 0);
    // A phone's folder is not entered from outside it; a name that is only the prefix is no phone's.
    for (const QByteArray& path :
         {QByteArray("/quorvelle"), QByteArray("/quorvelle/phones"), QByteArray("/quorvelle/phones/Quorvelle-abc"),
          QByteArray("/quorvelle/phones/Quorvelle-")})
        makeFolder(root + path);
    makeFile(root + "/quorvelle/phones/Quorvelle-abc/report in phone.txt");
    makeFile(root + "/quorvelle/phones/Quorvelle-/report beside.txt");

    const QString tree = qv::FileNameCodec::decode(root);
    const QString phone = tree + QStringLiteral("/quorvelle/phones/Quorvelle-abc");
    const QString qvctl = QVCTL_PATH;
    const QString core = QFileInfo(qvctl).absolutePath() + QStringLiteral("/qvctl-core");
    const QList<QStringList> lines{
        {u"--in"_qs, tree, u"--text"_qs, u"report"_qs},
        {u"--text"_qs, u" REPORT\t"_qs, u"--in"_qs, tree},
        {u"--in"_qs, tree, u"--text"_qs, u"report"_qs, u"--hidden"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"report"_qs, u"--system"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"strasse"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"istanbul"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"dist"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"ıstant"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"\n"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"\"report\" \\"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"T"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"   "_qs},
        {u"--in"_qs, tree + u"/"_qs, u"--text"_qs, u"report"_qs},
        {u"--in"_qs, tree + u"/a/.."_qs, u"--text"_qs, u"report"_qs},
        {u"--in"_qs, phone, u"--text"_qs, u"report"_qs},
        {u"--in"_qs, tree + u"/none"_qs, u"--text"_qs, u"report"_qs},
        {u"--in"_qs, tree + u"/plain.txt"_qs, u"--text"_qs, u"report"_qs},
        {u"--in"_qs, tree + u"/report link"_qs, u"--text"_qs, u"report"_qs},
        {u"--in"_qs, u"relative"_qs, u"--text"_qs, u"report"_qs},
        {u"--in"_qs, tree},
        {u"--in"_qs, tree, u"--text"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"report"_qs, u"--whole"_qs},
        {u"--in"_qs, tree, u"--text"_qs, u"report"_qs, u"--bogus"_qs},
    };
    int hits = 0;
    for (const QStringList& line : lines) {
        const QStringList args = QStringList{u"explorer"_qs, u"search"_qs} + line;
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ProcessRun fast = runProgram(qvctl, args);
        const ProcessRun full = runProgram(core, args);
        EXPECT_EQ(fast.exitCode, full.exitCode);
        EXPECT_EQ(fast.out.toStdString(), full.out.toStdString());
        EXPECT_EQ(fast.err.toStdString(), full.err.toStdString());
        hits += int(full.out.count("\"innerPath\":null"));
    }
    // The table does find: the names above are hits in most lines.
    EXPECT_GT(hits, 40);

    // And qvctl-search ran the first line itself, with the text rules of its plugin (the loader names what it maps).
    const QString log = dir.filePath(QStringLiteral("loaded"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), log);
    p.setProcessEnvironment(env);
    p.start(qvctl, QStringList{u"explorer"_qs, u"search"_qs} + lines.first());
    ASSERT_TRUE(p.waitForFinished(60000));
    QByteArray loaded;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("loaded.*")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        loaded += file.readAll();
    }
    EXPECT_TRUE(loaded.contains("libqvctl-search-text.so"));

    // Names that are no UTF-8 are removed by their bytes.
    std::error_code error;
    std::filesystem::remove_all(root.toStdString(), error);
    EXPECT_FALSE(error) << error.message();
}

// The rule a walk by name applies to each folder it would enter answers as the explorer's phone location does for
// the folder's path, when the walk did not start inside a phone.
TEST(QvctlSearchTest, PhoneDomainChildAgreesWithThePhoneLocation)
{
    struct Case {
        const char* parent;
        const char* name;
    };
    const Case cases[] = {
        {"/run/user/0/quorvelle/phones", "Quorvelle-abc"},
        {"/quorvelle/phones", "Quorvelle-x"},
        {"/run/user/0/quorvelle/phones", "Quorvelle-"},
        {"/run/user/0/quorvelle/phones", "quorvelle-abc"},
        {"/run/user/0/xquorvelle/phones", "Quorvelle-abc"},
        {"/run/user/0/quorvelle/xphones", "Quorvelle-abc"},
        {"/run/user/0/quorvelle/phones/more", "Quorvelle-abc"},
        {"/phones", "Quorvelle-abc"},
        {"/quorvelle", "phones"},
        {"/a/quorvelle/phones", "Quorvelle-\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parent) + " " + c.name);
        const QString path = QString::fromUtf8(c.parent) + u'/' + QString::fromUtf8(c.name);
        ASSERT_FALSE(qv::explorer::PhoneLocation::isInsidePhone(QString::fromUtf8(c.parent)));
        EXPECT_EQ(qv::explorer::namewalk::isPhoneDomainChild(c.parent, c.name),
                  qv::explorer::PhoneLocation::isInsidePhone(path));
    }
}

}  // namespace
