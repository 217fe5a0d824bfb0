#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace {

struct ListingViewRun {
    int exitCode = -1;
    QStringList lines;
};

/// qvctl explorer listing-view, as root's stand-in `nobody` when asked (CI runs as root, whom no mode stops).
ListingViewRun runListingView(const QStringList& args, bool asNobody = false)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const QStringList line = QStringList{QStringLiteral("explorer"), QStringLiteral("listing-view")} + args;
    if (asNobody)
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                       QStringLiteral("--clear-groups"), QVCTL_PATH}
                                               + line);
    else
        p.start(QVCTL_PATH, line);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)};
}

void touchListingViewFile(const QString& folder, const QByteArray& name)
{
    QFile file(QString::fromUtf8(qv::FileNameCodec::encode(folder)) + u'/' + qv::FileNameCodec::decode(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
}

TEST(QvctlListingView, PrintsRowsSelectionMessagesAndTheHeaderBox)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/f");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    for (const QByteArray& name : {QByteArray("b.txt"), QByteArray("a.txt"), QByteArray("--rf"),
                                   QByteArray("line\nfeed"), QByteArray("bad\xff.txt"), QByteArray(".hid")})
        touchListingViewFile(folder, name);
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/empty")));
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        QStringList lines;
    };
    const QList<Case> cases{
        {"plain",
         {folder},
         0,
         {"E sub", "E --rf", "E a.txt", "E b.txt", QStringLiteral("E bad\uFFFD.txt"), "E line\\nfeed"}},
        {"selected with boxes, descending",
         {folder, "--sort", "name,descending", "--checkboxes", "--select", "0,2", "--no-extensions"},
         0,
         {"E sub\t*", "E line\\nfeed", QStringLiteral("E bad\uFFFD\t*"), "E b", "E a", "E --rf", "C mixed"}},
        {"hidden shown", {folder, "--hidden", "--sort", "size"}, 0, {}},
        {"empty", {root.path() + QStringLiteral("/empty"), "--checkboxes"}, 0, {"M explorer.list.empty", "C none"}},
        {"missing", {root.path() + QStringLiteral("/missing")}, 1, {"M explorer.error.notFound"}},
        {"index not listed", {folder, "--select", "99"}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ListingViewRun run = runListingView(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (!c.lines.isEmpty())
            EXPECT_EQ(run.lines, c.lines) << run.lines.join(u'|').toStdString();
        if (QString::fromLatin1(c.what) == u"hidden shown")
            EXPECT_EQ(run.lines.size(), 7);
    }
    // Grouped: a header row before each group; every other column after a tab.
    const ListingViewRun grouped =
        runListingView({folder, QStringLiteral("--group"), QStringLiteral("kind"), QStringLiteral("--columns")});
    ASSERT_EQ(grouped.exitCode, 0);
    ASSERT_FALSE(grouped.lines.isEmpty());
    EXPECT_TRUE(grouped.lines.first().startsWith(QStringLiteral("H ")));
    for (const QString& line : grouped.lines) {
        if (line.startsWith(QStringLiteral("E ")))
            EXPECT_EQ(line.count(u'\t'), 3) << line.toStdString();
    }
    for (const QStringList& wrong : {QStringList{}, QStringList{folder, QStringLiteral("--sort"), QStringLiteral("x")},
                                     QStringList{folder, QStringLiteral("--group"), QStringLiteral("colour")},
                                     QStringList{folder, QStringLiteral("--select"), QStringLiteral("-1")}})
        EXPECT_EQ(runListingView(wrong).exitCode, 2) << wrong.join(u' ').toStdString();
}

TEST(QvctlListingView, AFolderThatCannotBeListedShowsPermissionDenied)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(folder));
    touchListingViewFile(folder, "inside");
    const bool isRoot = ::geteuid() == 0;
    // nobody must reach the folder, and then be refused by its own mode.
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ExeGroup | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(folder, isRoot ? (QFile::ReadOwner | QFile::ExeOwner) : QFile::Permissions{}));
    const ListingViewRun run = runListingView({folder}, isRoot);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines, QStringList{QStringLiteral("M explorer.error.permissionDenied")});
}

}  // namespace

TEST(QvctlListingView, RenameStemPrintsThePartARenameSelects)
{
    struct Case {
        QStringList args;
        int exitCode;
        QString printed;
    };
    const Case cases[] = {
        {{"report.final.pdf"}, 0, "report.final\n"},
        {{"photos.2024", "--folder"}, 0, "photos.2024\n"},
        {{".profile"}, 0, ".profile\n"},
        {{"README"}, 0, "README\n"},
        {{QStringLiteral("relatório\nfinal.txt")}, 0, QStringLiteral("relatório\\nfinal\n")},
        {{}, 2, ""},
        {{"a.txt", "b.txt"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess p;
        p.start(QVCTL_PATH, QStringList{QStringLiteral("explorer"), QStringLiteral("rename-stem")} + c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.printed);
    }
}
