#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "QvTestPaths.h"
#include "Snap/SnapSettings.h"

using qv::HotkeyBinding;
using qv::KeyCode;
using namespace qv::snap;

namespace {

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `qvctl snap ARGS`; with `configHome` over the shared domain kept there.
ProcessRun qvctlSnap(const QStringList& args, const QString& configHome = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!configHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    p.setProcessEnvironment(env);
    p.start(QVCTL_PATH, QStringList{QStringLiteral("snap")} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

ProcessRun prefsPut(const QString& json, const QString& configHome)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    p.setProcessEnvironment(env);
    p.start(QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("put"), SnapSettings::key(), json});
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

QString compact(const SnapSettings& record)
{
    return QString::fromUtf8(qv::json::toBytes(record.toJson()));
}

QString catalogIDs()
{
    QStringList quoted;
    for (const Layout& l : Layout::factoryCatalog())
        quoted.append(QLatin1Char('"') + l.id + QLatin1Char('"'));
    return quoted.join(QLatin1Char(','));
}

Layout oneZone(const char* id, const char* name, Zone zone)
{
    return Layout{QString::fromUtf8(id), QString::fromUtf8(name), {2, 1}, {zone}, false};
}

}  // namespace

TEST(QvctlSnapSettingsTest, ARecordSavedByOneProcessIsValidatedByAnother)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Hand-written: a bare-key binding, an unusable custom layout and a margin out of range.
    const QString handWritten =
        R"({"panelShortcut":{"key":49,"modifiers":0},"groupRestoreBindings":{"group.3":{"key":20,"modifiers":0}},)"
        R"("customLayouts":[{"id":"off","nameKey":"Off","grid":{"columns":2,"rows":1},"zones":[{"x":1.5,"y":0,)"
        R"("width":0.5,"height":1}],"isFactory":false},{"id":"ok","nameKey":"Ok","grid":{"columns":2,"rows":1},)"
        R"("zones":[{"x":0,"y":0,"width":0.5,"height":1}],"isFactory":false}],"zoneMargin":500})";
    const ProcessRun put = prefsPut(handWritten, config.path());
    ASSERT_EQ(put.exitCode, 0) << put.err.toStdString();

    SnapSettings stored;
    stored.panelShortcut = HotkeyBinding{KeyCode::space, {}};
    stored.groupRestoreBindings[QStringLiteral("group.3")] = HotkeyBinding{KeyCode::three, {}};
    stored.customLayouts = {oneZone("off", "Off", {1.5, 0, 0.5, 1}), oneZone("ok", "Ok", {0, 0, 0.5, 1})};
    stored.zoneMargin = 500;
    SnapSettings valid;
    valid.customLayouts = {oneZone("ok", "Ok", {0, 0, 0.5, 1})};
    valid.zoneMargin = 64;

    const ProcessRun read = qvctlSnap({"settings"}, config.path());
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.out, compact(valid));
    for (const char* line : {"preferência 'customLayouts': 1 item(ns) ignorado(s)",
                             "preferência 'groupRestoreBindings': 1 entrada(s) ignorada(s)",
                             "preferência 'panelShortcut' ignorada: atalho sem tecla modificadora"})
        EXPECT_TRUE(read.err.contains(QString::fromUtf8(line))) << line << "\n" << read.err.toStdString();
    EXPECT_EQ(qvctlSnap({"settings", "--raw"}, config.path()).out, compact(stored));

    // The layout store of a third process writes back what it decoded, with its one change.
    const Layout added = oneZone("new", "New", {0.5, 0, 0.5, 1});
    const ProcessRun save =
        qvctlSnap({"layouts", "save", QString::fromUtf8(qv::json::encodeBytes(added))}, config.path());
    EXPECT_EQ(save.exitCode, 0) << save.err.toStdString();
    EXPECT_EQ(save.out,
              QStringLiteral(R"({"result":"saved","custom":["ok","new"],"all":[%1,"ok","new"]})").arg(catalogIDs()));
    stored.customLayouts.append(added);
    EXPECT_EQ(qvctlSnap({"settings", "--raw"}, config.path()).out, compact(stored));

    struct Step {
        QStringList args;
        const char* out;
    };
    const Step steps[] = {
        {{"layouts", "delete", "thirds"}, R"({"result":"refused","custom":["ok","new"],"all":[%1,"ok","new"]})"},
        {{"layouts", "delete", "gone"}, R"({"result":"refused","custom":["ok","new"],"all":[%1,"ok","new"]})"},
        {{"layouts", "delete", "ok"}, R"({"result":"saved","custom":["new"],"all":[%1,"new"]})"},
        {{"layouts", "list"}, R"({"custom":["new"],"all":[%1,"new"]})"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args.join(' ').toStdString());
        const ProcessRun run = qvctlSnap(s.args, config.path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, QString::fromUtf8(s.out).arg(catalogIDs()));
    }
    stored.customLayouts.removeAt(1);
    EXPECT_EQ(qvctlSnap({"settings", "--raw"}, config.path()).out, compact(stored));
}

TEST(QvctlSnapSettingsTest, DecodesTheArgumentLeniently)
{
    SnapSettings expected;
    expected.enabledLayoutIDs = {QStringLiteral("thirds")};
    const ProcessRun run =
        qvctlSnap({"settings", "--decode", R"({"enabledLayoutIDs":["thirds","thirds"],"panelSize":"huge"})"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, compact(expected));
    EXPECT_TRUE(run.err.contains(QStringLiteral("preferência 'panelSize' ignorada: valor desconhecido 'huge'")))
        << run.err.toStdString();

    expected.enabledLayoutIDs = {QStringLiteral("thirds"), QStringLiteral("thirds")};
    EXPECT_EQ(qvctlSnap({"settings", "--raw", "--decode", R"({"enabledLayoutIDs":["thirds","thirds"]})"}).out,
              compact(expected));
}

// What is no record at all is refused, as the switcher's verb refuses it, rather than shown as the defaults.
TEST(QvctlSnapSettingsTest, DecodingWhatIsNoRecordFails)
{
    for (const char* text : {"garbage{", "[1]", "", "\"1\""}) {
        SCOPED_TRACE(text);
        const ProcessRun run = qvctlSnap({"settings", "--decode", text});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("qvctl snap: JSON: "))) << run.err.toStdString();
    }
}

TEST(QvctlSnapSettingsTest, LogTextsAndSelection)
{
    struct Case {
        QStringList args;
        const char* out;
    };
    const Case cases[] = {
        {{"describe", "rect", R"({"x":-1440.5,"y":20,"width":-300.2,"height":400})"},
         "(-1440,20 300x400)\nx=-1740.7 y=20.0 w=300.2 h=400.0"},
        {{"describe", "rect", R"({"x":1e20,"y":0,"width":0,"height":0})"},
         "(100000000000000000000,0 0x0)\nx=100000000000000000000.0 y=0.0 w=0.0 h=0.0"},
        {{"describe", "divider", "vertical", "0.5"}, "vertical@0.500"},
        {{"describe", "handle", "-", "7", "42"}, "tok=42"},
        {{"describe", "handle", "17", "7", "42"}, "id=17"},
        {{"describe", "applications",
          R"([{"window":{"id":17,"pid":7},"requested":{"x":0,"y":25,"width":720,"height":875},)"
          R"("applied":{"x":0,"y":25,"width":721,"height":875}},{"window":{"pid":7,"token":42},)"
          R"("requested":{"x":0,"y":25,"width":720,"height":875},"applied":{"x":1.5,"y":25,"width":720,"height":875}}])"},
         "id=17 pedido=(0,25 720x875) aplicado=(0,25 721x875) ok | "
         "tok=42 pedido=(0,25 720x875) aplicado=(1,25 720x875) DIFERE"},
        {{"describe", "applications", "[]"}, ""},
        {{"selection", "--all", "A,B,C,D", "--enabled", "A,X,B,C", "--move", "0", "1", "--move", "2", "0"},
         R"({"move":[0,1],"enabledIDs":["X","B","A","C"]})"
         "\n"
         R"({"move":[2,0],"enabledIDs":["X","C","B","A"]})"
         "\n"
         R"({"rows":[{"id":"C","nameKey":"C#2","isEnabled":true},{"id":"B","nameKey":"B#1","isEnabled":true},)"
         R"({"id":"A","nameKey":"A#0","isEnabled":true},{"id":"D","nameKey":"D#3","isEnabled":false}],)"
         R"("enabledIDs":["X","C","B","A"],"canEnableMore":true})"},
        {{"selection", "--all", "thirds,half-h,mine", "--enabled", "a,b,c,d,e", "--toggle", "mine", "--toggle",
          "half-h", "--toggle", "a", "--toggle", "half-h"},
         R"({"toggle":"mine","answer":true,"enabledIDs":["a","b","c","d","e","mine"]})"
         "\n"
         R"({"toggle":"half-h","answer":false,"enabledIDs":["a","b","c","d","e","mine"]})"
         "\n"
         R"({"toggle":"a","answer":true,"enabledIDs":["b","c","d","e","mine"]})"
         "\n"
         R"({"toggle":"half-h","answer":true,"enabledIDs":["b","c","d","e","mine","half-h"]})"
         "\n"
         R"({"rows":[{"id":"mine","nameKey":"mine#2","isEnabled":true},)"
         R"({"id":"half-h","nameKey":"snap.layout.half-h","isEnabled":true},)"
         R"({"id":"thirds","nameKey":"snap.layout.thirds","isEnabled":false}],)"
         R"("enabledIDs":["b","c","d","e","mine","half-h"],"canEnableMore":false})"},
        {{"selection", "--all", "", "--enabled", "a"}, R"({"rows":[],"enabledIDs":["a"],"canEnableMore":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessRun run = qvctlSnap(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromUtf8(c.out));
    }
}

TEST(QvctlSnapSettingsTest, ClaimsFollowTheRecordGivenOrStored)
{
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    SnapSettings stored;
    stored.layoutPanelEnabled = false;
    ASSERT_EQ(prefsPut(compact(stored), home.path()).exitCode, 0);
    struct Case {
        const char* name;
        QStringList args;
        QStringList firstActions;
        qsizetype count;
    };
    const Case cases[] = {
        {"the stored record: no strip, no panel.open", {}, {"group.1"}, 8},
        {"direct shortcuts off", {"--settings", R"({"triggersEnabled":["directShortcuts",false]})"}, {"panel.open"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessRun run = qvctlSnap(QStringList{QStringLiteral("claims")} + c.args, home.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.split(u'\n');
        ASSERT_EQ(lines.size(), c.count);
        EXPECT_EQ(QJsonDocument::fromJson(lines.first().toUtf8()).object().value(QLatin1String("action")).toString(),
                  c.firstActions.first());
    }
}

TEST(QvctlSnapSettingsTest, FittingPrintsHowManyCandidatesAZoneShows)
{
    struct Case {
        const char* count;
        const char* available;
        const char* fitting;
    };
    // Cells of 100 × 80 with 10 between them: three to a row in 330 points.
    const Case cases[] = {{"5", R"({"width":330,"height":170})", "5"}, {"5", R"({"width":330,"height":80})", "3"}};
    for (const Case& c : cases) {
        const ProcessRun run = qvctlSnap({QStringLiteral("fitting"), QString::fromLatin1(c.count),
                                          QStringLiteral(R"({"width":100,"height":80})"), QStringLiteral("10"),
                                          QString::fromLatin1(c.available)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QString::fromLatin1(c.fitting)) << c.available;
    }
}

TEST(QvctlSnapSettingsTest, RefusesBadArguments)
{
    const QStringList cases[] = {
        {"settings", "--decode"},
        {"settings", "--pretty"},
        {"describe", "rect", R"({"x":1,"y":2,"width":3})"},
        {"describe", "divider", "diagonal", "0.5"},
        {"describe", "handle", "4294967296", "7", "1"},
        {"describe", "handle", "-", "2147483648", "1"},
        {"describe", "applications", R"([{"window":{"id":-1,"pid":7},"requested":{},"applied":{}}])"},
        {"layouts", "save", R"({"id":"x"})"},
        {"layouts", "rename", "x"},
        {"claims", "--settings", "[]"},
        {"claims", "--settings"},
        {"fitting", "5"},
        {"fitting", "5000", R"({"width":100,"height":80})", "10", R"({"width":330,"height":170})"},
        {"fitting", "5", R"({"width":100})", "10", R"({"width":330,"height":170})"},
        {"selection", "--all", "a"},
        {"selection", "--all", "a", "--enabled", "a", "--move", "0", "x"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProcessRun run = qvctlSnap(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage: qvctl snap settings")));
    }
}
