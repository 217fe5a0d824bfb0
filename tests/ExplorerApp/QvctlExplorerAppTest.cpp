#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"

namespace {

using qv::test::qvctl;

struct QvctlAppCase {
    QStringList args;
    int exitCode;
    QString out;
};

}  // namespace

TEST(QvctlExplorerApp, ProgressReportAndDropTexts)
{
    const QvctlAppCase cases[] = {
        {{"explorer", "progress", "--bytes", "0/0", "--items", "1/3", "--name", "relatório.txt"},
         0,
         "bar=0.333333\nsubtitle=explorer.progress.item\t2\t3\trelatório.txt"},
        {{"explorer", "progress", "--bytes", "300/200", "--items", "0/1", "--name", "a"}, 0, "bar=1\nsubtitle=a"},
        // The subtitle's single blank is trimmed with the output's end.
        {{"explorer", "progress", "--bytes", "0/0", "--items", "0/0"}, 0, "bar=indeterminate\nsubtitle="},
        {{"explorer", "progress", "--bytes", "5/10", "--items", "1/4", "--name", "a", "--sending"},
         0,
         "bar=indeterminate\nsubtitle=explorer.progress.sendingToDevice.item\t2\t4\ta"},
        {{"explorer", "progress", "--bytes", "5/10", "--items", "1/4", "--name", "a", "--cancelling"},
         0,
         "bar=0.5\nsubtitle=explorer.progress.cancelling"},
        {{"explorer", "report-height", "6"}, 0, "208"},
        {{"explorer", "report-height", "7"}, 0, "160"},
        {{"explorer", "drop-describe", "move,copy"}, 0, "copy+move"},
        {{"explorer", "drop-describe", ""}, 0, "[]"},
        // Malformed command lines: exit 2.
        {{"explorer", "progress", "--bytes", "1/2"}, 2, ""},
        {{"explorer", "progress", "--bytes", "99999999999999999999/1", "--items", "0/0"}, 2, ""},
        {{"explorer", "report-height", "-1"}, 2, ""},
        {{"explorer", "drop-describe", "copy,teleport"}, 2, ""},
        {{"explorer", "runner-drop", "/tmp"}, 2, ""},
        {{"explorer", "runner-drop", "/tmp", "--into", "/", "--allow", "nada"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(result.err);
        if (c.exitCode == 0)
            EXPECT_EQ(result.out, c.out);
        else
            EXPECT_FALSE(result.err.isEmpty());
    }
}

TEST(QvctlExplorerApp, RunnerDropOverTheDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/sub")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("dest")));
    const QString a = dir.filePath(QStringLiteral("a"));
    const QvctlAppCase cases[] = {
        {{"explorer", "runner-drop", a, "--into", dir.filePath(QStringLiteral("dest"))}, 0, "move"},
        {{"explorer", "runner-drop", a, "--into", dir.filePath(QStringLiteral("dest")), "--control"}, 0, "copy"},
        {{"explorer", "runner-drop", a, "--into", dir.filePath(QStringLiteral("dest")), "--allow", "copy"}, 0, "copy"},
        {{"explorer", "runner-drop", a, "--into", dir.filePath(QStringLiteral("dest")), "--allow", ""}, 0, "none"},
        {{"explorer", "runner-drop", a, "--into", dir.filePath(QStringLiteral("a/sub"))}, 0, "none"},
        {{"explorer", "runner-drop", a, "--into", dir.path()}, 0, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(result.err);
        EXPECT_EQ(result.out, c.out);
    }
}

// The mirror's clipboard between two processes: a cut written by one is read as a cut by another, and offers the
// private cut type to any program.
TEST(QvctlExplorerApp, ClipboardWriteAndRead)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nota ç.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QProcess writer;
    writer.start(QVCTL_PATH, {QStringLiteral("explorer"), QStringLiteral("clipboard"),
                                              QStringLiteral("write"), QStringLiteral("--cut"), file});
    QByteArray said;
    ASSERT_TRUE(qv::test::waitUntil([&] {
        said += writer.readAllStandardOutput();
        return said.contains("done") || writer.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(said.contains("done")) << writer.readAllStandardError().constData();
    const auto read = qvctl({QStringLiteral("explorer"), QStringLiteral("clipboard"), QStringLiteral("read")});
    EXPECT_EQ(read.exitCode, 0) << qPrintable(read.err);
    EXPECT_EQ(read.out, QStringLiteral("{\"mode\":\"cut\",\"urls\":[\"%1\"]}")
                            .arg(QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())));
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                 QStringLiteral("TARGETS")});
    ASSERT_TRUE(xclip.waitForFinished(30000));
    const QByteArray targets = xclip.readAllStandardOutput();
    EXPECT_TRUE(targets.contains("app.quorvelle.explorer.cut")) << targets.constData();
    EXPECT_TRUE(targets.contains("text/uri-list"));
    writer.kill();
    writer.waitForFinished(5000);
    EXPECT_EQ(qvctl({QStringLiteral("explorer"), QStringLiteral("clipboard"), QStringLiteral("write")}).exitCode, 2);
}
