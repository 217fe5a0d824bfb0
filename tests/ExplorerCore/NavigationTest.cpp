// The window's history and parent rule, the kind of a selection, the folder-pick request and inline completion.
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/InlineCompletion.h"
#include "ExplorerCore/KnownFolder.h"
#include "ExplorerCore/NavigationState.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/PickFolderRequest.h"
#include "ExplorerTestSupport.h"
#include "QvTestPaths.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

using qv::explorer::test::paths;

using qv::explorer::test::kComputer;

TEST(NavigationStateTest, HistoryStepsAndItsLimit)
{
    NavigationState nav(s("/home/u/./Docs/"), false, paths());
    EXPECT_EQ(nav.current(), s("/home/u/Docs"));
    EXPECT_FALSE(nav.canGoBack());
    EXPECT_EQ(nav.back(), std::nullopt);
    EXPECT_EQ(nav.forward(), std::nullopt);
    nav.go(s("/home/u/Docs/"));
    EXPECT_FALSE(nav.canGoBack()) << "the current place again is no step";
    nav.go(s("/tmp"));
    nav.go(s("/srv"));
    EXPECT_EQ(nav.back(), s("/tmp"));
    EXPECT_EQ(nav.back(), s("/home/u/Docs"));
    EXPECT_TRUE(nav.canGoForward());
    EXPECT_EQ(nav.forward(), s("/tmp"));
    nav.go(s("/var"));
    EXPECT_FALSE(nav.canGoForward()) << "a new step clears the way forward";

    NavigationState limited(s("/0"), false, paths());
    for (int i = 1; i <= 150; ++i)
        limited.go(QStringLiteral("/%1").arg(i));
    int steps = 0;
    QString last;
    while (const auto previous = limited.back()) {
        ++steps;
        last = *previous;
    }
    EXPECT_EQ(steps, NavigationState::historyLimit);
    EXPECT_EQ(last, s("/50"));
}

TEST(NavigationStateTest, UpFollowsTheParentRuleWithAndWithoutThisComputer)
{
    struct Case {
        const char* start;
        bool reachesComputer;
        std::optional<QString> up;
    };
    for (const Case& c : {Case{"/home/u/Docs", true, s("/home/u")}, Case{"/", true, kComputer},
                          Case{"/", false, std::nullopt}, Case{"/media/u/Stick", true, kComputer},
                          Case{"/media/u/Stick", false, s("/media/u")}, Case{"/mnt/disk", true, kComputer},
                          Case{"/mnt/disk", false, s("/mnt")}, Case{"/media/u/Stick/Photos", true, s("/media/u/Stick")},
                          Case{"/media/u", true, s("/media")}, Case{"/.quorvelle-this-computer", true, std::nullopt}}) {
        SCOPED_TRACE(std::string(c.start) + (c.reachesComputer ? " with" : " without"));
        NavigationState nav(s(c.start), c.reachesComputer, paths());
        EXPECT_EQ(nav.canGoUp(), c.up.has_value());
        const QString before = nav.current();
        EXPECT_EQ(nav.up(), c.up);
        EXPECT_EQ(nav.current(), c.up.value_or(before));
        EXPECT_EQ(nav.canGoBack(), c.up.has_value());
    }
}

TEST(SelectionKindTest, KindsByCount)
{
    using K = SelectionKind;
    struct Case {
        qint64 files, folders, volumes;
        K::Value want;
    };
    for (const Case& c : {Case{0, 0, 0, K::None{}}, Case{0, 0, 1, K::Volume{}}, Case{1, 0, 1, K::Mixed{2, true}},
                          Case{3, 0, 0, K::Files{3}}, Case{0, 1, 0, K::Folder{}}, Case{0, 2, 0, K::Mixed{2, false}},
                          Case{1, 1, 0, K::Mixed{2, false}}, Case{-4, 0, 0, K::None{}}})
        EXPECT_EQ(K::of(c.files, c.folders, c.volumes), c.want) << c.files << " " << c.folders << " " << c.volumes;
}

TEST(PickFolderRequestTest, PayloadArgumentsAndTheChosenFolder)
{
    using P = PickFolderRequest;
    EXPECT_EQ(P::userInfo(P::Target::startFolder), (QJsonObject{{s("target"), s("explorer.startFolder")}}));
    EXPECT_EQ(P::launchArguments(P::Target::startFolder), (QStringList{s("--pick-folder"), s("explorer.startFolder")}));
    EXPECT_EQ(P::target(P::userInfo(P::Target::startFolder)), P::Target::startFolder);
    for (const QJsonObject& bad : {QJsonObject{}, QJsonObject{{s("target"), 3}}, QJsonObject{{s("target"), s("x")}}})
        EXPECT_EQ(P::target(bad), std::nullopt);
    struct Args {
        QStringList arguments;
        std::optional<P::Target> want;
    };
    for (const Args& a :
         {Args{{}, std::nullopt}, Args{{s("--pick-folder")}, std::nullopt},
          Args{{s("-x"), s("--pick-folder"), s("explorer.startFolder")}, P::Target::startFolder},
          Args{{s("--pick-folder"), s("nothing"), s("--pick-folder"), s("explorer.startFolder")}, std::nullopt},
          Args{{s("explorer.startFolder")}, std::nullopt}})
        EXPECT_EQ(P::target(a.arguments), a.want) << qPrintable(a.arguments.join(u' '));
    EXPECT_EQ(P::chosenFolder(SelectionKind::Folder{}, s("/a/b"), s("/a")), s("/a/b"));
    EXPECT_EQ(P::chosenFolder(SelectionKind::Volume{}, s("/media/u/S"), s("/a")), s("/media/u/S"));
    EXPECT_EQ(P::chosenFolder(SelectionKind::Folder{}, std::nullopt, s("/a")), s("/a"));
    EXPECT_EQ(P::chosenFolder(SelectionKind::Files{1}, s("/a/f"), s("/a")), s("/a"));
}

TEST(NavigationQvctlTest, VerbsPrintEachStep)
{
    struct Case {
        QStringList args;
        QString out;
    };
    const std::vector<Case> cases{
        {{s("nav"), s("--start"), s("/srv/a"), s("up"), s("back"), s("back")},
         s(R"({"canGoBack":true,"canGoForward":false,"canGoUp":true,"current":"/srv"})"
           "\n"
           R"({"canGoBack":false,"canGoForward":true,"canGoUp":true,"current":"/srv/a"})"
           "\nnone")},
        {{s("nav"), s("--start"), s("/"), s("up")}, s("none")},
        {{s("selection-kind"), s("0"), s("1"), s("0")}, s("folder")},
        {{s("pick-target"), s("--pick-folder")}, s("none")},
        {{s("pick-target"), s("--pick-folder"), s("explorer.startFolder")}, s("explorer.startFolder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        QProcess p;
        p.start(QVCTL_PATH, QStringList{s("explorer")} + c.args);
        ASSERT_TRUE(p.waitForFinished(60'000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), c.out);
    }
}

}  // namespace

namespace {

FileEntry folder(const char* name, bool isFolder = true)
{
    FileEntry e;
    e.name = QString::fromUtf8(name);
    e.displayName = e.name;
    e.id = QStringLiteral("/d/") + e.name;
    e.isDirectory = isFolder;
    return e;
}

TEST(InlineCompletionTest, SuggestionsOnFixtureEntries)
{
    using P = PathBarCompletionPolicy;
    EXPECT_TRUE(P::shouldComplete(s("/ho"), P::EditCommand::other));
    EXPECT_FALSE(P::shouldComplete(s("/ho"), P::EditCommand::deleteBackward));
    EXPECT_FALSE(P::shouldComplete(s("/home/"), P::EditCommand::other));
    EXPECT_FALSE(P::shouldComplete(s(""), P::EditCommand::other));

    EXPECT_EQ(InlineCompletion::split(s("/home/u/Do")), (InlineCompletion::Split{s("/home/u/"), s("Do")}));
    EXPECT_EQ(InlineCompletion::split(s("Do")), (InlineCompletion::Split{s(""), s("Do")}));

    QList<FileEntry> entries{folder("Downloads"), folder("documents"), folder("Docs.txt", false), folder("Music")};
    for (int i = 0; i < 30; ++i)
        entries.append(folder(qPrintable(QStringLiteral("many%1").arg(i))));
    const auto suggestion = InlineCompletion::suggest(s("~/do"), 4, entries);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->folderName, s("documents"));
    EXPECT_EQ(suggestion->remainder, s("cuments"));
    EXPECT_EQ(suggestion->navigationText(), s("~/documents"));
    EXPECT_EQ(PathBar::completionMatches(s("many"), entries).size(), PathBar::maximumCompletionMatches);
    struct None {
        const char* text;
        qsizetype cursor;
    };
    for (const None& n : {None{"~/do", 3}, None{"~/", 2}, None{"~/zz", 4}, None{"~/music", 7}, None{"~/Docs.t", 8},
                          None{"", 0}, None{"\u0001\n..", 5}})
        EXPECT_EQ(InlineCompletion::suggest(s(n.text), n.cursor, entries), std::nullopt) << n.text;
}

}  // namespace

namespace {

TEST(KnownFolderTest, PathsByKind)
{
    const KnownFolderMap map({{s("/home/u"), KnownFolder::home}, {s("/home/u/Vídeos"), KnownFolder::movies}});
    EXPECT_EQ(map.kind(s("/home/u/")), KnownFolder::home);
    EXPECT_EQ(map.kind(s("/home/u/Vídeos")), KnownFolder::movies);
    EXPECT_EQ(map.kind(s("/home/u/videos")), std::nullopt);
    const KnownFolderMap& current = KnownFolderMap::current();
    EXPECT_EQ(current.kind(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)), KnownFolder::home);
    EXPECT_EQ(current.kind(s("/Applications")), std::nullopt);
}

}  // namespace
