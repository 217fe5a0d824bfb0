#include <array>

#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "QvTestPaths.h"

namespace {

struct QvctlRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

QvctlRun qvctl(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(QVCTL_PATH, args);
    EXPECT_TRUE(process.waitForStarted(30000));
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError())};
}

QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

TEST(QvctlGridTest, PrintsThePartsValues)
{
    struct Case {
        const char* args;
        QStringList expected;
    };
    const std::array cases{
        Case{"grid metrics 7 200 150 12 1200", {"columns 5", "rows 2", "content 1048 312"}},
        Case{"grid metrics 3 0 150 12 1200", {"columns 0", "rows 0", "content 0 0"}},
        Case{"grid hit 7 200 150 12 1200 200 10", {"0"}},
        Case{"grid hit 7 200 150 12 1200 500 200", {"none"}},
        Case{"grid buttons 0 0 200 150 terminate", {"close 158 6 16 16", "terminate 178 6 16 16"}},
        Case{"grid cell 0 0 200 150 --hover minimize --thumb 1600 1000",
             {"icon 6 6 16 16", "title 28 6 126 16", "name 28 22 166 14", "area 6 40 188 104", "box 17 40 166 104"}},
        Case{"grid cell 0 0 200 150",
             {"icon 6 6 16 16", "title 28 6 166 16", "name 28 22 166 14", "area 6 40 188 104", "box 6 40 188 104",
              "large-icon 76 68 48 48", "symbol 33.6"}},
        Case{"grid fitted 1920 1080 6 40 188 104", {"8 40 184 104"}},
        Case{"grid host 7 200 150 12 20 1200 200",
             {"scrolling", "size 1088 240", "grid 0 0 1048 312", "scroll 20 20 1048 200"}},
        Case{"grid host 0 200 150 12 20 1200 800", {"plain", "size 40 40", "grid 20 20 0 0"}},
        Case{"thumbs actions available --element 1 --minimized 1 --fullscreen 1 --green newSpace --fills 0",
             {"close", "terminate"}},
        Case{"thumbs actions visible terminate maximize", {"maximize", "close", "terminate"}},
        Case{"thumbs actions parse close close Close nothing", {"close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const QvctlRun run = qvctl(words(c.args));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines, c.expected);
    }
}

TEST(QvctlGridTest, GestureReadsPressesFromStandardInput)
{
    const QvctlRun run = qvctl({QStringLiteral("thumbs"), QStringLiteral("gesture")},
                               "1 100 5 10.0\n1 100 5 15.0\n1 100 5 15.5\n- 100 5 16\n1 100 6 17\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, (QStringList{"terminate", "confirmForce", "terminate", "terminate", "terminate"}));
}

// A line longer than the gesture reads is refused as that line, before anything of it is acted on.
TEST(QvctlGridTest, GestureRefusesAnOverLongLineAsAWhole)
{
    const QByteArray longTime = "1 100 5 10." + QByteArray(5000, '0') + '\n';
    struct Case {
        const char* name;
        QByteArray input;
        QStringList printed;
        const char* refusal;
    };
    const std::array cases{
        Case{"first line", longTime, {}, "line 1 "},
        Case{"after a good line", "1 100 5 10.0\n" + longTime, {"terminate"}, "line 2 "},
        Case{"without a line feed at the end", longTime.chopped(1), {}, "line 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QvctlRun run = qvctl({QStringLiteral("thumbs"), QStringLiteral("gesture")}, c.input);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.lines, c.printed);
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.refusal))) << run.errors.toStdString();
    }
    // The longest line it reads still counts.
    const QByteArray longest = "1 100 5 10." + QByteArray(4096 - 12, '0') + '\n';
    ASSERT_EQ(longest.size(), 4096);
    const QvctlRun run = qvctl({QStringLiteral("thumbs"), QStringLiteral("gesture")}, longest);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.lines, QStringList{"terminate"});
}

TEST(QvctlGridTest, BadInputExitsWithTwo)
{
    const std::array cases{
        "grid metrics 7 200 150 12",
        "grid metrics 100001 200 150 12 1200",
        "grid metrics 7 nan 150 12 1200",
        "grid metrics 7 1e7 150 12 1200",
        "grid hit 7 200 150 12 1200 inf 0",
        "grid buttons 0 0 200 150 Close",
        "grid cell 0 0 200 150 --thumb 10",
        "grid host -1 200 150 12 20 1200 800",
        "grid frobnicate",
        "thumbs actions available --element 2 --minimized 0 --fullscreen 0 --green newSpace --fills 0",
        "thumbs actions available --element 1 --minimized 0 --fullscreen 0 --green other --fills 0",
        "thumbs actions visible shutdown",
        "panel place 400 300 0 0 0 0 0 25 1440",
        "panel place 400 300 0 0 0 0 0 25 1440 nan",
        "dock edge 0 0 64 64 0 0 1000",
        "dock screen 0 0 64 64 0 0 1000 800",
        "dock screen 0 0 64 64 -- 0 0 1000",
        "dock icon-at 10 10",
        "lock",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(qvctl(words(args)).exitCode, 2);
    }
    EXPECT_EQ(qvctl({QStringLiteral("thumbs"), QStringLiteral("gesture")}, "1 100 5\n").exitCode, 2);
    EXPECT_EQ(qvctl({QStringLiteral("thumbs"), QStringLiteral("gesture")}, "1 100 5 nan\n").exitCode, 2);
}

TEST(QvctlGridTest, OverlayVerbsPrintThePanelFrameAndTheDocksGeometry)
{
    QTemporaryFile snapshot;
    ASSERT_TRUE(snapshot.open());
    snapshot.write(
        R"({"edge":"bottom","frame":{"x":100,"y":0,"width":300,"height":64},"icons":[)"
        R"({"frame":{"x":100,"y":0,"width":64,"height":64},"appName":"Notes","bundleID":"app.quorvelle.notes",)"
        R"("isRunning":true,"kind":"application"},)"
        R"({"frame":{"x":164,"y":0,"width":64,"height":64},"appName":"Lixeira","isRunning":false,"kind":"trash"}],)"
        R"("screen":{"x":0,"y":0,"width":1000,"height":800},"usableTop":775})");
    snapshot.close();
    const QString iconAt = QStringLiteral("dock icon-at %2 %3 ") + snapshot.fileName();
    struct Case {
        QString args;
        QStringList expected;
    };
    const std::array cases{
        Case{"panel place 400 300 0 0 10 10 0 25 1440 875", {"520 312.5 400 300"}},
        Case{"panel place 0 0 200 100 10 10 0 25 1440 875", {"620 412.5 200 100"}},
        Case{"panel place 400 300 200 100 300 200 0 25 1440 875 --no-content", {"570 362.5 300 200"}},
        Case{"dock edge 0 100 60 600 0 0 1000 800", {"left"}},
        Case{"dock edge 470 100 60 600 0 0 1000 800", {"left"}},
        Case{"dock edge 100 100 0 0 0 0 1000 800", {"bottom"}},
        Case{"dock screen 800 0 500 60 -- 0 0 1000 800 1000 0 1000 800", {"1000 0 1000 800"}},
        Case{"dock screen 400 -60.5 200 60 -- 0 -100 2000 100 0 0 1000 800", {"0 0 1000 800"}},
        Case{"dock screen 0 0 64 64 --", {"none"}},
        Case{iconAt.arg(120).arg(10),
             {R"({"appName":"Notes","bundleID":"app.quorvelle.notes","frame":{"height":64,"width":64,"x":100,"y":0},)"
              R"("isRunning":true,"kind":"application"})"}},
        Case{
            iconAt.arg(164).arg(10),
            {R"({"appName":"Lixeira","frame":{"height":64,"width":64,"x":164,"y":0},"isRunning":false,"kind":"trash"})"}},
        Case{iconAt.arg(120).arg(64), {"none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.toStdString());
        const QvctlRun run = qvctl(c.args.split(u' ', Qt::SkipEmptyParts));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.lines, c.expected);
    }
    EXPECT_EQ(qvctl({QStringLiteral("dock"), QStringLiteral("icon-at"), QStringLiteral("1"), QStringLiteral("1"),
                     QStringLiteral("/nonexistent/snapshot.json")})
                  .exitCode,
              2);
}

TEST(QvctlGridTest, EditMenuListsTheEntriesInOrder)
{
    const QvctlRun run = qvctl({QStringLiteral("editmenu")});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 7);
    const std::array<QStringList, 7> expected{
        QStringList{"notes.menu.undo", "undo", "z", "command", "Ctrl+Z"},
        QStringList{"notes.menu.redo", "redo", "z", "shift+command"},
        QStringList{"separator"},
        QStringList{"notes.menu.cut", "cut", "x", "command", "Ctrl+X"},
        QStringList{"notes.menu.copy", "copy", "c", "command", "Ctrl+C"},
        QStringList{"notes.menu.paste", "paste", "v", "command", "Ctrl+V"},
        QStringList{"notes.menu.selectAll", "selectAll", "a", "command", "Ctrl+A"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(run.lines[qsizetype(i)].toStdString());
        const QStringList fields = run.lines[qsizetype(i)].split(u'\t');
        if (expected[i].size() == 1) {
            EXPECT_EQ(fields, expected[i]);
            continue;
        }
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(fields.mid(0, 4), expected[i].mid(0, 4));
        // The platform's keys, Control first; the list may hold alternatives after it.
        const QStringList keys = fields[4].split(QStringLiteral("; "));
        if (expected[i].size() == 5)
            EXPECT_TRUE(keys.contains(expected[i][4])) << fields[4].toStdString();
        else
            EXPECT_TRUE(keys.contains(QStringLiteral("Ctrl+Shift+Z")) || keys.contains(QStringLiteral("Ctrl+Y")))
                << fields[4].toStdString();
    }
}

}  // namespace
