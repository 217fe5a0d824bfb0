// qvctl explorer commands and context-menu.
#include <QProcess>

#include <gtest/gtest.h>

#include "ExplorerQvctl.h"
#include "QvTestPaths.h"

namespace {

using qv::explorer::test::Outcome;
using qv::explorer::test::qvctl;

TEST(QvctlCatalogTest, CommandsAndContextMenus)
{
    const QStringList list = qvctl({u"commands"_qs, u"list"_qs}).out.split(u'\n');
    ASSERT_EQ(list.size(), 105);
    EXPECT_EQ(list.first(),
              u"{\"id\":\"open\",\"kind\":{\"kind\":\"push\"},\"shortcut\":null,\"symbolName\":\"folder\","
              "\"titleKey\":\"explorer.menu.open\"}"_qs);
    EXPECT_TRUE(list.contains(u"{\"id\":\"collapseRibbon\",\"kind\":{\"kind\":\"toggle\"},\"shortcut\":{\"command\":"
                              "false,\"key\":\"F1\",\"option\":false,\"primary\":true,\"shift\":false},\"symbolName\":"
                              "\"chevron.up\",\"titleKey\":\"explorer.menu.collapseRibbon\"}"_qs));
    struct Case {
        QStringList args;
        const char* out;
    };
    const std::vector<Case> cases{
        {{u"commands"_qs, u"bindings"_qs, u"redo"_qs, u"--primary"_qs, u"control"_qs, u"--twins"_qs,
          u"commandEverywhere"_qs},
         "control+Y\ncontrol+shift+Z\nshift+command+Z"},
        {{u"commands"_qs, u"bindings"_qs, u"showHidden"_qs, u"--primary"_qs, u"command"_qs, u"--twins"_qs,
          u"universalFive"_qs},
         "shift+command+."},
        {{u"commands"_qs, u"state"_qs, u"viewList"_qs, u"{\"viewMode\":\"list\"}"_qs}, "on"},
        {{u"commands"_qs, u"state"_qs, u"viewList"_qs, u"{}"_qs}, "off"},
        {{u"commands"_qs, u"enabled"_qs, u"paste"_qs, u"{\"clipboardHasContent\":true}"_qs}, "true"},
        {{u"commands"_qs, u"enabled"_qs, u"paste"_qs, u"{\"clipboardHasContent\":true,\"isSearching\":true}"_qs},
         "false"},
        {{u"commands"_qs, u"enabled"_qs, u"rename"_qs, u"{\"selection\":{\"kind\":\"folder\"}}"_qs}, "true"},
        {{u"commands"_qs, u"enabled"_qs, u"openWith"_qs, u"{\"selection\":{\"kind\":\"files\",\"count\":2}}"_qs},
         "false"},
        {{u"commands"_qs, u"enabled"_qs, u"optimizeFolder"_qs, u"{\"isPickingFolder\":true}"_qs}, "false"},
        {{u"context-menu"_qs, u"{\"target\":{\"kind\":\"trash\",\"paths\":[\"/t\"]},\"clipboardHasContent\":true}"_qs},
         "[\"open\",\"emptyTrash\",\"properties\"]"},
        {{u"context-menu"_qs,
          u"{\"target\":{\"kind\":\"volume\",\"paths\":[\"/media/d\"]},\"isEjectable\":true,\"isFavorite\":true}"_qs},
         "[\"open\",\"openNewTab\",\"openNewWindow\",\"openInTerminal\",\"eject\",\"copyPath\",\"removeFavorite\","
         "\"properties\"]"},
    };
    for (const Case& c : cases) {
        const Outcome o = qvctl(c.args);
        EXPECT_EQ(o.exitCode, 0) << c.args.join(u' ').toStdString();
        EXPECT_EQ(o.out, QString::fromUtf8(c.out)) << c.args.join(u' ').toStdString();
    }
    const QString menu = qvctl({u"commands"_qs, u"main-menu"_qs}).out;
    EXPECT_TRUE(menu.startsWith(u"[{\"children\":[\"newWindow\",\"newTab\",\"-\",{\"children\":[\"newFolder\""_qs))
        << menu.toStdString();
    EXPECT_FALSE(qvctl({u"commands"_qs, u"title"_qs, u"undo"_qs, u"{}"_qs}).out.isEmpty());
    for (const QStringList& bad : {QStringList{u"commands"_qs, u"state"_qs, u"nothing"_qs, u"{}"_qs},
                                   QStringList{u"commands"_qs, u"state"_qs, u"copy"_qs, u"{\"viewMode\":\"huge\"}"_qs},
                                   QStringList{u"commands"_qs, u"enabled"_qs, u"copy"_qs, u"{\"itemCount\":1e300}"_qs},
                                   QStringList{u"commands"_qs, u"bindings"_qs, u"copy"_qs, u"--primary"_qs, u"alt"_qs,
                                               u"--twins"_qs, u"universalFive"_qs},
                                   QStringList{u"context-menu"_qs, u"{\"target\":{\"kind\":\"desk\"}}"_qs}})
        EXPECT_EQ(qvctl(bad).exitCode, 2) << bad.join(u' ').toStdString();
}

TEST(QvctlCatalogTest, CommandBarAndRibbon)
{
    const QString bar =
        qvctl({u"command-bar"_qs, u"fit"_qs,
               u"{\"labeled\":{\"new\":80,\"more\":80},\"iconOnly\":{\"cut\":30},\"spacing\":4}"_qs, u"200"_qs})
            .out;
    EXPECT_TRUE(bar.contains(u"\"showsLabels\":true"_qs)) << bar.toStdString();
    EXPECT_TRUE(bar.contains(u"\"showHidden\":\"view\""_qs)) << bar.toStdString();
    const QStringList tabs =
        qvctl({u"ribbon"_qs, u"tabs"_qs, u"{\"ejectableVolume\":\"/media/d\"}"_qs}).out.split(u'\n');
    ASSERT_EQ(tabs.size(), 5);
    EXPECT_TRUE(tabs[4].endsWith(u"\"id\":\"drive\",\"titleKey\":\"explorer.ribbon.tab.drive\",\"visible\":true}"_qs))
        << tabs[4].toStdString();
    EXPECT_EQ(qvctl({u"ribbon"_qs, u"fit"_qs,
                     u"{\"expanded\":{\"clipboard\":100,\"organize\":100},\"collapsed\":{\"clipboard\":40,"
                     "\"organize\":40},\"gap\":5,\"insets\":10}"_qs,
                     u"160"_qs, u"clipboard,organize"_qs})
                  .out,
              u"{\"minimumWidth\":95,\"slots\":[{\"group\":\"clipboard\",\"isCollapsed\":false,\"width\":100,"
              "\"x\":5},{\"group\":\"organize\",\"isCollapsed\":true,\"width\":40,\"x\":110}],\"width\":155}"_qs);
    for (const QStringList& bad :
         {QStringList{u"ribbon"_qs, u"fit"_qs, u"{\"gap\":1e400}"_qs, u"10"_qs},
          QStringList{u"ribbon"_qs, u"fit"_qs, u"{}"_qs, u"nan"_qs},
          QStringList{u"ribbon"_qs, u"fit"_qs, u"{}"_qs, u"10"_qs, u"home"_qs},
          QStringList{u"command-bar"_qs, u"fit"_qs, u"{\"labeled\":{\"cut\":\"wide\"}}"_qs, u"10"_qs}})
        EXPECT_EQ(qvctl(bad).exitCode, 2) << bad.join(u' ').toStdString();
}

}  // namespace
