// The pure policies of the navigation tree's controller: expansion, roots reload, rename, reveal and folder watch.
#include <gtest/gtest.h>

#include "ExplorerCore/TreeExpansionPolicy.h"
#include "ExplorerCore/TreeFolderWatch.h"
#include "ExplorerCore/TreeNode.h"
#include "ExplorerCore/TreeRenameExpansion.h"
#include "ExplorerCore/TreeReveal.h"
#include "ExplorerCore/TreeRootsReload.h"
#include "ExplorerTestSupport.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

using qv::explorer::test::list;

QSet<QString> set(std::initializer_list<const char*> items)
{
    const QStringList l = list(items);
    return QSet<QString>(l.cbegin(), l.cend());
}

QString folderId(const char* path)
{
    return TreeNode::identity(TreeSection::locations, s(path), QString());
}

TEST(TreeExpansionPolicyTest, ExpansionLimitCountsTheLeadingIdsBeforeTheFirstCollapsedOne)
{
    struct Case {
        QSet<QString> collapsed;
        QStringList ids;
        int limit;
    };
    const Case cases[] = {
        {{}, list({"a", "b", "c"}), 3},
        {{}, {}, 0},
        {set({"a"}), list({"a", "b"}), 0},
        {set({"c"}), list({"a", "b", "c", "d"}), 2},
        {set({"b", "d"}), list({"a", "b", "c", "d"}), 1},
        {set({"x"}), list({"a", "b"}), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeExpansionPolicy{c.collapsed}.expansionLimit(c.ids), c.limit) << qPrintable(c.ids.join(u','));
}

TEST(TreeExpansionPolicyTest, ExpandAndCollapseEditTheSet)
{
    TreeExpansionPolicy policy;
    policy.userDidCollapse(s("a"));
    policy.userDidCollapse(s("b"));
    policy.userDidExpand(s("a"));
    policy.userDidExpand(s("never"));
    EXPECT_EQ(policy.collapsed, set({"b"}));
}

TEST(TreeExpansionPolicyTest, AMovedFolderTakesTheCollapsedIdsOfItselfAndBelowAlong)
{
    struct Case {
        const char* from;
        const char* to;
        QSet<QString> before;
        QSet<QString> after;
    };
    const Case cases[] = {
        {"/a",
         "/b",
         {folderId("/a"), folderId("/a/x"), folderId("/ab")},
         {folderId("/b"), folderId("/b/x"), folderId("/ab")}},
        {"/a/", "/c/d", {folderId("/a/x/y")}, {folderId("/c/d/x/y")}},
        {"/a", "/b", {s("header:favorites"), s("machine")}, {s("header:favorites"), s("machine")}},
        {"/", "/r", {folderId("/x")}, {folderId("/r/x")}},
        {"/a", "/", {folderId("/a/x")}, {folderId("/x")}},
        {"/a",
         "/b",
         {TreeNode::identity(TreeSection::favorites, s("/a"), QString()),
          TreeNode::identity(TreeSection::devices, s("/a/p"), s("/a"))},
         {TreeNode::identity(TreeSection::favorites, s("/b"), QString()),
          TreeNode::identity(TreeSection::devices, s("/b/p"), s("/a"))}},
    };
    for (const Case& c : cases) {
        TreeExpansionPolicy policy{c.before};
        policy.folderDidMove(s(c.from), s(c.to));
        EXPECT_EQ(policy.collapsed, c.after) << c.from << " → " << c.to;
    }
}

TEST(TreeNodeTest, IdsSeparateSectionsAndOriginsAndIgnoreATrailingSlash)
{
    EXPECT_EQ(TreeNode::identity(TreeSection::volumes, s("/media/u/Stick/"), QString()), s("volumes||/media/u/Stick"));
    EXPECT_EQ(TreeNode::identity(TreeSection::devices, s("/p/a"), s("/p")), s("devices|/p|/p/a"));
    EXPECT_NE(TreeNode::identity(TreeSection::favorites, s("/a"), {}),
              TreeNode::identity(TreeSection::locations, s("/a"), {}));
    EXPECT_EQ(TreeNode(std::nullopt, s("k"), TreeSection::recentFiles, true).id(), s("header:recentFiles"));
}

TEST(TreeRootsReloadTest, IdsToExpandFollowDefaultsKnownStatesPoliciesAndRememberedStates)
{
    using E = SectionExpansion;
    const QStringList defaults = list({"f", "l", "rf", "rd", "v"});
    struct Case {
        const char* name;
        QSet<QString> known;
        QSet<QString> expanded;
        QHash<QString, E> policies;
        QHash<QString, bool> remembered;
        QStringList ids;
    };
    const Case cases[] = {
        {"nothing known, no policies: all in default order", {}, {}, {}, {}, defaults},
        {"known ones keep their state", set({"f", "l"}), set({"l"}), {}, {}, list({"l", "rf", "rd", "v"})},
        {"a known one is never reopened by its policy",
         set({"rf"}),
         {},
         {{s("rf"), E::expanded}},
         {},
         list({"f", "l", "rd", "v"})},
        {"collapsed policy closes a new one", {}, {}, {{s("rf"), E::collapsed}}, {}, list({"f", "l", "rd", "v"})},
        {"remembered follows the remembered state, open when none",
         {},
         {},
         {{s("rf"), E::remembered}, {s("rd"), E::remembered}},
         {{s("rf"), false}, {s("v"), false}},
         list({"f", "l", "rd", "v"})},
        {"expanded set without known has no effect", {}, set({"x"}), {}, {}, defaults},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeRootsReload::idsToExpand(defaults, c.known, c.expanded, c.policies, c.remembered), c.ids)
            << c.name;
}

TEST(TreeRootsReloadTest, ExpandsOnChangeOnlyForExpandedAndNotAgainstACollapse)
{
    const TreeExpansionPolicy policy{set({"header:recentFiles"})};
    EXPECT_TRUE(TreeRootsReload::expandsOnChange(policy, s("header:recentFolders"), SectionExpansion::expanded));
    EXPECT_FALSE(TreeRootsReload::expandsOnChange(policy, s("header:recentFiles"), SectionExpansion::expanded));
    EXPECT_FALSE(TreeRootsReload::expandsOnChange(policy, s("header:recentFolders"), SectionExpansion::collapsed));
    EXPECT_FALSE(TreeRootsReload::expandsOnChange(policy, s("header:recentFolders"), SectionExpansion::remembered));
}

TEST(TreeRenameExpansionTest, CandidatesAreTheSuccessfulOutcomesWithADestination)
{
    OperationReport report;
    report.outcomes = {
        ItemOutcome{s("/a"), s("/b"), std::nullopt, false, false},
        ItemOutcome{s("/c"), std::nullopt, std::nullopt, false, false},
        ItemOutcome{s("/d"), s("/e"), OperationError::cancelled, false, false},
        ItemOutcome{s("/f"), s("/g"), std::nullopt, true, false},
    };
    const QList<std::pair<QString, QString>> expected{{s("/a"), s("/b")}, {s("/f"), s("/g")}};
    EXPECT_EQ(TreeRenameExpansion::candidates(report), expected);
    EXPECT_TRUE(TreeRenameExpansion::candidates({}).isEmpty());
}

TEST(TreeRevealTest, ClosestRootIsTheLongestHoldingRootAndTheFirstOfEquals)
{
    struct Case {
        const char* target;
        QStringList roots;
        std::optional<QString> root;
    };
    const Case cases[] = {
        {"/home/u/docs/a", list({"/", "/home/u", "/home/u/docs"}), s("/home/u/docs")},
        {"/home/u", list({"/home/u/", "/home"}), s("/home/u/")},
        {"/home/uv", list({"/home/u"}), std::nullopt},
        {"/etc", list({"/"}), s("/")},
        {"/a/./b/../c", list({"/a/c", "/a"}), s("/a/c")},
        {"/x", list({"/y/../x", "/x/"}), s("/y/../x")},
        {"/x", {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeReveal::closestRoot(s(c.target), c.roots), c.root) << c.target;
}

TEST(TreeRevealTest, ComponentsBelowTheRoot)
{
    EXPECT_EQ(TreeReveal::components(s("/home/u/a/b"), s("/home/u")), list({"a", "b"}));
    EXPECT_EQ(TreeReveal::components(s("/home/u//a/"), s("/home/u/")), list({"a"}));
    EXPECT_EQ(TreeReveal::components(s("/a/b"), s("/")), list({"a", "b"}));
    EXPECT_TRUE(TreeReveal::components(s("/home/u"), s("/home/u")).isEmpty());
    EXPECT_TRUE(TreeReveal::components(s("/elsewhere"), s("/home/u")).isEmpty());
}

TEST(TreeFolderWatchTest, PlanLeavesOutRemoteFoldersAndKeepsOutermostResolvedPaths)
{
    const auto resolve = [](const QString& path) {
        if (path == u"/home/u/link")
            return s("/data/real/");
        return path;
    };
    struct Case {
        const char* name;
        QStringList watching;
        QStringList remote;
        QMap<QString, QString> folders;
        QStringList stream;
    };
    const Case cases[] = {
        {"nested and linked",
         list({"/home/u/a/", "/home/u/a/b", "/home/u/link", "/data/real/x", "/home/u/c"}),
         {},
         {{s("/home/u/a"), s("/home/u/a")},
          {s("/home/u/a/b"), s("/home/u/a/b")},
          {s("/home/u/link"), s("/data/real")},
          {s("/data/real/x"), s("/data/real/x")},
          {s("/home/u/c"), s("/home/u/c")}},
         list({"/data/real", "/home/u/a", "/home/u/c"})},
        {"remote mount and below left out",
         list({"/mnt/net", "/mnt/net/a", "/mnt/network", "/home"}),
         list({"/mnt/net/"}),
         {{s("/mnt/network"), s("/mnt/network")}, {s("/home"), s("/home")}},
         list({"/home", "/mnt/network"})},
        {"a remote root leaves nothing", list({"/a", "/b"}), list({"/"}), {}, {}},
        {"nothing watched", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const auto plan = TreeFolderWatch::plan(c.watching, c.remote, resolve);
        EXPECT_EQ(plan.folders, c.folders) << c.name;
        EXPECT_EQ(plan.streamPaths, c.stream) << c.name;
    }
    EXPECT_EQ(TreeFolderWatch::Plan::empty(), TreeFolderWatch::Plan());
}

TEST(TreeFolderWatchTest, FoldersToRereadMatchResolvedPathsAndRescansTakeEverythingBelow)
{
    TreeFolderWatch::Plan plan;
    plan.folders = {{s("/home/u/a"), s("/home/u/a")},
                    {s("/home/u/a/b"), s("/home/u/a/b")},
                    {s("/home/u/link"), s("/data/real")},
                    {s("/Users/x"), s("/Users/x")}};
    using Event = TreeFolderWatch::Event;
    struct Case {
        const char* name;
        QList<Event> events;
        std::optional<QString> excluding;
        QStringList folders;
    };
    const Case cases[] = {
        {"a change names its folder only", {{s("/home/u/a/"), false}}, {}, list({"/home/u/a"})},
        {"a rescan takes the folders below", {{s("/home/u/a"), true}}, {}, list({"/home/u/a", "/home/u/a/b"})},
        {"a resolved path answers for its link", {{s("/data/real"), false}}, {}, list({"/home/u/link"})},
        {"the data-volume prefix is tried without it",
         {{s("/System/Volumes/Data/Users/x"), false}},
         {},
         list({"/Users/x"})},
        {"empty paths are passed over", {{QString(), true}}, {}, {}},
        {"the excluded folder is left out", {{s("/home"), true}}, s("/home/u/a/"), list({"/home/u/a/b"})},
        {"an unwatched path names nothing", {{s("/elsewhere"), false}, {s("/home/u/a/b/c"), false}}, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeFolderWatch::foldersToReread(c.events, plan, c.excluding), c.folders) << c.name;
}

}  // namespace
