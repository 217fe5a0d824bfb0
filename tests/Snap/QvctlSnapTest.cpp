#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

qv::test::QvctlResult qvctl(const QStringList& args)
{
    return qv::test::qvctl(QStringList{QStringLiteral("snap")} + args);
}

// The path of a file holding `text` inside `dir`.
QString written(const QTemporaryDir& dir, const char* name, const char* text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(text), qint64(qstrlen(text)));
    return path;
}

}  // namespace

TEST(QvctlSnapTest, AnswersInCompactJson)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* out;
    };
    const Case cases[] = {
        {"zone frame with margin",
         {"zone-rect", R"({"x":0,"y":0,"width":0.5,"height":1})", R"({"x":0,"y":25,"width":1440,"height":875})", "8"},
         R"({"x":8,"y":33,"width":704,"height":859})"},
        {"hit on a shared edge",
         {"hit-test", R"([{"x":0,"y":0,"width":0.5,"height":1},{"x":0.5,"y":0,"width":0.5,"height":1}])",
          R"({"x":720,"y":10})", R"({"x":0,"y":0,"width":1440,"height":900})"},
         "1"},
        {"hit on the right edge",
         {"hit-test", R"([{"x":0,"y":0,"width":1,"height":1}])", R"({"x":1440,"y":10})",
          R"({"x":0,"y":0,"width":1440,"height":900})"},
         "null"},
        {"grid zone", {"grid-zone", "10x1", "9,0", "7,0"}, R"({"x":0.7,"y":0,"width":0.3,"height":1})"},
        {"thumbnail",
         {"thumb", R"({"x":0,"y":0,"width":2000,"height":1000})", R"({"x":500,"y":300})"},
         R"({"x":380,"y":316,"width":240,"height":120})"},
        {"no thumbnail", {"thumb", R"({"x":0,"y":0,"width":0,"height":1000})", R"({"x":500,"y":300})"}, "null"},
        {"restore",
         {"thumb-restore", R"({"width":1000,"height":800})", R"({"x":100,"y":200,"width":240,"height":150})",
          R"({"x":160,"y":230})"},
         R"({"x":-90,"y":70,"width":1000,"height":800})"},
        {"edge target",
         {"edge-target", R"({"x":3,"y":4})", R"({"x":0,"y":0,"width":1440,"height":900})", "8"},
         R"({"target":"topLeft","zone":{"x":0,"y":0,"width":0.5,"height":0.5},"formsGroup":true})"},
        {"no edge target",
         {"edge-target", R"({"x":1432,"y":450})", R"({"x":0,"y":0,"width":1440,"height":900})", "8"},
         "null"},
        {"edge layout of a quarter",
         {"edge-layout", R"([{"x":0.5,"y":0.5,"width":0.5,"height":0.5}])"},
         R"({"id":"quadrants","nameKey":"snap.layout.quadrants","grid":{"columns":2,"rows":2},"zones":[)"
         R"({"x":0,"y":0,"width":0.5,"height":0.5},{"x":0.5,"y":0,"width":0.5,"height":0.5},)"
         R"({"x":0,"y":0.5,"width":0.5,"height":0.5},{"x":0.5,"y":0.5,"width":0.5,"height":0.5}],"isFactory":true})"},
        {"no edge layout", {"edge-layout", R"([{"x":0,"y":0.5,"width":1,"height":0.5}])"}, "null"},
        {"small strip",
         {"strip", "0", "--size", "small"},
         R"({"size":{"width":60,"height":42},"closeButton":{"x":45,"y":3,"width":12,"height":12},"extent":54})"},
        {"placement",
         {"placement", R"({"width":324,"height":84})", R"({"x":0,"y":25,"width":1440,"height":875})", "top"},
         R"({"x":558,"y":804,"width":324,"height":84})"},
        {"proximity",
         {"proximity", "--guide", R"(top,{"x":0,"y":0,"width":1440,"height":900},96)", R"({"x":720,"y":330})",
          R"({"x":720,"y":315})", R"({"x":720,"y":300})", R"({"x":750,"y":300})"},
         R"([{"direction":"unknown","shouldOpen":false,"shouldKeep":true},)"
         R"({"direction":"unknown","shouldOpen":false,"shouldKeep":true},)"
         R"({"direction":"approaching","shouldOpen":true,"shouldKeep":true},)"
         R"({"direction":"leaving","shouldOpen":false,"shouldKeep":false}])"},
        {"editor",
         {"editor", "3x2", "--paint", "0,0:1,1", "--paint", "1,0:2,1", "--paint", "2,1:2,0", "--build", "custom",
          "Meu"},
         R"({"paints":[true,false,true],"rectangles":[[[0,0],[1,1]],[[2,0],[2,1]]],"validate":null,"layout":)"
         R"({"id":"custom","nameKey":"Meu","grid":{"columns":3,"rows":2},"zones":[)"
         R"({"x":0,"y":0,"width":0.6666666666666666,"height":1},)"
         R"({"x":0.6666666666666666,"y":0,"width":0.3333333333333333,"height":1}],"isFactory":false}})"},
        {"editor with a gap",
         {"editor", "3x2", "--paint", "0,0:0,0", "--remove", "2,2", "--build", "a", "b"},
         R"({"paints":[true],"rectangles":[[[0,0],[0,0]]],"validate":{"uncoveredCells":5},"layout":null})"},
        {"editor on too large a grid",
         {"editor", "13x1"},
         R"({"paints":[],"rectangles":[],"validate":"gridTooLarge"})"},
        {"from layout",
         {"from-layout",
          R"({"id":"x","nameKey":"y","grid":{"columns":4,"rows":1},"zones":[{"x":0.5,"y":0,"width":0.1,"height":1}],)"
          R"("isFactory":false})"},
         R"({"grid":{"columns":4,"rows":1},"rectangles":[[[1,0],[2,0]]]})"},
        {"an edge 1 point off is no difference",
         {"frame-differs", R"({"x":0,"y":0,"width":100,"height":100})", R"({"x":1,"y":0,"width":99,"height":100})",
          "1"},
         "false"},
        {"an edge 1.01 points off is",
         {"frame-differs", R"({"x":0,"y":0,"width":100,"height":100})", R"({"x":0,"y":0,"width":100,"height":101.01})",
          "1"},
         "true"},
        {"overlap of exactly 0.8 holds the place",
         {"holds-place", R"({"x":0,"y":0,"width":100,"height":100})", R"({"x":0,"y":0,"width":100,"height":80})"},
         "true"},
        {"disjoint frames do not",
         {"holds-place", R"({"x":0,"y":0,"width":100,"height":100})", R"({"x":300,"y":0,"width":100,"height":80})"},
         "false"},
        {"from a huge layout",
         {"from-layout",
          R"({"id":"x","nameKey":"y","grid":{"columns":4,"rows":1},"zones":[{"x":0,"y":0,"width":1e308,"height":1}],)"
          R"("isFactory":false})"},
         "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = qvctl(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    }
}

TEST(QvctlSnapTest, GroupDividersStripsAndActions)
{
    const char* halves = R"([{"x":0,"y":0,"width":0.5,"height":1},{"x":0.5,"y":0,"width":0.5,"height":1}])";
    const char* divider = R"({"axis":"vertical","position":0.5,"leading":[0],"trailing":[1]})";
    struct Case {
        const char* name;
        QStringList args;
        const char* out;
    };
    const Case cases[] = {
        {"dividers of quarters",
         {"dividers", R"([{"x":0,"y":0,"width":0.5,"height":0.5},{"x":0.5,"y":0,"width":0.5,"height":0.5},)"
                      R"({"x":0,"y":0.5,"width":0.5,"height":0.5},{"x":0.5,"y":0.5,"width":0.5,"height":0.5}])"},
         R"([{"axis":"vertical","position":0.5,"leading":[0,2],"trailing":[1,3]},)"
         R"({"axis":"horizontal","position":0.5,"leading":[0,1],"trailing":[2,3]}])"},
        {"no dividers", {"dividers", R"([{"x":0,"y":0,"width":1,"height":1}])"}, "[]"},
        {"move held at the default minimum",
         {"move-divider", divider, "0.05", halves},
         R"([{"x":0,"y":0,"width":0.1,"height":1},{"x":0.1,"y":0,"width":0.9,"height":1}])"},
        {"move with a minimum given",
         {"move-divider", divider, "0.9", halves, "--minimum", "0.25"},
         R"([{"x":0,"y":0,"width":0.75,"height":1},{"x":0.75,"y":0,"width":0.25,"height":1}])"},
        {"move naming a missing zone",
         {"move-divider", R"({"axis":"vertical","position":0.5,"leading":[0],"trailing":[2]})", "0.6", halves},
         R"([{"x":0,"y":0,"width":0.5,"height":1},{"x":0.5,"y":0,"width":0.5,"height":1}])"},
        {"strip frame, bottom-left",
         {"strip-frame", divider, halves, R"({"x":0,"y":25,"width":1440,"height":875})", "8", "900"},
         R"({"x":714,"y":8,"width":12,"height":859})"},
        {"vertical strip", {"strip-axis", "12", "200"}, R"("vertical")"},
        {"horizontal strip", {"strip-axis", "200", "12"}, R"("horizontal")"},
        {"square strip", {"strip-axis", "12", "12"}, "null"},
        {"group action", {"group-action", "group.4"}, "3"},
        {"near-miss group action", {"group-action", "group.5"}, "none"},
        {"capitalised group action", {"group-action", "Group.1"}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = qvctl(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QString::fromUtf8(c.out));
    }
}

TEST(QvctlSnapTest, GroupScriptPrintsEachStepsResultAndGroups)
{
    QTemporaryDir dir;
    const QString path = written(
        dir, "groups.json",
        R"JSON({"windows": [{"frame": {"x":0,"y":0,"width":300,"height":200}, "pid": 10}, {"frame": {"x":0,"y":0,"width":300,"height":200}, "pid": 11}, {"frame": {"x":0,"y":0,"width":300,"height":200}, "pid": 12}],  "customLayouts": [{"id":"mine","nameKey":"My split","grid":{"columns":2,"rows":1},"zones":[{"x":0,"y":0,"width":0.5,"height":1},{"x":0.5,"y":0,"width":0.5,"height":1}],"isFactory":false}],  "steps": [   {"form": {"layout": "half-h", "screen": {"x":0,"y":0,"width":1000,"height":800}, "members": [0, 1]}},   {"updateZones": {"group": 1, "zones": [{"x":0,"y":0,"width":0.6,"height":1},{"x":0.6,"y":0,"width":0.4,"height":1}]}},   {"advance": 0.5},   {"event": {"moved": 0}},   {"moveWindow": {"window": 0, "by": {"x": 5, "y": 0}}},   {"event": {"moved": 0}},   {"form": {"layout": "mine", "screen": {"x":0,"y":0,"width":1000,"height":800}, "members": [{"window": 1, "zone": {"x":0,"y":0,"width":0.5,"height":1}}, {"window": 2, "zone": {"x":0.5,"y":0,"width":0.5,"height":1}}]}},   {"event": {"minimized": 1}},   {"perform": true},   {"menuTitles": {"language": "pt-BR"}},   {"event": {"screensChanged": []}, "chained": false}  ]} )JSON");
    const auto r = qvctl({"groups", path});
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = r.out.split(u'\n');
    const char* const results[] = {
        "1",
        R"([{"window":0,"requested":{"x":0,"y":0,"width":600,"height":800},"applied":{"x":0,"y":0,"width":600,"height":800}},)"
        R"({"window":1,"requested":{"x":600,"y":0,"width":400,"height":800},"applied":{"x":600,"y":0,"width":400,"height":800}}])",
        "null",
        R"("none")",  // its own frame change, within the grace
        "null",
        R"("dissolve")",  // moved 5 points behind the manager's back
        "1",              // the freed id
        R"({"minimizeAll":[2]})",
        R"({"minimizeAll":[2]})",
        R"X(["Grupo 1: My split (2 janelas)"])X",
        R"("dissolve")",
    };
    ASSERT_EQ(lines.size(), qsizetype(std::size(results)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(lines[i].startsWith(
            QStringLiteral(R"({"step":%1,"result":%2,"groups":)").arg(i).arg(QString::fromUtf8(results[i]))))
            << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral(R"("isMinimized":false}]})")));
    EXPECT_TRUE(lines[10].endsWith(QStringLiteral(R"("groups":[]})")));
}

TEST(QvctlSnapTest, EngineScriptPrintsCallsReportsAndStates)
{
    QTemporaryDir dir;
    const QString path = written(dir, "engine.json", R"JSON({
 "windows": [{"frame": {"x":300,"y":300,"width":400,"height":300}, "pid": 9},
             {"frame": {"x":300,"y":300,"width":400,"height":300}, "pid": 9, "minSize": {"width": 800, "height": 100}}],
 "steps": [
  {"event": "mouseDown", "point": {"x":500,"y":450}, "at": 1},
  {"event": "drag", "point": {"x":480,"y":460}, "at": 1.02},
  {"event": "drag", "point": {"x":300,"y":470}, "at": 1.04},
  {"event": "drag", "point": {"x":2,"y":470}, "at": 1.06},
  {"event": "mouseUp", "point": {"x":2,"y":470}, "at": 1.08},
  {"do": "restore", "window": 1},
  {"do": "restore", "window": 1},
  {"do": "vanish", "window": 0},
  {"do": "snapToEdge", "window": 0, "target": "left"},
  {"do": "openPanel", "window": 1},
  {"do": "click", "layout": 0, "zone": 1}
 ]})JSON");
    const auto r = qvctl({"engine", path});
    ASSERT_EQ(r.exitCode, 0);
    const QStringList lines = r.out.split(u'\n');
    const QString screen = QStringLiteral(R"("screen":{"x":0,"y":25,"width":1000,"height":775})");
    const QStringList expected{
        R"({"dragStarted":true})",
        R"({"call":"missionControl.dragBegan"})",
        R"x({"call":"preview.show (1,26 498x773)"})x",
        R"({"call":"preview.hide"})",
        // The front window was dragged; its minimum width keeps it from holding the half.
        R"({"edgeSnapped":{"window":1,"target":"left",)" + screen + R"(,"holds":false}})",
        R"({"call":"panel.appearance large top"})",
        R"({"call":"panel.showInteractive [half-h,70-30-left,half-left-two-right,half-top-two-bottom,thirds,)"
        R"x(quadrants] (0,25 1000x775)"})x",
        R"({"call":"panel.hide"})",
        R"({"snapped":{"window":1,"zone":{"x":0.5,"y":0,"width":0.5,"height":1},"layout":"half-h",)" + screen + "}}",
    };
    QStringList reports;
    QStringList steps;
    for (const QString& line : lines)
        (line.startsWith(QStringLiteral(R"({"step":)")) ? steps : reports).append(line);
    EXPECT_EQ(reports, expected);
    ASSERT_EQ(steps.size(), 11);
    EXPECT_TRUE(
        steps[4].startsWith(R"({"step":4,"state":"idle","lastSnappedFrame":{"x":1,"y":26,"width":800,"height":773},)"));
    EXPECT_TRUE(steps[5].startsWith(R"({"step":5,"result":{"x":-198,"y":320,"width":800,"height":300},)"))
        << "back where it was before the snap, as wide as it may be";
    EXPECT_TRUE(steps[6].startsWith(R"({"step":6,"result":null,)")) << "restored once only";
    EXPECT_TRUE(steps[8].startsWith(R"({"step":8,"state":"idle","lastSnappedFrame":null,"frames":[null,)"))
        << "a window that is gone is not snapped";
}

TEST(QvctlSnapTest, CatalogueListsThirteenStoredLayouts)
{
    const auto r = qvctl({"catalog"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral(R"([{"id":"half-h","nameKey":"snap.layout.half-h",)")));
    EXPECT_EQ(r.out.count(QStringLiteral(R"("isFactory":true})")), 13);
}

TEST(QvctlSnapTest, MalformedInputIsRefused)
{
    const QStringList cases[] = {
        {},
        {"nonsense"},
        {"zone-rect", R"({"x":0,"y":0,"width":0.5})", R"({"x":0,"y":0,"width":1,"height":1})", "0"},
        {"zone-rect", R"({"x":0,"y":0,"width":0.5,"height":1})", R"({"x":0,"y":0,"width":1,"height":1})", "1e300"},
        {"zone-rect", "{", R"({"x":0,"y":0,"width":1,"height":1})", "0"},
        {"grid-zone", "10", "0,0", "1,0"},
        {"grid-zone", "2x1", "0,0", "1,99999999999999999999"},
        {"strip", "3", "--size", "huge"},
        {"placement", R"({"width":1,"height":1})", R"({"x":0,"y":0,"width":1,"height":1})", "left"},
        {"proximity", "--guide", R"(top,{"x":0},96)", R"({"x":1,"y":1})"},
        {"proximity", "--guide", R"(top,{"x":0,"y":0,"width":1,"height":1},96)"},
        {"editor", "3x2", "--paint", "0,0"},
        {"editor", "3x2", "--frobnicate"},
        {"from-layout", R"({"id":"x","nameKey":"y","grid":{"columns":2.5,"rows":1},"zones":[],"isFactory":false})"},
        {"from-layout", R"({"id":"x","nameKey":"y","grid":{"columns":2,"rows":1},"zones":[]})"},
        {"catalog", "extra"},
        {"dividers"},
        {"move-divider", R"({"axis":"diagonal","position":0.5,"leading":[0],"trailing":[1]})", "0.6", "[]"},
        {"move-divider", R"({"axis":"vertical","position":0.5,"leading":[1e300],"trailing":[1]})", "0.6", "[]"},
        {"move-divider", R"({"axis":"vertical","position":0.5,"leading":[0.5],"trailing":[1]})", "0.6", "[]"},
        {"move-divider", R"({"axis":"vertical","position":0.5,"leading":[0],"trailing":[1]})", "0.6", "[]",
         "--minimum"},
        {"strip-frame", R"({"axis":"vertical","position":0.5,"leading":[0],"trailing":[1]})", "[]",
         R"({"x":0,"y":0,"width":1,"height":1})", "8"},
        {"strip-axis", "12", "1e300"},
        {"group-action"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const auto r = qvctl(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(QvctlSnapTest, DragScriptPrintsOneLinePerStep)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A refused hold, a dwell opening whose grace a step lengthens, the retreat, and a snapping release.
    const QString script = written(dir, "drag.json", R"({
        "environment": {"config": {"panelGrace": 1},
                        "guide": {"position": "top", "screen": {"x": 0, "y": 0, "width": 1440, "height": 900},
                                  "extent": 96}},
        "steps": [
            {"input": "mouseDown", "point": {"x": 500, "y": 300}, "at": 10, "overWindow": true},
            {"input": "tick", "now": 10.5},
            {"report": "panelDidNotOpen"},
            {"input": "drag", "point": {"x": 500, "y": 320}, "at": 10.6, "windowMoved": true},
            {"input": "drag", "point": {"x": 500, "y": 7.5}, "at": 11, "windowMoved": true},
            {"input": "tick", "now": 11.5},
            {"input": "tick", "now": 12.5, "environment": {"config": {"panelGrace": 2}}},
            {"input": "tick", "now": 12.5},
            {"input": "drag", "point": {"x": 500, "y": 216}, "at": 12.6, "windowMoved": true},
            {"input": "drag", "point": {"x": 500, "y": 7.5}, "at": 13, "windowMoved": true},
            {"input": "tick", "now": 13.5},
            {"input": "mouseUp", "point": {"x": 600, "y": 400}, "at": 13.6}
        ]})");
    const QString tail =
        QStringLiteral(R"(,"grabRefused":true,"grabFallback":"dragging","panelLatchesOnRelease":false})");
    const QStringList expected = {
        R"({"output":"noAction","state":"candidate","panelFromHold":false,"grabRefused":false,"grabFallback":"dragging","panelLatchesOnRelease":false})",
        R"({"output":"openPanelFromHold","state":"panelOpen","panelFromHold":true,"grabRefused":false,"grabFallback":"dragging","panelLatchesOnRelease":true})",
        R"({"output":null,"state":"candidate","panelFromHold":false)" + tail,
        R"({"output":"noAction","state":"dragging","panelFromHold":false)" + tail,
        R"({"output":"noAction","state":{"overTopEdge":{"since":11}},"panelFromHold":false)" + tail,
        R"({"output":"openPanel","state":"panelOpen","panelFromHold":false)" + tail,
        R"({"output":"noAction","state":"panelOpen","panelFromHold":false)" + tail,
        R"({"output":"closePanel","state":{"panelClosed":{"reason":"gracePeriod"}},"panelFromHold":false)" + tail,
        R"({"output":"noAction","state":"dragging","panelFromHold":false)" + tail,
        R"({"output":"noAction","state":{"overTopEdge":{"since":13}},"panelFromHold":false)" + tail,
        R"({"output":"openPanel","state":"panelOpen","panelFromHold":false)" + tail,
        R"({"output":{"applySnap":{"point":{"x":600,"y":400},"at":13.6}},"state":"idle","panelFromHold":false)" + tail,
    };
    const auto r = qvctl({"drag", script});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.split(u'\n'), expected);
}

TEST(QvctlSnapTest, MissionControlFixture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* fixture;
        const char* out;
    };
    const Case cases[] = {
        {"two new covering Dock windows",
         R"({"baseline": [7], "displays": [{"x": 0, "y": 0, "width": 1440, "height": 900}], "windows": [
             {"kCGWindowNumber": 8, "kCGWindowOwnerName": "Dock", "kCGWindowLayer": 20,
              "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 1440, "Height": 900}},
             {"kCGWindowNumber": 9, "kCGWindowOwnerName": "Dock",
              "kCGWindowBounds": {"X": 1, "Y": 0, "Width": 1440, "Height": 899}}]})",
         "true"},
        {"one of them in the baseline",
         R"({"baseline": [8], "displays": [{"x": 0, "y": 0, "width": 1440, "height": 900}], "windows": [
             {"kCGWindowNumber": 8, "kCGWindowOwnerName": "Dock", "kCGWindowLayer": 20,
              "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 1440, "Height": 900}},
             {"kCGWindowNumber": 9, "kCGWindowOwnerName": "Dock",
              "kCGWindowBounds": {"X": 1, "Y": 0, "Width": 1440, "Height": 899}}]})",
         "false"},
        {"a number beyond 32 bits is skipped",
         R"({"baseline": [], "displays": [{"x": 0, "y": 0, "width": 1440, "height": 900}], "windows": [
             {"kCGWindowNumber": 4294967304, "kCGWindowOwnerName": "Dock",
              "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 1440, "Height": 900}},
             {"kCGWindowNumber": 9, "kCGWindowOwnerName": "Dock",
              "kCGWindowBounds": {"X": 0, "Y": 0, "Width": 1440, "Height": 900}}]})",
         "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = qvctl({"mission-control", written(dir, "fixture.json", c.fixture)});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, QString::fromLatin1(c.out));
    }
}

TEST(QvctlSnapTest, MalformedScriptsAndFixturesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* verb;
        const char* text;
    };
    const Case cases[] = {
        {"drag", "{"},
        {"drag", R"({"environment": {}})"},
        {"drag", R"({"environment": {"guide": {"position": "left"}}, "steps": []})"},
        {"drag", R"({"environment": {"config": {"dwel": 1}}, "steps": []})"},
        {"drag", R"({"environment": {"screenTop": 1e300}, "steps": []})"},
        {"drag", R"({"steps": [{"input": "tick"}]})"},
        {"drag", R"({"steps": [{"input": "drag", "point": {"x": 1, "y": 1}, "at": 1, "windowMoved": 1}]})"},
        {"drag", R"({"steps": [{"report": "thumbnailDidShow"}]})"},
        {"mission-control", R"({"baseline": [-1], "displays": [], "windows": []})"},
        {"mission-control", R"({"baseline": [4294967296], "displays": [], "windows": []})"},
        {"mission-control", R"({"baseline": [], "displays": [{"x": 0}], "windows": []})"},
        {"mission-control", R"({"baseline": [], "displays": []})"},
        {"groups", "[]"},
        {"groups", R"({"windows": [{"frame": {"x": 0}, "pid": 1}], "steps": []})"},
        {"groups", R"({"windows": [], "steps": [{"event": {"closed": 0}}]})"},
        {"groups", R"({"windows": [], "steps": [{"advance": -1}]})"},
        {"groups", R"({"maxGroups": 1e300, "steps": []})"},
        {"groups", R"({"steps": [{"frobnicate": 1}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = qvctl({QString::fromLatin1(c.verb), written(dir, "input.json", c.text)});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(qvctl({"drag", dir.filePath(QStringLiteral("missing.json"))}).exitCode, 2);
}
