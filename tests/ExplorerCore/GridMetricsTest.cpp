// The icon grid's metrics for every view mode, and the rows a list column holds.
#include <cmath>
#include <limits>

#include <QProcess>

#include <gtest/gtest.h>

#include "ExplorerCore/ExplorerGridMetrics.h"
#include "ExplorerTestSupport.h"
#include "QvTestPaths.h"

using namespace qv::explorer;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr qsizetype kMaxLines = qsizetype(1) << 30;

using qv::explorer::test::s;

TEST(GridMetricsTest, EveryModeAndItsEdges)
{
    struct Case {
        const char* what;
        ViewMode mode;
        double width, height, longest;
        bool checkbox;
        ExplorerGridMetrics want;
    };
    using M = ExplorerGridMetrics;
    const std::vector<Case> cases{
        {"small icons: the name taken whole", ViewMode::smallIcons, 500, 300, 100.2, false, M{{133, 20}, 8, 2, 3, 1}},
        {"small icons: a checkbox slot, exactly two columns", ViewMode::smallIcons, 268, 300, 50, true,
         M{{130, 20}, 8, 2, 2, 1}},
        {"small icons: a pixel short of two columns", ViewMode::smallIcons, 267, 300, 50, true,
         M{{130, 20}, 8, 2, 1, 1}},
        {"small icons: a long name is capped", ViewMode::smallIcons, 1000, 0, 1000, false, M{{352, 20}, 8, 2, 2, 1}},
        {"small icons: a name width not finite", ViewMode::smallIcons, 1000, 0, nan, false, M{{112, 20}, 8, 2, 8, 1}},
        {"small icons: an infinite name width", ViewMode::smallIcons, 1000, 0, inf, false, M{{112, 20}, 8, 2, 8, 1}},
        {"small icons: a negative name width", ViewMode::smallIcons, 1000, 0, -50, false, M{{112, 20}, 8, 2, 8, 1}},
        {"medium icons: exactly two", ViewMode::mediumIcons, 200, 100, 0, false, M{{96, 72}, 8, 8, 2, 1}},
        {"medium icons: just short of two", ViewMode::mediumIcons, 199, 100, 0, false, M{{96, 72}, 8, 8, 1, 1}},
        {"medium icons: a huge width is bounded", ViewMode::mediumIcons, 1e300, 100, 0, false,
         M{{96, 72}, 8, 8, kMaxLines, 1}},
        {"large icons: no width still gives a column", ViewMode::largeIcons, 0, 0, 0, false, M{{128, 104}, 8, 8, 1, 1}},
        {"large icons: a negative width", ViewMode::largeIcons, -500, 0, 0, false, M{{128, 104}, 8, 8, 1, 1}},
        {"extra large icons", ViewMode::extraLargeIcons, 1000, 0, 0, false, M{{192, 168}, 8, 8, 5, 1}},
        {"extra large icons: an infinite width counts as none", ViewMode::extraLargeIcons, inf, 0, 0, false,
         M{{192, 168}, 8, 8, 1, 1}},
        {"tiles", ViewMode::tiles, 600, 0, 0, false, M{{141, 64}, 8, 8, 4, 1}},
        {"list: rows down the height", ViewMode::list, 10, 100, 90.5, true, M{{141, 20}, 0, 4, 1, 5}},
        {"list: a height short of one row", ViewMode::list, 10, 19, 0, false, M{{112, 20}, 0, 4, 1, 1}},
        {"list: a negative height", ViewMode::list, 10, -40, 0, false, M{{112, 20}, 0, 4, 1, 1}},
        {"list: a height not finite", ViewMode::list, 10, nan, 0, false, M{{112, 20}, 0, 4, 1, 1}},
        {"list: an infinite height", ViewMode::list, 10, inf, 0, false, M{{112, 20}, 0, 4, 1, 1}},
        {"content: the whole width", ViewMode::content, 500, 10, 0, false, M{{500, 48}, 8, 8, 1, 1}},
        {"content: at least 80 wide", ViewMode::content, 50, 10, 0, false, M{{80, 48}, 8, 8, 1, 1}},
        {"content: a width not finite", ViewMode::content, -inf, 10, 0, false, M{{80, 48}, 8, 8, 1, 1}},
        {"details: the whole width", ViewMode::details, 300.5, 10, 0, true, M{{300.5, 32}, 8, 8, 1, 1}},
        {"details: a width not finite", ViewMode::details, nan, 10, 0, false, M{{80, 32}, 8, 8, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerGridMetrics::compute(c.mode, c.width, c.height, c.longest, c.checkbox), c.want) << c.what;
}

TEST(GridMetricsTest, ListRows)
{
    struct Case {
        const char* what;
        double itemHeight, gap, available;
        qsizetype want;
    };
    const std::vector<Case> cases{
        {"no gap", 20, 0, 100, 5},
        {"the gap after the last row is not needed", 20, 4, 92, 4},
        {"a pixel short", 20, 4, 91, 3},
        {"an item height of 0", 0, 0, 100, 1},
        {"a negative item height", -20, 0, 100, 1},
        {"an item height not finite", nan, 0, 100, 1},
        {"an infinite item height", inf, 0, 100, 1},
        {"a gap cancelling the height", 20, -20, 100, 1},
        {"a gap not finite", 20, nan, 100, 1},
        {"a negative height", 20, 0, -100, 1},
        {"an infinite height counts as none", 20, 0, inf, 1},
        {"a huge height is bounded", 20, 0, 1e300, kMaxLines},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerGridMetrics::listRows(c.itemHeight, c.gap, c.available), c.want) << c.what;
}

TEST(GridMetricsTest, QvctlPrintsTheMetrics)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    const std::vector<Case> cases{
        {{s("tiles"), s("600"), s("300"), s("100")},
         0,
         R"({"itemSize":{"width":141,"height":64},"spacing":8,"lineSpacing":8,"columns":4,"rows":1})"},
        {{s("list"), s("10"), s("100"), s("nan"), s("--checkbox")},
         0,
         R"({"itemSize":{"width":130,"height":20},"spacing":0,"lineSpacing":4,"columns":1,"rows":5})"},
        {{s("content"), s("inf"), s("0"), s("0")},
         0,
         R"({"itemSize":{"width":80,"height":48},"spacing":8,"lineSpacing":8,"columns":1,"rows":1})"},
        {{s("huge"), s("1"), s("1"), s("1")}, 2, ""},
        {{s("list"), s("wide"), s("1"), s("1")}, 2, ""},
        {{s("list"), s("1"), s("1")}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        QProcess p;
        p.start(QVCTL_PATH, QStringList{s("explorer"), s("grid-metrics")} + c.args);
        ASSERT_TRUE(p.waitForFinished(60'000));
        EXPECT_EQ(p.exitCode(), c.exitCode) << qPrintable(QString::fromUtf8(p.readAllStandardError()));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), s(c.out));
    }
}

}  // namespace
