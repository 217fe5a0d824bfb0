#include <array>

#include <QProcess>

#include <gtest/gtest.h>

#include "QvTestPaths.h"

namespace {

struct QvctlRun {
    int exitCode = -1;
    QStringList lines;
};

QvctlRun qvctl(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(QVCTL_PATH), args);
    EXPECT_TRUE(process.waitForStarted(30000));
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)};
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

TEST(QvctlGridTest, BadInputExitsWithOne)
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
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(qvctl(words(args)).exitCode, 1);
    }
    EXPECT_EQ(qvctl({QStringLiteral("thumbs"), QStringLiteral("gesture")}, "1 100 5\n").exitCode, 1);
    EXPECT_EQ(qvctl({QStringLiteral("thumbs"), QStringLiteral("gesture")}, "1 100 5 nan\n").exitCode, 1);
}

}  // namespace
