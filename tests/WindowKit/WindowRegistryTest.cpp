#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "WindowKit/RegistryEvent.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

const QString kLog = QStringLiteral("app.quorvelle.windowkit");

struct Sample {
    std::optional<quint32> id;
    qint32 pid = 10;
    qint64 token = WindowHandle::noAXElement;
    QString title;
    QRectF frame{0, 0, 100, 100};
    bool minimized = false;
    std::optional<QString> bundleID = QStringLiteral("org.example.app");
    bool onCurrentSpace = true;
};

WindowInfo info(const Sample& s)
{
    return {.handle = WindowHandle(s.id, s.pid, s.token),
            .title = s.title,
            .appName = QStringLiteral("App"),
            .bundleID = s.bundleID,
            .frame = s.frame,
            .isResizable = true,
            .isMinimized = s.minimized,
            .isOnCurrentSpace = s.onCurrentSpace};
}

RegisteredWindow entry(const Sample& s)
{
    return RegisteredWindow::fromInfo(info(s));
}

class WindowRegistryTest : public ::testing::Test {
protected:
    WindowRegistry registry;

    QStringList titles() const
    {
        QStringList out;
        for (const auto& w : registry.windowsByRecentUse())
            out.append(w.title);
        return out;
    }

    void fill(const QList<Sample>& samples)
    {
        registry.removeAll();
        for (auto it = samples.crbegin(); it != samples.crend(); ++it)
            registry.apply(RegistryEvent::WindowCreated{entry(*it)});
    }
};

TEST_F(WindowRegistryTest, MatchesByNumberAndOwnerThenByToken)
{
    // Entries in list order: "element" has only a token; "numbered" has number 5 of process 10.
    const QList<Sample> entries{
        {.id = std::nullopt, .pid = 10, .token = 7, .title = QStringLiteral("element")},
        {.id = 5, .pid = 10, .token = 3, .title = QStringLiteral("numbered")},
    };
    struct Case {
        const char* name;
        WindowHandle handle;
        qsizetype matched;  // -1: no match
    };
    const std::array cases{
        Case{"number and owner", WindowHandle(5, 10), 1},
        // X11 reuses window numbers: the same number of another process is another window.
        Case{"same number, other owner", WindowHandle(5, 11, 3), -1},
        Case{"number wins over an earlier token match", WindowHandle(5, 10, 7), 1},
        Case{"unknown number falls back to the token", WindowHandle(99, 10, 7), 0},
        Case{"token alone", WindowHandle(std::nullopt, 10, 3), 1},
        Case{"token of another owner", WindowHandle(std::nullopt, 11, 7), -1},
        Case{"no number, no token", WindowHandle(std::nullopt, 10), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(entries);
        registry.apply(RegistryEvent::TitleChanged{c.handle, QStringLiteral("hit")});
        EXPECT_EQ(titles().indexOf(QStringLiteral("hit")), c.matched);
    }
}

TEST_F(WindowRegistryTest, AppliesRegistryEvents)
{
    const Sample a{.id = 1, .token = 0, .title = QStringLiteral("A"), .bundleID = QStringLiteral("org.a")};
    const Sample b{.id = 2, .token = 1, .title = QStringLiteral("B"), .bundleID = QStringLiteral("org.b")};
    const Sample c{.id = 3, .token = 2, .title = QStringLiteral("C"), .bundleID = QStringLiteral("org.a")};
    const auto h = [](const Sample& s) { return WindowHandle(s.id, s.pid, s.token); };
    struct Case {
        const char* name;
        RegistryEvent event;
        QStringList order;
        std::function<void(const QList<RegisteredWindow>&)> check;
    };
    Sample a2 = a;
    a2.title = QStringLiteral("A2");
    const std::array cases{
        Case{"created for a present handle replaces and moves to front",
             RegistryEvent::WindowCreated{entry(a2)},
             {QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("C")},
             {}},
        Case{"destroyed", RegistryEvent::WindowDestroyed{h(b)}, {QStringLiteral("A"), QStringLiteral("C")}, {}},
        Case{"focused moves to front",
             RegistryEvent::Focused{h(c)},
             {QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")},
             {}},
        Case{"focused unknown changes nothing",
             RegistryEvent::Focused{WindowHandle(77, 10)},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             {}},
        Case{"title keeps the position",
             RegistryEvent::TitleChanged{h(b), QStringLiteral("B2")},
             {QStringLiteral("A"), QStringLiteral("B2"), QStringLiteral("C")},
             {}},
        Case{"frame keeps the position",
             RegistryEvent::FrameChanged{h(b), QRectF(1, 2, 3, 4)},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             [](const QList<RegisteredWindow>& w) { EXPECT_EQ(w[1].frame, QRectF(1, 2, 3, 4)); }},
        Case{"minimized",
             RegistryEvent::Minimized{h(c)},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             [](const QList<RegisteredWindow>& w) { EXPECT_TRUE(w[2].isMinimized); }},
        Case{"app hidden marks every window of the bundle",
             RegistryEvent::AppHidden{QStringLiteral("org.a")},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             [](const QList<RegisteredWindow>& w) {
                 EXPECT_TRUE(w[0].isHiddenApp);
                 EXPECT_FALSE(w[1].isHiddenApp);
                 EXPECT_TRUE(w[2].isHiddenApp);
             }},
        Case{"app activated moves only its most recent window",
             RegistryEvent::AppActivated{QStringLiteral("org.a")},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             {}},
        Case{"app activated with an empty bundle changes nothing",
             RegistryEvent::AppActivated{QString()},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             {}},
        Case{"space changed marks exactly the listed windows",
             RegistryEvent::SpaceChanged{{h(c), WindowHandle(99, 10)}},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             [](const QList<RegisteredWindow>& w) {
                 EXPECT_FALSE(w[0].isOnCurrentSpace);
                 EXPECT_FALSE(w[1].isOnCurrentSpace);
                 EXPECT_TRUE(w[2].isOnCurrentSpace);
             }},
        Case{"space changed with no windows clears every flag",
             RegistryEvent::SpaceChanged{{}},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             [](const QList<RegisteredWindow>& w) {
                 for (const auto& x : w)
                     EXPECT_FALSE(x.isOnCurrentSpace);
             }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fill({a, b, c});
        qv::test::LogCapture capture;
        registry.apply(k.event);
        EXPECT_EQ(titles(), k.order);
        if (k.check)
            k.check(registry.windowsByRecentUse());
        EXPECT_TRUE(capture.messages(kLog).isEmpty());
    }
}

TEST_F(WindowRegistryTest, AppActivatedMovesTheFirstOfThreeEntries)
{
    fill({{.id = 1, .title = QStringLiteral("0"), .bundleID = QStringLiteral("x")},
          {.id = 2, .title = QStringLiteral("1"), .bundleID = QStringLiteral("x")},
          {.id = 3, .title = QStringLiteral("2"), .bundleID = QStringLiteral("b")},
          {.id = 4, .title = QStringLiteral("3"), .bundleID = QStringLiteral("x")},
          {.id = 5, .title = QStringLiteral("4"), .bundleID = QStringLiteral("b")},
          {.id = 6, .title = QStringLiteral("5"), .bundleID = QStringLiteral("b")}});
    registry.apply(RegistryEvent::AppActivated{QStringLiteral("b")});
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"),
                                     QStringLiteral("4"), QStringLiteral("5")}));
}

TEST_F(WindowRegistryTest, UnmatchedMinimiseAndRestoreAreLogged)
{
    fill({{.id = 1, .token = 0, .title = QStringLiteral("A")}});
    qv::test::LogCapture capture;
    registry.apply(RegistryEvent::Minimized{WindowHandle(std::nullopt, 42, 9)});
    registry.apply(WindowEvent::Deminimized{WindowHandle(8, 43)});
    registry.apply(RegistryEvent::Focused{WindowHandle(8, 43)});
    EXPECT_EQ(capture.messages(kLog),
              (QStringList{QStringLiteral("minimized sem janela registrada: pid=42 id=nil tok=9"),
                           QStringLiteral("deminimized sem janela registrada: pid=43 id=8 tok=-1")}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("A")});
}

TEST_F(WindowRegistryTest, AppliesWindowEvents)
{
    const Sample a{.id = 1, .pid = 10, .token = 0, .title = QStringLiteral("A"), .bundleID = QStringLiteral("org.a")};
    const Sample b{.id = 2, .pid = 20, .token = 1, .title = QStringLiteral("B"), .bundleID = QStringLiteral("org.b")};
    const Sample c{.id = 3, .pid = 10, .token = 2, .title = QStringLiteral("C"), .bundleID = QStringLiteral("org.a")};
    const auto h = [](const Sample& s) { return WindowHandle(s.id, s.pid, s.token); };
    Sample created{.id = 9, .pid = 30, .token = 5, .title = QStringLiteral("N"), .minimized = false};
    struct Case {
        const char* name;
        WindowEvent event;
        QStringList order;
        std::function<void(const QList<RegisteredWindow>&)> check;
    };
    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const std::array cases{
        Case{"created goes to the front, not hidden",
             WindowEvent::Created{info(created)},
             {QStringLiteral("N"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
             [](const QList<RegisteredWindow>& w) { EXPECT_FALSE(w[0].isHiddenApp); }},
        Case{"destroyed", WindowEvent::Destroyed{h(a)}, {QStringLiteral("B"), QStringLiteral("C")}, {}},
        Case{"destroyed non-window of a process", WindowEvent::Destroyed{WindowHandle(std::nullopt, 10)}, abc, {}},
        Case{
            "focused", WindowEvent::Focused{h(b)}, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}, {}},
        Case{"title",
             WindowEvent::TitleChanged{h(c), QStringLiteral("C2")},
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C2")},
             {}},
        Case{"terminated removes every window of the process",
             WindowEvent::AppTerminated{10},
             {QStringLiteral("B")},
             {}},
        Case{"hidden by process marks the whole bundle", WindowEvent::AppHidden{10}, abc,
             [](const QList<RegisteredWindow>& w) {
                 EXPECT_TRUE(w[0].isHiddenApp);
                 EXPECT_FALSE(w[1].isHiddenApp);
                 EXPECT_TRUE(w[2].isHiddenApp);
             }},
        Case{"hidden process without entries changes nothing", WindowEvent::AppHidden{99}, abc,
             [](const QList<RegisteredWindow>& w) {
                 for (const auto& x : w)
                     EXPECT_FALSE(x.isHiddenApp);
             }},
        Case{"moved is left to the feeder", WindowEvent::Moved{h(a)}, abc, {}},
        Case{"space change is left to the feeder", WindowEvent::SpaceChanged{}, abc,
             [](const QList<RegisteredWindow>& w) { EXPECT_TRUE(w[0].isOnCurrentSpace); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fill({a, b, c});
        registry.apply(k.event);
        EXPECT_EQ(titles(), k.order);
        if (k.check)
            k.check(registry.windowsByRecentUse());
    }
}

TEST_F(WindowRegistryTest, UnhidingByProcessNeedsABundleIdentifier)
{
    fill({{.id = 1, .pid = 10, .title = QStringLiteral("no bundle"), .bundleID = std::nullopt},
          {.id = 2, .pid = 10, .title = QStringLiteral("bundled"), .bundleID = QStringLiteral("org.a")}});
    registry.apply(WindowEvent::AppHidden{10});
    EXPECT_FALSE(registry.windowsByRecentUse()[0].isHiddenApp);  // its bundle identifier is empty
    EXPECT_TRUE(registry.windowsByRecentUse()[1].isHiddenApp);
    registry.apply(WindowEvent::AppUnhidden{10});
    EXPECT_FALSE(registry.windowsByRecentUse()[1].isHiddenApp);
}

TEST_F(WindowRegistryTest, SeedingKeepsTheRecentUseOrder)
{
    const Sample a{.id = 1, .token = 0, .title = QStringLiteral("A")};
    const Sample b{.id = 2, .token = 1, .title = QStringLiteral("B")};
    const Sample c{.id = 3, .token = 2, .title = QStringLiteral("C")};
    registry.seed({info(a), info(b), info(c)}, std::nullopt, std::nullopt);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    registry.apply(WindowEvent::Focused{WindowHandle(c.id, c.pid, c.token)});
    Sample freshA = a;
    freshA.frame = QRectF(5, 5, 50, 50);
    registry.seed({info(c), info(b), info(freshA)}, std::nullopt, std::nullopt);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(registry.windowsByRecentUse()[1].frame, QRectF(5, 5, 50, 50));  // refreshed in place

    const Sample d{.id = 4, .token = 3, .title = QStringLiteral("D")};
    registry.seed({info(d), info(a), info(b), info(c)}, std::nullopt, std::nullopt);
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
}

TEST_F(WindowRegistryTest, SeedingMatchesAReusedNumberOnlyWithinItsProcess)
{
    registry.seed({info({.id = 5, .pid = 10, .token = 0, .title = QStringLiteral("old")}),
                   info({.id = 6, .pid = 10, .token = 1, .title = QStringLiteral("other")})},
                  std::nullopt, std::nullopt);
    registry.apply(WindowEvent::Focused{WindowHandle(6, 10, 1)});
    // Window number 5 now belongs to process 11; the old window of process 10 is gone.
    registry.seed({info({.id = 5, .pid = 11, .token = 7, .title = QStringLiteral("new")}),
                   info({.id = 6, .pid = 10, .token = 1, .title = QStringLiteral("other")})},
                  std::nullopt, QSet<qint32>{});
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("other"), QStringLiteral("new")}));
}

TEST_F(WindowRegistryTest, WindowsMissingFromASeedFollowTheMissedOnceRules)
{
    struct Case {
        const char* name;
        Sample window;
        std::optional<QSet<qint32>> incomplete;
        bool keptAfterFirstMiss;
        bool recordedAsMissed;
        bool keptAfterSecondMiss;
    };
    const std::array cases{
        Case{"token, process listed incompletely",
             {.id = 1, .pid = 10, .token = 0},
             QSet<qint32>{10},
             true,
             true,
             false},
        Case{"token, completeness unknown", {.id = 1, .pid = 10, .token = 0}, std::nullopt, true, true, false},
        Case{"token, process listed completely",
             {.id = 1, .pid = 10, .token = 0},
             QSet<qint32>{99},
             false,
             false,
             false},
        Case{"no token", {.id = 1, .pid = 10}, QSet<qint32>{10}, false, false, false},
        Case{"no token, completeness unknown", {.id = 1, .pid = 10}, std::nullopt, false, false, false},
        Case{"minimised with token survives",
             {.id = 1, .pid = 10, .token = 0, .minimized = true},
             QSet<qint32>{99},
             true,
             false,
             true},
        Case{"minimised without token is not protected",
             {.id = 1, .pid = 10, .minimized = true},
             std::nullopt,
             false,
             false,
             false},
    };
    const Sample other{.id = 50, .pid = 20, .token = 40, .title = QStringLiteral("other")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.removeAll();
        registry.seed({info(c.window), info(other)}, std::nullopt, std::nullopt);
        const WindowHandle h(c.window.id, c.window.pid, c.window.token);
        const auto present = [&] {
            const auto& w = registry.windowsByRecentUse();
            return std::any_of(w.cbegin(), w.cend(), [&](const RegisteredWindow& e) { return e.handle == h; });
        };
        registry.seed({info(other)}, std::nullopt, c.incomplete);
        EXPECT_EQ(present(), c.keptAfterFirstMiss);
        EXPECT_EQ(registry.missedOnce().contains(h), c.recordedAsMissed);
        registry.seed({info(other)}, std::nullopt, c.incomplete);
        EXPECT_EQ(present(), c.keptAfterSecondMiss);
    }
}

TEST_F(WindowRegistryTest, AWindowBackAfterOneMissIsNoLongerMissed)
{
    const Sample w{.id = 1, .token = 0, .title = QStringLiteral("W")};
    registry.seed({info(w)}, std::nullopt, std::nullopt);
    registry.seed({}, std::nullopt, std::nullopt);
    ASSERT_EQ(registry.missedOnce().size(), 1);
    registry.seed({info(w)}, std::nullopt, std::nullopt);
    EXPECT_TRUE(registry.missedOnce().isEmpty());
    registry.seed({}, std::nullopt, std::nullopt);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("W")});  // a first miss again
}

TEST_F(WindowRegistryTest, SeedingSetsHiddenFlagsFromTheHiddenProcesses)
{
    const Sample a{.id = 1, .pid = 10, .token = 0, .title = QStringLiteral("A")};
    const Sample b{.id = 2, .pid = 20, .token = 1, .title = QStringLiteral("B")};
    registry.seed({info(a)}, std::nullopt, std::nullopt);
    registry.apply(WindowEvent::AppHidden{10});

    registry.seed({info(a), info(b)}, std::nullopt, std::nullopt);
    EXPECT_TRUE(registry.windowsByRecentUse()[0].isHiddenApp);   // kept
    EXPECT_FALSE(registry.windowsByRecentUse()[1].isHiddenApp);  // new, not hidden

    registry.seed({info(a), info(b)}, QSet<qint32>{20}, std::nullopt);
    EXPECT_FALSE(registry.windowsByRecentUse()[0].isHiddenApp);
    EXPECT_TRUE(registry.windowsByRecentUse()[1].isHiddenApp);

    const Sample c{.id = 3, .pid = 20, .token = 2, .title = QStringLiteral("C")};
    registry.seed({info(a), info(b), info(c)}, QSet<qint32>{20}, std::nullopt);
    EXPECT_TRUE(registry.windowsByRecentUse()[2].isHiddenApp);  // new window of a hidden process
}

TEST_F(WindowRegistryTest, SeedingMergesAWindowListedTwice)
{
    const QRectF f(10, 10, 300, 200);
    struct Case {
        const char* name;
        QList<WindowInfo> listing;
        qsizetype entries;
        std::function<void(const RegisteredWindow&)> check;
    };
    const Sample listed{
        .id = 5, .pid = 10, .title = QStringLiteral("Lista"), .frame = f, .bundleID = QStringLiteral("org.list")};
    const Sample element{
        .id = std::nullopt, .pid = 10, .token = 3, .title = QString(), .frame = f, .bundleID = std::nullopt};
    Sample titledElement = element;
    titledElement.title = QStringLiteral("Elemento");
    Sample untitledListed = listed;
    untitledListed.title.clear();
    Sample otherTitle = element;
    otherTitle.title = QStringLiteral("Outro");
    Sample movedElement = element;
    movedElement.frame = f.translated(0.5, 0);
    Sample otherProcess = element;
    otherProcess.pid = 11;
    Sample numberedElement = element;
    numberedElement.id = 6;
    const std::array cases{
        Case{"list-only first, element-only second",
             {info(listed), info(element)},
             1,
             [](const RegisteredWindow& w) {
                 EXPECT_EQ(w.handle, WindowHandle(5, 10, 3));
                 EXPECT_EQ(w.title, QStringLiteral("Lista"));
                 EXPECT_EQ(w.appBundleID, QStringLiteral("org.list"));
             }},
        Case{"element-only first takes the list number and title",
             {info(element), info(listed)},
             1,
             [](const RegisteredWindow& w) {
                 EXPECT_EQ(w.handle, WindowHandle(5, 10, 3));
                 EXPECT_EQ(w.title, QStringLiteral("Lista"));
             }},
        Case{"an untitled list entry keeps the element's title",
             {info(untitledListed), info(titledElement)},
             1,
             [](const RegisteredWindow& w) {
                 EXPECT_EQ(w.handle, WindowHandle(5, 10, 3));
                 EXPECT_EQ(w.title, QStringLiteral("Elemento"));
             }},
        Case{"different titles stay apart", {info(listed), info(otherTitle)}, 2, {}},
        Case{"frames must be exactly equal", {info(listed), info(movedElement)}, 2, {}},
        Case{"another process stays apart", {info(listed), info(otherProcess)}, 2, {}},
        Case{"both numbered stay apart", {info(listed), info(numberedElement)}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registry.removeAll();
        registry.seed(c.listing, std::nullopt, std::nullopt);
        ASSERT_EQ(registry.windowsByRecentUse().size(), c.entries);
        if (c.check)
            c.check(registry.windowsByRecentUse().first());
    }
}

TEST_F(WindowRegistryTest, ReseedIfNeededRunsTheCallbacksItHas)
{
    int reseeds = 0;
    int checks = 0;
    registry.markSpaceChanged();
    registry.installClosedWindowsCheck([&] { ++checks; });
    registry.reseedIfNeeded();
    EXPECT_TRUE(registry.needsSpaceReseed());  // nobody to reseed
    EXPECT_EQ(checks, 1);

    registry.installReseed([&] {
        EXPECT_FALSE(registry.needsSpaceReseed());  // cleared before the call
        ++reseeds;
    });
    registry.reseedIfNeeded();
    registry.reseedIfNeeded();
    EXPECT_EQ(reseeds, 1);
    EXPECT_EQ(checks, 3);
}

TEST_F(WindowRegistryTest, RemoveClosedDropsExactHandlesAndTheirMisses)
{
    const Sample a{.id = 1, .token = 0, .title = QStringLiteral("A")};
    const Sample b{.id = 2, .token = 1, .title = QStringLiteral("B")};
    registry.seed({info(a), info(b)}, std::nullopt, std::nullopt);
    registry.seed({info(b)}, std::nullopt, std::nullopt);  // A missed once
    ASSERT_TRUE(registry.missedOnce().contains(WindowHandle(1, 10, 0)));

    registry.removeClosed({});
    EXPECT_EQ(registry.missedOnce().size(), 1);
    registry.removeClosed({WindowHandle(1, 10)});  // not the same handle: token differs
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    registry.removeClosed({WindowHandle(1, 10, 0)});
    EXPECT_EQ(titles(), QStringList{QStringLiteral("B")});
    EXPECT_TRUE(registry.missedOnce().isEmpty());
}

TEST_F(WindowRegistryTest, RemoveAllKeepsCallbacksAndTheSpaceFlag)
{
    registry.seed({info({.id = 1, .token = 0})}, std::nullopt, std::nullopt);
    registry.installReseed([] {});
    registry.markSpaceChanged();
    registry.removeAll();
    EXPECT_TRUE(registry.windowsByRecentUse().isEmpty());
    EXPECT_TRUE(bool(registry.reseed()));
    EXPECT_TRUE(registry.needsSpaceReseed());
}

TEST_F(WindowRegistryTest, DerivedListsFollowTheRecentUseOrder)
{
    fill({{.id = 1, .title = QStringLiteral("A"), .bundleID = QStringLiteral("org.b"), .onCurrentSpace = false},
          {.id = 2, .title = QStringLiteral("B"), .bundleID = std::nullopt},
          {.id = 3, .title = QStringLiteral("C"), .bundleID = QStringLiteral("org.a")},
          {.id = 4, .title = QStringLiteral("D"), .bundleID = QStringLiteral("org.b")}});
    EXPECT_EQ(registry.appsByRecentUse(), (QStringList{QStringLiteral("org.b"), QStringLiteral("org.a")}));
    QStringList here;
    for (const auto& w : registry.windowsOnCurrentSpaceByRecentUse())
        here.append(w.title);
    EXPECT_EQ(here, (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
}

}  // namespace
}  // namespace qv::windowkit
