#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace {

struct ListCommandsRun {
    int exitCode = -1;
    QStringList lines;
};

ListCommandsRun runListCommand(const QStringList& args)
{
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QVCTL_PATH, QStringList{QStringLiteral("explorer")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)};
}

void writeListCommandFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

TEST(QvctlListCommands, CopyContentsPrintsCopiedOrTheFailureKey)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A name that is not UTF-8 and holds a line feed.
    const QString odd = root.path() + u'/' + qv::FileNameCodec::decode(QByteArray("caf\xe9\nnote.txt"));
    writeListCommandFile(odd, "plain words");
    writeListCommandFile(root.filePath(QStringLiteral("nul.txt")), QByteArray("a\0b", 3));
    struct Case {
        const char* name;
        QString path;
        int exitCode;
        QString line;
    };
    const Case cases[] = {
        {"text", odd, 0, QStringLiteral("copied")},
        {"a NUL byte", root.filePath(QStringLiteral("nul.txt")), 1, QStringLiteral("explorer.copyContents.notText")},
        {"gone", root.filePath(QStringLiteral("gone.txt")), 1, QStringLiteral("explorer.copyContents.vanished")},
        {"a folder", root.path(), 1, QStringLiteral("explorer.copyContents.notText")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListCommandsRun run = runListCommand({QStringLiteral("copy-contents"), c.path});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.lines, QStringList{c.line});
    }
    EXPECT_EQ(runListCommand({QStringLiteral("copy-contents")}).exitCode, 2);
}

TEST(QvctlListCommands, ListingMenuPrintsTheMenuOfTheTarget)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("sub"))));
    writeListCommandFile(root.filePath(QStringLiteral("a.txt")), "text");
    const ListCommandsRun empty = runListCommand({QStringLiteral("listing-menu"), root.path(), QStringLiteral("--empty")});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.lines.contains(u"openInTerminal"));
    EXPECT_TRUE(empty.lines.contains(u"properties"));
    EXPECT_FALSE(empty.lines.contains(u"paste"));
    const ListCommandsRun pasting = runListCommand(
        {QStringLiteral("listing-menu"), root.path(), QStringLiteral("--empty"), QStringLiteral("--clipboard-files")});
    EXPECT_TRUE(pasting.lines.contains(u"paste"));
    const ListCommandsRun searching =
        runListCommand({QStringLiteral("listing-menu"), root.path(), QStringLiteral("--searching"),
                        QStringLiteral("--clipboard-files")});
    EXPECT_FALSE(searching.lines.contains(u"paste"));
    EXPECT_FALSE(searching.lines.contains(u"new"));
    const ListCommandsRun file =
        runListCommand({QStringLiteral("listing-menu"), root.path(), QStringLiteral("--select"), QStringLiteral("a.txt")});
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_TRUE(file.lines.contains(u"copyContents"));
    EXPECT_TRUE(file.lines.contains(QStringLiteral("delete [%1]").arg(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText))))
        << file.lines.join(u'\n').toStdString();
    EXPECT_EQ(runListCommand({QStringLiteral("listing-menu"), root.path(), QStringLiteral("--select"),
                              QStringLiteral("missing")})
                  .exitCode,
              1);
    EXPECT_EQ(runListCommand({QStringLiteral("listing-menu")}).exitCode, 2);
}

}  // namespace
