// The command bar and the ribbon as models: fitting a width, placing slots, the "more" menu, where a command is
// hosted, the ribbon's tabs, collapsing groups, blocks and columns.
#include <array>

#include <gtest/gtest.h>

#include "ExplorerCore/CommandBarLayout.h"
#include "ExplorerCore/CommandCatalog.h"
#include "ExplorerCore/RibbonLayout.h"
#include "ExplorerTestSupport.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::explorer;
using Cmd = CommandID;
using Nodes = QList<CommandNode>;

namespace {

CommandNode commandNode(CommandID id)
{
    return CommandNode::command(id);
}

const CommandNode sep = CommandNode::separator();

using qv::explorer::test::neutral;

/// Every head and command 80 wide with labels, commands 30 without; separators 10, spacing 4, insets 20.
CommandBarMetrics metrics()
{
    CommandBarMetrics m;
    for (const CommandID id : qv::allCases<CommandID>()) {
        m.labeled.insert(id, 80);
        m.iconOnly.insert(id, 30);
    }
    m.separator = 10;
    m.spacing = 4;
    m.insets = 20;
    return m;
}

Nodes bar()
{
    return CommandCatalog::commandBar(neutral());
}

CommandNode head(CommandID id)
{
    for (const CommandNode& node : bar())
        if (node.isMenu() && node.id == id)
            return node;
    ADD_FAILURE() << "no head";
    return {};
}

TEST(CommandBarTest, TheRowIsTheSameForEveryContext)
{
    const Nodes row = bar();
    ASSERT_EQ(row.size(), 11);
    EXPECT_EQ(row.first(), CommandNode::menu(Cmd::new_, CommandCatalog::newMenu()));
    EXPECT_EQ(row.mid(1, 6), (Nodes{commandNode(Cmd::cut), commandNode(Cmd::copy), commandNode(Cmd::paste),
                                    commandNode(Cmd::rename), commandNode(Cmd::share), commandNode(Cmd::delete_)}));
    EXPECT_TRUE(row[7].isSeparator());
    EXPECT_EQ(row[8], CommandNode::menu(Cmd::sort, CommandCatalog::sortFields()));
    EXPECT_EQ(row[9], CommandNode::menu(Cmd::view, CommandCatalog::viewModes()
                                                       + Nodes{sep, CommandNode::menu(Cmd::showSubmenu,
                                                                                      CommandCatalog::showMenu())}));
    EXPECT_EQ(row[10],
              CommandNode::menu(Cmd::more, Nodes{commandNode(Cmd::selectAll), commandNode(Cmd::selectNone),
                                                 commandNode(Cmd::invertSelection), sep, commandNode(Cmd::properties),
                                                 sep, commandNode(Cmd::options)}));
    CommandContext other = neutral();
    other.isPickingFolder = true;
    other.selection = SelectionKind::Files{2};
    EXPECT_EQ(CommandCatalog::commandBar(other), row);
}

TEST(CommandBarTest, FittingAWidth)
{
    const Nodes row = bar();
    const CommandNode newHead = row[0];
    const CommandNode sortHead = head(Cmd::sort);
    const CommandNode viewHead = head(Cmd::view);
    const CommandNode moreHead = head(Cmd::more);
    const Nodes commands{commandNode(Cmd::cut),    commandNode(Cmd::copy),  commandNode(Cmd::paste),
                         commandNode(Cmd::rename), commandNode(Cmd::share), commandNode(Cmd::delete_)};
    struct Case {
        const char* what;
        Nodes nodes;
        double width;
        CommandBarFit fit;
    };
    const std::vector<Case> cases{
        {"everything with labels", row, 870, {row, {}, true}},
        {"without labels", row, 869, {row, {}, false}},
        {"without labels, exactly", row, 570, {row, {}, false}},
        {"one node overflows",
         row,
         569,
         {Nodes{newHead} + commands + Nodes{sep, sortHead, moreHead}, Nodes{viewHead}, false}},
        {"the separator before only pinned nodes goes too",
         row,
         485,
         {Nodes{newHead} + commands + Nodes{moreHead}, Nodes{sortHead, viewHead}, false}},
        {"several commands overflow",
         row,
         300,
         {Nodes{newHead, commandNode(Cmd::cut), commandNode(Cmd::copy), commandNode(Cmd::paste), moreHead},
          Nodes{commandNode(Cmd::rename), commandNode(Cmd::share), commandNode(Cmd::delete_), sortHead, viewHead},
          false}},
        {"only the pinned nodes are left",
         row,
         100,
         {Nodes{newHead, moreHead}, commands + Nodes{sortHead, viewHead}, false}},
        {"separators at the ends and doubled go first",
         Nodes{sep, commandNode(Cmd::cut), sep, sep, commandNode(Cmd::copy), sep},
         1000,
         {Nodes{commandNode(Cmd::cut), sep, commandNode(Cmd::copy)}, {}, true}},
        {"an empty list", {}, 0, {{}, {}, true}},
        {"only separators", Nodes{sep, sep}, 5, {{}, {}, true}},
        {"an empty list at a negative width", {}, -1, {{}, {}, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommandBarLayout::fit(c.nodes, c.width, metrics()), c.fit);
    }
}

TEST(CommandBarTest, SlotsFollowTheFit)
{
    const auto iconOnly = CommandBarLayout::fit(bar(), 569, metrics());
    const auto slots = CommandBarLayout::arrange(iconOnly, metrics());
    ASSERT_EQ(slots.size(), 10);
    EXPECT_EQ(slots[0], (CommandBarSlot{bar()[0], 10, 80}));
    EXPECT_EQ(slots[1], (CommandBarSlot{commandNode(Cmd::cut), 94, 30}));
    EXPECT_EQ(slots[6], (CommandBarSlot{commandNode(Cmd::delete_), 264, 30}));
    EXPECT_EQ(slots[7], (CommandBarSlot{sep, 298, 10}));
    EXPECT_EQ(slots[8], (CommandBarSlot{head(Cmd::sort), 312, 80}));
    EXPECT_EQ(slots[9], (CommandBarSlot{head(Cmd::more), 396, 80}));

    const auto labeled = CommandBarLayout::arrange(CommandBarLayout::fit(bar(), 870, metrics()), metrics());
    EXPECT_EQ(labeled[1], (CommandBarSlot{commandNode(Cmd::cut), 94, 80}));

    CommandBarMetrics sparse = metrics();
    sparse.labeled.remove(Cmd::share);
    sparse.iconOnly.remove(Cmd::copy);
    const auto missing = CommandBarLayout::arrange(
        {{commandNode(Cmd::share), commandNode(Cmd::copy), commandNode(Cmd::cut)}, {}, false}, sparse);
    EXPECT_EQ(missing,
              (QList<CommandBarSlot>{
                  {commandNode(Cmd::share), 10, 30}, {commandNode(Cmd::copy), 44, 0}, {commandNode(Cmd::cut), 48, 30}}))
        << "a missing width counts as 0";
    EXPECT_EQ(CommandBarLayout::fit({commandNode(Cmd::share)}, 20, sparse).showsLabels, true) << "0 wide with labels";
}

TEST(CommandBarTest, TheMoreMenuAndWhereACommandIsHosted)
{
    const Nodes moreChildren = head(Cmd::more).children;
    const auto all = CommandBarLayout::fit(bar(), 870, metrics());
    const auto some = CommandBarLayout::fit(bar(), 485, metrics());
    EXPECT_EQ(all.moreMenu(), moreChildren) << "nothing overflowed";
    EXPECT_EQ(some.moreMenu(), (Nodes{head(Cmd::sort), head(Cmd::view), sep} + moreChildren));
    const CommandBarFit withoutMore{{commandNode(Cmd::cut)}, {commandNode(Cmd::copy)}, false};
    EXPECT_EQ(withoutMore.moreMenu(), Nodes{commandNode(Cmd::copy)}) << "no visible more";
    const CommandBarFit emptyMore{{CommandNode::menu(Cmd::more, {})}, {commandNode(Cmd::copy)}, false};
    EXPECT_EQ(emptyMore.moreMenu(), Nodes{commandNode(Cmd::copy)});

    using Host = std::optional<CommandID>;
    struct Case {
        const CommandBarFit* fit;
        CommandID id;
        Host host;
    };
    const std::array cases{
        Case{&some, Cmd::cut, Cmd::cut},         Case{&some, Cmd::new_, Cmd::new_},
        Case{&some, Cmd::newFolder, Cmd::new_},  Case{&some, Cmd::selectAll, Cmd::more},
        Case{&some, Cmd::more, Cmd::more},       Case{&some, Cmd::view, Cmd::more},
        Case{&some, Cmd::sortByName, Cmd::more}, Case{&some, Cmd::showHidden, Cmd::more},
        Case{&some, Cmd::find, std::nullopt},    Case{&all, Cmd::showHidden, Cmd::view},
        Case{&all, Cmd::showSubmenu, Cmd::view}, Case{&all, Cmd::sortAscending, Cmd::sort},
        Case{&all, Cmd::options, Cmd::more},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fit->host(c.id), c.host) << qv::rawString(c.id).toStdString();
}

TEST(CommandBarTest, CommandIDsAndHostsOverNestedMenus)
{
    const Nodes nested{
        commandNode(Cmd::cut), sep,
        CommandNode::menu(Cmd::view, {commandNode(Cmd::viewList),
                                      CommandNode::menu(Cmd::showSubmenu, {commandNode(Cmd::showHidden)})}),
        CommandNode::menu(Cmd::more, {})};
    EXPECT_EQ(CommandNode::commandIDs(nested), (QList<CommandID>{Cmd::cut, Cmd::viewList, Cmd::showHidden}));
    for (const CommandID id : {Cmd::cut, Cmd::view, Cmd::viewList, Cmd::showSubmenu, Cmd::showHidden, Cmd::more})
        EXPECT_TRUE(CommandNode::hosts(nested, id)) << qv::rawString(id).toStdString();
    for (const CommandID id : {Cmd::copy, Cmd::find})
        EXPECT_FALSE(CommandNode::hosts(nested, id)) << qv::rawString(id).toStdString();
    EXPECT_TRUE(CommandNode::commandIDs({sep}).isEmpty());
    EXPECT_EQ(CommandNode::commandIDs(bar()).size(), 4 + 6 + 7 + 8 + 9 + 5);
}

TEST(RibbonTest, TheTabsAndWhenTheDriveTabShows)
{
    const auto tabs = CommandCatalog::ribbon(neutral());
    ASSERT_EQ(tabs.size(), 5);
    const auto ids = qv::allCases<RibbonTabID>();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i].id, ids[size_t(i)]);
        for (const char* language : {"en", "pt-BR"})
            EXPECT_NE(qv::L::string(titleKey(tabs[i].id), QString::fromLatin1(language)), titleKey(tabs[i].id));
    }
    EXPECT_EQ(titleKey(RibbonTabID::drive), u"explorer.ribbon.tab.drive"_qs);
    EXPECT_EQ(tabs[0].menu(),
              (Nodes{commandNode(Cmd::newWindow), commandNode(Cmd::newTab), sep, commandNode(Cmd::recents), sep,
                     commandNode(Cmd::options), commandNode(Cmd::closeWindow)}));
    EXPECT_TRUE(tabs[1].menu().isEmpty());
    QList<RibbonGroupID> groups;
    for (const RibbonTab& tab : tabs)
        for (const RibbonGroup& group : tab.body.groups)
            groups.append(group.id);
    EXPECT_EQ(groups,
              (QList<RibbonGroupID>{RibbonGroupID::clipboard, RibbonGroupID::organize, RibbonGroupID::new_,
                                    RibbonGroupID::open, RibbonGroupID::select, RibbonGroupID::send,
                                    RibbonGroupID::panes, RibbonGroupID::layout, RibbonGroupID::currentView,
                                    RibbonGroupID::showHide, RibbonGroupID::options, RibbonGroupID::driveMedia}));
    EXPECT_EQ(tabs[1].body.groups[0],
              (RibbonGroup{RibbonGroupID::clipboard,
                           {commandNode(Cmd::copy), commandNode(Cmd::paste), sep, commandNode(Cmd::cut),
                            commandNode(Cmd::copyPath), commandNode(Cmd::addFavorite)},
                           RibbonButtonSize::large,
                           true}));
    EXPECT_EQ(tabs[1].body.groups[2].nodes,
              (Nodes{commandNode(Cmd::newFolder), CommandNode::menu(Cmd::new_, CommandCatalog::newMenu())}));
    EXPECT_EQ(tabs[1].body.groups[4].size, RibbonButtonSize::small);
    EXPECT_EQ(tabs[3].body.groups[1].nodes, CommandCatalog::viewModes());
    EXPECT_EQ(tabs[3].body.groups[2].nodes,
              (Nodes{CommandNode::menu(Cmd::sort, CommandCatalog::sortFields()),
                     CommandNode::menu(Cmd::groupBy, CommandCatalog::groupFields()), commandNode(Cmd::fitColumns)}));
    EXPECT_FALSE(tabs[3].body.groups[4].showsTitle) << "options is untitled";
    EXPECT_EQ(tabs[4].body.groups[0].nodes, Nodes{commandNode(Cmd::eject)});

    CommandContext context = neutral();
    context.isPickingFolder = true;
    context.selection = SelectionKind::Files{1};
    EXPECT_EQ(CommandCatalog::ribbon(context), tabs) << "the same for every context";
    struct Case {
        const char* what;
        bool ejectable;
        bool picking;
        bool drive;
    };
    for (const Case& c : {Case{"nothing to eject", false, false, false}, Case{"ejectable", true, false, true},
                          Case{"ejectable while picking", true, true, false}}) {
        CommandContext ctx = neutral();
        if (c.ejectable)
            ctx.ejectableVolume = u"/media/ana/Disk"_qs;
        ctx.isPickingFolder = c.picking;
        EXPECT_EQ(CommandCatalog::isTabVisible(RibbonTabID::drive, ctx), c.drive) << c.what;
        for (const RibbonTabID tab : {RibbonTabID::file, RibbonTabID::home, RibbonTabID::share, RibbonTabID::view})
            EXPECT_TRUE(CommandCatalog::isTabVisible(tab, ctx)) << c.what;
    }
}

TEST(RibbonTest, GroupsCollapseFromTheLast)
{
    const QList<RibbonGroup> groups = CommandCatalog::ribbon(neutral())[1].body.groups;
    RibbonMetrics m;
    for (const RibbonGroupID id : qv::allCases<RibbonGroupID>()) {
        m.expanded.insert(id, 100);
        m.collapsed.insert(id, 40);
    }
    m.gap = 5;
    m.insets = 10;
    const auto collapsed = [&](const QList<RibbonGroupPresentation>& p) {
        QList<bool> out;
        for (const auto& presentation : p)
            out.append(presentation.isCollapsed);
        return out;
    };
    struct Case {
        double width;
        QList<bool> collapsed;
    };
    const std::array cases{
        Case{530, {false, false, false, false, false}},
        Case{529, {false, false, false, false, true}},
        Case{400, {false, false, true, true, true}},
        Case{100, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        const auto fit = RibbonLayout::fit(groups, c.width, m);
        EXPECT_EQ(collapsed(fit), c.collapsed) << c.width;
        EXPECT_EQ(fit.first().group, groups.first());
    }
    EXPECT_TRUE(RibbonLayout::fit({}, 0, m).isEmpty());
    EXPECT_EQ(RibbonLayout::minimumWidth(groups, m), 230);
    EXPECT_EQ(RibbonLayout::minimumWidth({}, m), 0);
    const auto fit = RibbonLayout::fit(groups, 400, m);
    EXPECT_EQ(RibbonLayout::width(fit, m), 350);
    EXPECT_EQ(RibbonLayout::width({}, m), 0);
    const auto slots = RibbonLayout::arrange(fit, m);
    ASSERT_EQ(slots.size(), 5);
    EXPECT_EQ(slots[0], (RibbonSlot{fit[0], 5, 100}));
    EXPECT_EQ(slots[1], (RibbonSlot{fit[1], 110, 100}));
    EXPECT_EQ(slots[2], (RibbonSlot{fit[2], 215, 40}));
    EXPECT_EQ(slots[4], (RibbonSlot{fit[4], 305, 40}));
    RibbonMetrics sparse;
    EXPECT_EQ(RibbonLayout::arrange({{groups[0], false}}, sparse), (QList<RibbonSlot>{{{groups[0], false}, 0, 0}}))
        << "a missing width counts as 0";
    EXPECT_EQ(RibbonLayout::tabStripHeight + RibbonLayout::bodyHeight, RibbonLayout::expandedHeight);
}

TEST(RibbonTest, BlocksAndColumns)
{
    using Blocks = QList<Nodes>;
    EXPECT_EQ(RibbonLayout::blocks({commandNode(Cmd::copy), commandNode(Cmd::paste), sep, commandNode(Cmd::cut),
                                    commandNode(Cmd::copyPath)}),
              (Blocks{{commandNode(Cmd::copy), commandNode(Cmd::paste)},
                      {commandNode(Cmd::cut), commandNode(Cmd::copyPath)}}));
    EXPECT_EQ(RibbonLayout::blocks({sep, sep, commandNode(Cmd::cut), sep, sep, commandNode(Cmd::copy), sep}),
              (Blocks{{commandNode(Cmd::cut)}, {commandNode(Cmd::copy)}}));
    EXPECT_TRUE(RibbonLayout::blocks({sep}).isEmpty());
    const Nodes views = CommandCatalog::viewModes();
    EXPECT_EQ(RibbonLayout::columns(views, RibbonButtonSize::small),
              (Blocks{views.mid(0, 3), views.mid(3, 3), views.mid(6, 2)}));
    EXPECT_EQ(
        RibbonLayout::columns({commandNode(Cmd::share), sep, commandNode(Cmd::compress)}, RibbonButtonSize::large),
        (Blocks{{commandNode(Cmd::share)}, {commandNode(Cmd::compress)}}));
    EXPECT_EQ(RibbonLayout::columns(views.mid(0, 3), RibbonButtonSize::small), (Blocks{views.mid(0, 3)}));
    EXPECT_TRUE(RibbonLayout::columns({}, RibbonButtonSize::small).isEmpty());
}

}  // namespace
