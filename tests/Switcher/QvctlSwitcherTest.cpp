#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"

namespace {

using Result = qv::test::QvctlResult;

/// qvctl switcher with `args`, its settings folder a fresh one inside `dir` when given.
Result qvctl(const QStringList& args, const QTemporaryDir* dir = nullptr)
{
    return qv::test::qvctl(QStringList{QStringLiteral("switcher")} + args, dir);
}

QString written(const QTemporaryDir& dir, const char* name, const char* text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(text), qint64(qstrlen(text)));
    return path;
}

// Three standard windows: 1 and 3 of application A, 2 of B; 3 minimised.
const char kWindows[] =
    R"([{"number":1,"pid":10,"token":1,"title":"um","app":"A","bundleID":"a","subrole":"AXStandardWindow"},)"
    R"({"number":2,"pid":20,"token":2,"title":"dois","app":"B","bundleID":"b","subrole":"AXStandardWindow"},)"
    R"({"number":3,"pid":10,"token":3,"title":"três","app":"A","bundleID":"a","subrole":"AXStandardWindow",)"
    R"("flags":["minimized"]}])";

QString window(int number, const char* title, const char* app, int pid, const char* flags = "[]")
{
    return QStringLiteral(R"({"number":%1,"pid":%2,"token":%1,"title":"%3","app":"%4","bundleID":"%5",)"
                          R"("subrole":"AXStandardWindow","frame":[0,0,0,0],"flags":%6})")
        .arg(number)
        .arg(pid)
        .arg(QString::fromUtf8(title), QString::fromLatin1(app), QString::fromLatin1(app).toLower(),
             QString::fromLatin1(flags));
}

}  // namespace

TEST(QvctlSwitcherTest, Entries)
{
    struct Case {
        const char* name;
        QStringList args;
        QString out;
    };
    const QString w1 = window(1, "um", "A", 10);
    const QString w2 = window(2, "dois", "B", 20);
    const QString w3 = window(3, "três", "A", 10, R"(["minimized"])");
    const Case cases[] = {
        {"windows",
         {QString::fromUtf8(kWindows)},
         QStringLiteral(R"([{"window":%1},{"window":%2},{"window":%3}])").arg(w1, w2, w3)},
        {"without minimised windows",
         {QString::fromUtf8(kWindows), "--options", R"({"includesHiddenApps":false,"includesMinimized":false})"},
         QStringLiteral(R"([{"window":%1},{"window":%2}])").arg(w1, w2)},
        {"a group",
         {QString::fromUtf8(kWindows), "--snapshots", R"([{"id":4,"layoutID":"half-h","windowIDs":[3,1]}])"},
         QStringLiteral(R"([{"group":{"id":4,"layoutID":"half-h","windows":[%1,%2]}},{"window":%3}])").arg(w3, w1, w2)},
        {"applications",
         {QString::fromUtf8(kWindows), "--mode", "applications"},
         QStringLiteral(R"([{"application":{"bundleID":"a","name":"A","windowCount":2}},)"
                        R"({"application":{"bundleID":"b","name":"B","windowCount":1}}])")},
        {"a dialog and a window of the list alone",
         {R"([{"number":5,"token":5,"subrole":"AXDialog"},{"number":6,"bundleID":null}])"},
         QStringLiteral(R"([{"window":{"number":6,"pid":0,"token":-1,"title":"","app":"","bundleID":"",)"
                        R"("subrole":null,"frame":[0,0,0,0],"flags":[]}}])")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result run = qvctl(QStringList{QStringLiteral("entries")} + c.args);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(QvctlSwitcherTest, SessionScript)
{
    QTemporaryDir dir;
    const QByteArray script =
        QByteArray(R"({"steps":[)") + R"({"input":{"hotkey":{"reverse":false,"mode":"windows"}},"entries":[)"
        + R"({"window":{"number":1}},{"window":{"number":2}},{"group":{"id":7,"windows":[]}}]},)"
        + R"({"input":{"hotkey":{"reverse":true,"mode":"windows"}}},)" + R"({"input":{"minimize":0}},)"
        + R"({"input":{"close":2}},)" + R"({"input":{"hover":9}},)" + R"({"input":"modifierReleased"},)"
        + R"({"input":"escape"}]})";
    const QString path = written(dir, "session.json", script.constData());
    const Result run = qvctl({QStringLiteral("session"), path});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString w1 = QStringLiteral(R"({"window":{"number":1,"pid":0,"token":-1,"title":"","app":"","bundleID":"",)"
                                      R"("subrole":null,"frame":[0,0,0,0],"flags":[]}})");
    const QString w2 = QString(w1).replace(QStringLiteral(R"("number":1)"), QStringLiteral(R"("number":2)"));
    const QString group = QStringLiteral(R"({"group":{"id":7,"layoutID":"","windows":[]}})");
    const QString open = QStringLiteral(R"({"isOpen":true,"selection":%1,"mode":"windows"})");
    const QString closed = QStringLiteral(R"({"isOpen":false,"selection":%1,"mode":null})");
    const QStringList expected{
        QStringLiteral(R"({"output":{"showPanel":{"entries":[%1,%2,%3],"selected":1}},"state":%4})")
            .arg(w1, w2, group, open.arg(1)),
        QStringLiteral(R"({"output":{"select":0},"state":%1})").arg(open.arg(0)),
        QStringLiteral(R"({"output":"none","state":%1})").arg(open.arg(0)),
        QStringLiteral(R"({"output":"none","state":%1})").arg(open.arg(0)),
        QStringLiteral(R"({"output":"none","state":%1})").arg(open.arg(0)),
        QStringLiteral(R"({"output":"dismiss","state":%1})").arg(closed.arg(0)),
        QStringLiteral(R"({"output":"none","state":%1})").arg(closed.arg(0)),
    };
    EXPECT_EQ(run.out.split(u'\n'), expected);
}

TEST(QvctlSwitcherTest, Decisions)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* out;
    };
    const Case cases[] = {
        {"Super+Tab",
         {"decide", "48", "8"},
         R"({"consume":{"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"}})"},
        {"Alt+Shift+Tab",
         {"decide", "48", "6"},
         R"({"consume":{"base":{"key":48,"modifiers":6},"reverse":true,"mode":"applications"}})"},
        {"Super+Alt+Tab", {"decide", "48", "10"}, R"("passThrough")"},
        {"a number without a key", {"decide", "200", "8"}, R"("passThrough")"},
        {"own bindings",
         {"decide", "49", "1", "--bindings", R"([{"base":{"key":49,"modifiers":1},"reverse":true,"mode":"windows"}])"},
         R"({"consume":{"base":{"key":49,"modifiers":1},"reverse":true,"mode":"windows"}})"},
        {"release", {"release", "12", "4", "8"}, "true"},
        {"no release", {"release", "12", "8", "8"}, "false"},
        {"watched", {"watched", R"({"base":{"key":48,"modifiers":12},"reverse":true,"mode":"windows"})"}, "8"},
        {"escape in a session", {"escape", "53", "8", "--open"}, "true"},
        {"escape outside", {"escape", "53", "0", "--closed"}, "false"},
        {"recorder: no modifier",
         {"propose", "48", "0", "--replacing",
          R"({"base":{"key":48,"modifiers":2},"reverse":false,"mode":"applications"})"},
         R"("rejectedNoModifier")"},
        {"recorder: reserved",
         {"propose", "49", "8", "--replacing",
          R"({"base":{"key":48,"modifiers":2},"reverse":false,"mode":"applications"})"},
         R"("rejectedReservedBySystem")"},
        {"recorder: another row's",
         {"propose", "48", "8", "--replacing",
          R"({"base":{"key":48,"modifiers":2},"reverse":false,"mode":"applications"})"},
         R"({"duplicate":{"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"}})"},
        {"recorder: accepted",
         {"propose", "50", "1", "--replacing", R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"})",
          "--bindings", R"([{"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"}])"},
         R"({"accepted":[{"base":{"key":50,"modifiers":1},"reverse":false,"mode":"windows"}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result run = qvctl(c.args);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        EXPECT_EQ(run.out, QString::fromUtf8(c.out));
    }
}

TEST(QvctlSwitcherTest, Settings)
{
    QTemporaryDir dir;
    const QString defaults =
        QStringLiteral(R"({"applicationsHotkeyEnabled":true,"filter":{"includesHiddenApps":false,)"
                       R"("includesMinimized":true},"thumbnailSize":200,"bindings":[)"
                       R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"},)"
                       R"({"base":{"key":48,"modifiers":12},"reverse":true,"mode":"windows"},)"
                       R"({"base":{"key":48,"modifiers":2},"reverse":false,"mode":"applications"},)"
                       R"({"base":{"key":48,"modifiers":6},"reverse":true,"mode":"applications"}],)"
                       R"("timeoutDisableCount":0,"disabledByTimeout":false,"thumbnailActions":["close"],)"
                       R"("greenButtonMode":"newSpace"})");
    const Result stored = qvctl({QStringLiteral("settings")}, &dir);
    EXPECT_EQ(stored.exitCode, 0) << qPrintable(stored.err);
    EXPECT_EQ(stored.out, defaults);

    const QString record = QStringLiteral(
        R"({"thumbnailSize":"x","bindings":[{"base":{"key":48,"modifiers":0},"reverse":false,"mode":"windows"}]})");
    const Result raw = qvctl({QStringLiteral("settings"), QStringLiteral("--decode"), record, QStringLiteral("--raw")});
    EXPECT_EQ(raw.exitCode, 0);
    EXPECT_TRUE(raw.out.contains(QStringLiteral(R"("thumbnailSize":200,"bindings":[{"base":{"key":48,"modifiers":0})")))
        << qPrintable(raw.out);
    EXPECT_TRUE(
        raw.err.contains(QStringLiteral("preferência 'thumbnailSize' ignorada: esperava número, encontrou texto")));
    EXPECT_FALSE(raw.err.contains(QStringLiteral("item(ns)")));

    const Result validated = qvctl({QStringLiteral("settings"), QStringLiteral("--decode"), record});
    EXPECT_EQ(validated.exitCode, 0);
    EXPECT_TRUE(validated.out.contains(QStringLiteral(R"("bindings":[],)"))) << qPrintable(validated.out);
    EXPECT_TRUE(validated.err.contains(QStringLiteral("preferência 'bindings': 1 item(ns) ignorado(s)")));
}

TEST(QvctlSwitcherTest, MalformedInputFails)
{
    QTemporaryDir dir;
    const QStringList cases[] = {
        {},
        {"shuffle"},
        {"entries", "[{"},
        {"entries", R"([{"number":-1}])"},
        {"entries", R"([{"number":4294967296}])"},
        {"entries", R"([{"frame":[0,0,1e12,1]}])"},
        {"entries", R"([{"flags":["sticky"]}])"},
        {"entries", "[]", "--mode", "groups"},
        {"entries", "[]", "--options", R"({"includesHiddenApps":true})"},
        {"entries", "[]", "--snapshots", R"([{"id":1}])"},
        {"entries", "[]", "--snapshots"},
        {"session", dir.filePath(QStringLiteral("missing.json"))},
        {"session", written(dir, "bad.json", R"({"steps":[{"input":{"hover":1.5}}]})")},
        {"session", written(dir, "far.json", R"({"steps":[{"input":{"click":4294967296}}]})")},
        {"session", written(dir, "entries.json", R"({"steps":[{"input":"escape","entries":[{"tab":{}}]}]})")},
        {"decide", "48"},
        {"decide", "65536", "8"},
        {"decide", "48", "256"},
        {"decide", "48", "8", "--bindings", R"([{"base":{"key":48,"modifiers":8},"reverse":false,"mode":"all"}])"},
        {"release", "12", "4"},
        {"watched", R"({"base":{"key":48,"modifiers":12},"reverse":true})"},
        {"escape", "53", "8"},
        {"escape", "53", "8", "--open", "--closed"},
        {"settings", "--decode", "[1]"},
        {"settings", "--decode"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(qPrintable(args.join(u' ')));
        const Result run = qvctl(args, &dir);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
        EXPECT_FALSE(run.err.isEmpty());
    }
}

// A tapped key without a modifier would be taken from every application: refused before any tap starts.
TEST(QvctlSwitcherTest, TapRefusesABindingWithoutModifier)
{
    QTemporaryDir dir;
    const Result run = qvctl({QStringLiteral("tap"), QStringLiteral("--bindings"),
                              QStringLiteral(R"([{"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"},)"
                                             R"({"base":{"key":48,"modifiers":0},"reverse":false,"mode":"windows"}])")},
                             &dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << qPrintable(run.out);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("atalho sem modificador recusado: "
                                        R"({"base":{"key":48,"modifiers":0},"reverse":false,"mode":"windows"})")))
        << qPrintable(run.err);
}
