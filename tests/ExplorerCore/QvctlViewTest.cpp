// qvctl explorer zoom, group, selection, section-index, settings, window-layout, status-text and space-switch:
// the verbs print the models' answers, refuse bad input, and the workspace check reads a compiled test schema.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerQvctl.h"
#include "PlatformGSettings/GSettingsFixture.h"
#include "QvTestPaths.h"

namespace {

using qv::explorer::test::Outcome;
using qv::explorer::test::qvctl;

}  // namespace

TEST(QvctlViewTest, VerbsPrintTheModelsAnswers)
{
    struct Case {
        QStringList args;
        QString out;
    };
    const std::vector<Case> cases{
        {{"zoom", "--from", "details", "--scroll", "20,20,-5,-30"}, "details\nlist\nlist\ndetails"},
        {{"zoom", "--from", "content", "--magnify", "-0.5"}, "content"},
        {{"selection", "click:2:none", "click:4:shift", "remap:{\"2\":0,\"3\":1,\"4\":2}"},
         "{\"anchor\":2,\"extended\":[],\"pinned\":[2],\"selected\":[2]}\n"
         "{\"anchor\":2,\"extended\":[2,3,4],\"pinned\":[2],\"selected\":[2,3,4]}\n"
         "{\"anchor\":0,\"extended\":[0,1,2],\"pinned\":[0],\"selected\":[0,1,2]}"},
        {{"selection", "all:3", "invert:4"},
         "{\"anchor\":null,\"extended\":[],\"pinned\":[0,1,2],\"selected\":[0,1,2]}\n"
         "{\"anchor\":null,\"extended\":[],\"pinned\":[3],\"selected\":[3]}"},
        {{"selection", "click:0:none", "rect:3:2:3,2"},
         "{\"anchor\":0,\"extended\":[],\"pinned\":[0],\"selected\":[0]}\n"
         "{\"anchor\":0,\"extended\":[0,2,3],\"pinned\":[0],\"selected\":[0,2,3]}"},
        {{"section-index", "2,0,3", "flat", "2", "1"}, "3"},
        {{"section-index", "2,0,3", "flat", "1", "0"}, "none"},
        {{"section-index", "2,0,3", "pos", "2"}, "{\"item\":0,\"section\":2}"},
        {{"section-index", "2,0,3", "pos", "5"}, "none"},
        {{"status-text", "{\"itemCount\":3,\"selectedCount\":1}", "--locale", "en_US"}, "3 items  ·  1 selected"},
        {{"status-text", "{\"itemCount\":-3,\"selectedCount\":-1}", "--locale", "en_US"}, "0 items"},
    };
    for (const Case& c : cases) {
        const Outcome o = qvctl(c.args);
        EXPECT_EQ(o.exitCode, 0) << qPrintable(c.args.join(u' '));
        EXPECT_EQ(o.out, c.out) << qPrintable(c.args.join(u' '));
    }
    // A negative size from outside reads as none at all.
    const Outcome negative =
        qvctl({"status-text", "{\"itemCount\":2,\"selectedCount\":1,\"selectedBytes\":-5}", "--locale", "en_US"});
    EXPECT_EQ(negative.exitCode, 0);
    EXPECT_EQ(
        negative.out,
        qvctl({"status-text", "{\"itemCount\":2,\"selectedCount\":1,\"selectedBytes\":0}", "--locale", "en_US"}).out);
    EXPECT_FALSE(negative.out.contains(u'-')) << negative.out.toStdString();
    for (const QStringList& bad : std::vector<QStringList>{
             {"zoom", "--from", "huge", "--scroll", "1"},
             {"zoom", "--from", "list"},
             {"selection", "all:99999999999"},
             {"selection", "click:1:alt"},
             {"selection", "remap:{\"1\":2.5}"},
             {"section-index", "1,x", "pos", "0"},
             {"group", "/", "--by", "colour"},
             {"window-layout", "session", "[{\"path\":\"/a\"}]"},
         }) {
        EXPECT_EQ(qvctl(bad).exitCode, 2) << qPrintable(bad.join(u' '));
    }
}

TEST(QvctlViewTest, GroupsAFolderAndCarriesUnknownSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("zeta")));
    for (const char* name : {"apple.txt", "Avocado.txt", "9 lives"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const Outcome grouped = qvctl({"group", dir.path(), "--by", "name", "--locale", "en_US"});
    ASSERT_EQ(grouped.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(grouped.out.toUtf8()).array(),
              QJsonDocument::fromJson(R"([{"id":"name:A","names":["apple.txt","Avocado.txt"],"title":"A"},
                                          {"id":"name:Z","names":["zeta"],"title":"Z"},
                                          {"id":"name:0–9","names":["9 lives"],"title":"0–9"}])")
                  .array());
    EXPECT_EQ(qvctl({"group", dir.filePath(QStringLiteral("missing")), "--by", "none"}).exitCode, 1);

    const Outcome settings = qvctl(
        {"settings", "decode", R"({"recentsLimit":99,"showsTree":"no","backspaceBehavior":{"x":[1]},"later":true})"});
    ASSERT_EQ(settings.exitCode, 0);
    const QJsonObject record = QJsonDocument::fromJson(settings.out.toUtf8()).object();
    EXPECT_EQ(record.value(u"recentsLimit"), 50);
    EXPECT_EQ(record.value(u"showsTree"), true);
    EXPECT_EQ(record.value(u"backspaceBehavior"), QJsonDocument::fromJson(R"({"x":[1]})").object());
    EXPECT_EQ(record.value(u"later"), true);
    EXPECT_EQ(qvctl({"settings", "decode", "[]"}).out, qvctl({"settings", "default"}).out);

    const Outcome placements =
        qvctl({"window-layout", "placements",
               R"({"windows":[{"url":"file:///a","frame":[[1,2],[3,4]],"group":0,"isSelected":false},
                       {"url":"file:///b","group":0,"isSelected":true}],"savedAt":0})"});
    EXPECT_EQ(placements.exitCode, 0);
    EXPECT_EQ(placements.out, R"([{"frame":[1,2,3,4],"selectedIndex":1,"urls":["file:///a","file:///b"]}])");
}

TEST(QvctlViewTest, SpaceSwitchReadsTheDesktopsShortcuts)
{
    const auto qvctlIn = [](const qv::test::GSettingsWorld& world) {
        return world.run(QVCTL_PATH, {QStringLiteral("explorer"), QStringLiteral("space-switch")});
    };
    qv::test::GSettingsWorld withoutSchema;
    withoutSchema.create(QStringLiteral(R"(<schema id="org.example.other" path="/org/example/other/">
  <key name="x" type="b"><default>true</default></key></schema>)"));
    EXPECT_EQ(qvctlIn(withoutSchema).out, "false");

    qv::test::GSettingsWorld world;
    world.create(
        QStringLiteral(R"(<schema id="org.gnome.desktop.wm.keybindings" path="/org/gnome/desktop/wm/keybindings/">
  <key name="switch-to-workspace-left" type="as"><default>['&lt;Super&gt;Page_Up']</default></key>
  <key name="switch-to-workspace-right" type="as"><default>['&lt;Super&gt;Page_Down']</default></key>
</schema>)"));
    EXPECT_EQ(qvctlIn(world).out, "false");
    ASSERT_EQ(world
                  .gsettings({"set", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-right",
                              "['<Super>Page_Down', '<Control>Right']"})
                  .exitCode,
              0);
    EXPECT_EQ(qvctlIn(world).out, "true");
    ASSERT_EQ(world
                  .gsettings({"set", "org.gnome.desktop.wm.keybindings", "switch-to-workspace-right",
                              "['<Control><Alt>Right']"})
                  .exitCode,
              0);
    EXPECT_EQ(qvctlIn(world).out, "false");
}
