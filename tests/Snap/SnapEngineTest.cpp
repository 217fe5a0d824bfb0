#include <memory>
#include <optional>

#include <QLineF>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapLog.h"
#include "SnapPrinters.h"
#include "WindowKit/FakeWindowService.h"

using namespace qv;
using namespace qv::snap;
using windowkit::FakeWindowService;
using windowkit::WindowHandle;

namespace {

const QRectF kScreen{0, 25, 1000, 775};
const QRectF kStartFrame{300, 300, 400, 300};
// The strip's miniatures for the first two layouts, as a panel of 600 × 96 at the top would place them.
const QRectF kStripFrame{200, 37, 600, 96};
const QList<QRectF> kMiniatures{{212, 49, 96, 60}, {314, 49, 96, 60}};

// Where a window of `zone` lands with the default margin of 1.
QRectF zoneFrame(const Zone& zone, const QRectF& screen = kScreen)
{
    return zone.rect(screen, 1.0);
}

struct EngineFixture {
    QStringList calls;
    FakeWindowService windows;
    RecordingPanel panel{calls};
    RecordingPreview preview{calls};
    ScriptedMissionControl missionControl{calls};
    ScriptedTitleBar titleBar{calls};
    std::unique_ptr<SnapEngine> engine;
    QStringList reports;
    double t = 100;
    QPointF pointer;
    std::optional<WindowHandle> grabbed;

    explicit EngineFixture(const SnapSettings& settings = SnapSettings())
    {
        panel.setFrame(kStripFrame);
        panel.setMiniatures(kMiniatures);
        engine = std::make_unique<SnapEngine>(windows, settings, panel, &preview, missionControl, titleBar);
        QObject::connect(
            engine.get(), &SnapEngine::snapped, engine.get(),
            [this](const WindowHandle& w, const Zone&, const Layout& layout, const QRectF& screen) {
                reports.append(
                    QStringLiteral("snapped %1 %2 %3").arg(SnapLog::describe(w), layout.id, SnapLog::describe(screen)));
            },
            Qt::DirectConnection);
        QObject::connect(
            engine.get(), &SnapEngine::edgeSnapped, engine.get(),
            [this](const WindowHandle& w, EdgeTarget target, const QRectF& screen, bool holds) {
                reports.append(
                    QStringLiteral("edge %1 %2 %3 %4")
                        .arg(SnapLog::describe(w))
                        .arg(int(target))
                        .arg(SnapLog::describe(screen), holds ? QStringLiteral("holds") : QStringLiteral("moved")));
            },
            Qt::DirectConnection);
        QObject::connect(
            engine.get(), &SnapEngine::dragStarted, engine.get(),
            [this] { reports.append(QStringLiteral("dragStarted")); }, Qt::DirectConnection);
    }

    WindowHandle addWindow(const QRectF& frame = kStartFrame, bool resizable = true,
                           std::optional<QSizeF> minSize = std::nullopt, qint32 pid = 40)
    {
        FakeWindowService::NewWindow w;
        w.frame = frame;
        w.isResizable = resizable;
        w.minSize = minSize;
        w.ownerPID = pid;
        return windows.addWindow(w);
    }

    void down(const QPointF& p)
    {
        pointer = p;
        const auto hit = windows.windowFrameAt(p);
        grabbed = hit ? std::optional(hit->handle) : std::nullopt;
        engine->handle(pointerevent::MouseDown{p, t}, kScreen);
    }
    // The window manager moves the grabbed window with the pointer before the event arrives, as on a desktop.
    void drag(const QPointF& p, bool suppressed = false, double dt = 0.02)
    {
        t += dt;
        if (grabbed && windows.frame(*grabbed))
            windows.moveWindow(*grabbed, p - pointer);
        pointer = p;
        engine->handle(pointerevent::Drag{p, t, suppressed}, kScreen);
    }
    // Moves in steps of at most 20 points, so that the approach tracking sees a direction.
    void dragAlong(const QPointF& to, bool suppressed = false)
    {
        while (QLineF(pointer, to).length() > 20)
            drag(pointer + (to - pointer) * (20 / QLineF(pointer, to).length()), suppressed);
        drag(to, suppressed);
    }
    void up(const QPointF& p)
    {
        t += 0.02;
        engine->handle(pointerevent::MouseUp{p, t}, kScreen);
        grabbed.reset();
    }
    void tick(double dt)
    {
        t += dt;
        engine->handle(pointerevent::Tick{t}, kScreen);
    }
    void cancel() { engine->handle(pointerevent::Cancel{}, kScreen); }

    QStringList callsMatching(const QString& prefix) const { return calls.filter(prefix); }
};

// ---- releases at the screen's edges ----

struct EdgeCase {
    const char* name;
    QPointF release;
    EdgeTarget target;
};

class EdgeRelease : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeRelease, SnapsToTheTargetZoneAndReportsIt)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow();
    f.down({500, 450});
    f.dragAlong({500, 620});
    f.dragAlong(GetParam().release);
    f.up(GetParam().release);
    const QRectF expected = zoneFrame(zone(GetParam().target));
    EXPECT_TRUE(sameRect(*f.windows.frame(w), expected));
    EXPECT_TRUE(sameRect(*f.engine->lastSnappedFrame(), expected));
    EXPECT_EQ(f.reports, QStringList({QStringLiteral("dragStarted"), QStringLiteral("edge %1 %2 (0,25 1000x775) holds")
                                                                         .arg(SnapLog::describe(w))
                                                                         .arg(int(GetParam().target))}));
    EXPECT_FALSE(f.preview.shown()) << "the release hides the preview";
}

INSTANTIATE_TEST_SUITE_P(Targets, EdgeRelease,
                         testing::Values(EdgeCase{"left", {2, 600}, EdgeTarget::left},
                                         EdgeCase{"right", {998, 600}, EdgeTarget::right},
                                         EdgeCase{"bottom", {500, 798}, EdgeTarget::bottom},
                                         EdgeCase{"bottomLeft", {2, 798}, EdgeTarget::bottomLeft},
                                         EdgeCase{"bottomRight", {998, 798}, EdgeTarget::bottomRight}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SnapEngine, APressWithoutMovementResolvesNothingAndSnapsNothing)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow({0, 300, 400, 300});
    f.down({2, 450});  // at the left edge already, inside the window
    f.up({2, 450});
    EXPECT_TRUE(sameRect(*f.windows.frame(w), {0, 300, 400, 300}));
    EXPECT_EQ(f.reports, QStringList{QStringLiteral("dragStarted")});
    EXPECT_EQ(f.windows.windowAtCallCount(), 0) << "the window is looked up only once the pointer moved";
    EXPECT_TRUE(f.calls.isEmpty()) << f.calls.join(u'\n').toStdString();
}

TEST(SnapEngine, AMovementBelowTheThresholdNeverLooksUpTheWindow)
{
    EngineFixture f;
    f.addWindow();
    f.down({500, 450});
    f.drag({504, 450});
    f.drag({500, 454});
    EXPECT_EQ(f.windows.windowAtCallCount(), 0);
    f.drag({510, 450});
    f.drag({520, 450});
    f.drag({540, 450});
    EXPECT_EQ(f.windows.windowAtCallCount(), 1) << "looked up once per drag";
}

TEST(SnapEngine, ThePreviewFollowsTheEdgeTargetAndIsSentOnlyOnChange)
{
    EngineFixture f;
    f.addWindow();
    f.down({500, 450});
    f.dragAlong({500, 620});
    f.dragAlong({3, 620});
    f.drag({2, 620});
    f.drag({2, 630});
    f.dragAlong({100, 630});
    EXPECT_EQ(f.callsMatching(QStringLiteral("preview.")),
              QStringList({QStringLiteral("preview.show ") + SnapLog::describe(zoneFrame(zone(EdgeTarget::left))),
                           QStringLiteral("preview.hide")}));
}

TEST(SnapEngine, TheTopTargetFollowsItsTriggerAndTheGracePeriod)
{
    // With the top trigger off the top edge does not fill the screen, and the corners still snap.
    SnapSettings noTop;
    noTop.triggersEnabled[SnapTrigger::topEdge] = false;
    {
        EngineFixture f(noTop);
        const WindowHandle w = f.addWindow();
        f.down({500, 450});
        f.dragAlong({500, 27});
        f.up({500, 27});
        EXPECT_TRUE(sameRect(*f.windows.frame(w), kStartFrame.translated(0, -423)));
        EXPECT_EQ(f.reports, QStringList{QStringLiteral("dragStarted")});
    }
    {
        EngineFixture f(noTop);
        const WindowHandle w = f.addWindow();
        f.down({500, 450});
        f.dragAlong({3, 27});
        f.up({3, 27});
        EXPECT_TRUE(sameRect(*f.windows.frame(w), zoneFrame(zone(EdgeTarget::topLeft))));
    }
}

TEST(SnapEngine, AfterTheStripClosedByItsGraceTheTopIsRefusedButTheCornersSnap)
{
    struct Case {
        QPointF release;
        std::optional<EdgeTarget> target;
    };
    for (const Case& c : {Case{{500, 27}, std::nullopt}, Case{{997, 27}, EdgeTarget::topRight}}) {
        EngineFixture f;
        const WindowHandle w = f.addWindow({300, 500, 400, 250});
        f.down({500, 600});
        f.dragAlong({500, 610});  // sideways first: no grab opening
        f.calls.clear();
        f.dragAlong({500, 30});
        // Dwelling at the top: the strip opens, then closes after its grace time with the pointer off it.
        for (int i = 0; i < 60; ++i)
            f.tick(0.05);
        ASSERT_TRUE(std::holds_alternative<dragstate::PanelClosed>(f.engine->state()));
        ASSERT_EQ(std::get<dragstate::PanelClosed>(f.engine->state()).reason, PanelCloseReason::gracePeriod);
        const QRectF before = *f.windows.frame(w);
        f.drag(c.release);
        f.up(c.release);
        if (c.target)
            EXPECT_TRUE(sameRect(*f.windows.frame(w), zoneFrame(zone(*c.target))));
        else
            EXPECT_TRUE(sameRect(*f.windows.frame(w), before.translated(c.release - QPointF(500, 30))));
    }
}

TEST(SnapEngine, SuperHeldAtAnyPointOfTheDragStopsEdgePreviewAndSnap)
{
    for (int suppressedStep : {0, 3, 7}) {
        EngineFixture f;
        const WindowHandle w = f.addWindow();
        f.down({500, 450});
        const QList<QPointF> path{{500, 470}, {500, 490}, {500, 510}, {400, 520},
                                  {300, 530}, {200, 540}, {100, 550}, {2, 560}};
        for (int i = 0; i < path.size(); ++i)
            f.drag(path[i], i == suppressedStep);
        const QRectF before = *f.windows.frame(w);
        f.up({2, 560});
        EXPECT_TRUE(sameRect(*f.windows.frame(w), before)) << "suppressed at step " << suppressedStep;
        EXPECT_TRUE(f.callsMatching(QStringLiteral("preview.show")).isEmpty());
        EXPECT_EQ(f.reports, QStringList{QStringLiteral("dragStarted")});
    }
}

TEST(SnapEngine, EscapeHidesThePreviewCancelsTheDragAndNothingSnaps)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow();
    f.down({500, 450});
    f.dragAlong({500, 620});
    f.dragAlong({2, 620});
    ASSERT_TRUE(f.preview.shown());
    f.cancel();
    EXPECT_FALSE(f.preview.shown());
    EXPECT_TRUE(std::holds_alternative<dragstate::Cancelled>(f.engine->state()));
    const QRectF before = *f.windows.frame(w);
    f.drag({1, 620});
    f.up({1, 620});
    EXPECT_TRUE(sameRect(*f.windows.frame(w), before.translated(-1, 0))) << "only where the pointer took it";
    EXPECT_EQ(f.reports, QStringList{QStringLiteral("dragStarted")});
}

TEST(SnapEngine, AWindowWithAMinimumSizeLogsOneDivergenceLine)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow(kStartFrame, true, QSizeF(800, 500), 4242);
    test::LogCapture logs;
    f.down({500, 450});
    f.dragAlong({500, 620});
    f.dragAlong({2, 620});
    f.up({2, 620});
    const QRectF applied(1, 26, 800, 773);
    EXPECT_EQ(logs.messages(QStringLiteral("app.quorvelle.snap")),
              QStringList{QStringLiteral("encaixe divergente — pid 4242 janela %1: pedido x=1.0 y=26.0 w=498.0 "
                                         "h=773.0 aplicado x=1.0 y=26.0 w=800.0 h=773.0")
                              .arg(*w.id)});
    EXPECT_TRUE(sameRect(*f.engine->lastSnappedFrame(), applied));
    EXPECT_TRUE(f.reports.last().endsWith(QStringLiteral("moved"))) << "an IoU below 0.8 does not hold the place";
}

TEST(SnapEngine, RestoreReturnsToTheFrameBeforeTheFirstSnapOnce)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow();
    f.engine->snapToEdge(w, EdgeTarget::left, kScreen, true);
    f.engine->snapToEdge(w, EdgeTarget::right, kScreen, true);
    EXPECT_TRUE(sameRect(*f.engine->restore(w), kStartFrame));
    EXPECT_TRUE(sameRect(*f.windows.frame(w), kStartFrame));
    EXPECT_FALSE(f.engine->restore(w));
}

TEST(SnapEngine, ForgettingDropsTheRecordsOfAWindowOrOfAProcess)
{
    EngineFixture f;
    const WindowHandle a = f.addWindow(kStartFrame, true, std::nullopt, 7);
    const WindowHandle b = f.addWindow(kStartFrame, true, std::nullopt, 7);
    const WindowHandle c = f.addWindow(kStartFrame, true, std::nullopt, 8);
    for (const WindowHandle& w : {a, b, c})
        f.engine->snapToEdge(w, EdgeTarget::left, kScreen, true);
    f.engine->forget(7);
    EXPECT_FALSE(f.engine->restore(a));
    EXPECT_FALSE(f.engine->restore(b));
    EXPECT_TRUE(f.engine->restore(c));
    f.engine->snapToEdge(a, EdgeTarget::left, kScreen, true);
    f.engine->forget(a);
    EXPECT_FALSE(f.engine->restore(a));
}

TEST(SnapEngine, FrameDiffersAndHoldsPlace)
{
    const QRectF r(0, 0, 100, 100);
    struct DiffCase {
        QRectF other;
        bool differs;
    };
    for (const DiffCase& c : {DiffCase{r, false}, DiffCase{{1, 0, 99, 100}, false}, DiffCase{{0, 0, 101, 100}, false},
                              DiffCase{{1.01, 0, 98.99, 100}, true}, DiffCase{{0, 0, 100, 101.01}, true},
                              DiffCase{{-1.01, 0, 101.01, 100}, true}})
        EXPECT_EQ(SnapEngine::frameDiffers(r, c.other, 1.0), c.differs)
            << c.other.x() << " " << c.other.width() << " " << c.other.height();

    struct HoldCase {
        QRectF actual;
        bool holds;
    };
    // (0,0 100x80) against (0,0 100x100): 8000 / 10000 = 0.8 exactly.
    for (const HoldCase& c :
         {HoldCase{r, true}, HoldCase{{200, 200, 10, 10}, false}, HoldCase{{0, 0, 100, 80}, true},
          HoldCase{{0, 0, 100, 79}, false}, HoldCase{{100, 0, 100, 100}, false}, HoldCase{{0, 0, 0, 0}, false}})
        EXPECT_EQ(SnapEngine::holdsPlace(r, c.actual), c.holds) << c.actual.x() << " " << c.actual.height();
}

TEST(SnapEngine, ANonResizableWindowNeverHoldsItsPlace)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow(kStartFrame, false);
    f.engine->snapToEdge(w, EdgeTarget::left, kScreen, false);
    EXPECT_TRUE(f.reports.last().endsWith(QStringLiteral("moved")));
}

// ---- the drag-time strip ----

// Presses inside the window and drags up to the top, where the approach opens the strip from the grab.
void dragToTheStrip(EngineFixture& f, const QPointF& press = {500, 450})
{
    f.titleBar.setVerdict(true);
    f.down(press);
    f.dragAlong({press.x(), 200});
}

TEST(SnapEngine, AGrabHeadingForTheStripOpensItOnceTheTitleBarAgrees)
{
    EngineFixture f;
    f.addWindow();
    dragToTheStrip(f);
    EXPECT_TRUE(f.panel.isVisible());
    EXPECT_TRUE(f.callsMatching(QStringLiteral("panel.show"))
                    .first()
                    .startsWith(QStringLiteral(
                        "panel.show [half-h,70-30-left,half-left-two-right,half-top-two-bottom,thirds,quadrants]")));
    EXPECT_EQ(f.callsMatching(QStringLiteral("titleBar.")).size(), 1);
}

TEST(SnapEngine, TheTitleBarIsProbedOncePerDragAtTheGrabPointMovedByTheWindowsTravel)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow({50, 100, 400, 300});
    f.titleBar.setVerdict(true);
    f.down({100, 110});
    f.drag({110, 110});  // resolves the candidate: the window stands at x 60, grabbed at (110, 110)
    // The window runs ahead of the pointer: 20 points more by the next event, 50 in all.
    f.windows.moveWindow(w, {20, 0});
    f.drag({140, 110});
    ASSERT_TRUE(f.panel.isVisible());
    EXPECT_EQ(f.callsMatching(QStringLiteral("titleBar.")),
              QStringList{QStringLiteral("titleBar.isTitleBar (160,110) -> true")});
    // Away from the corridor the strip closes; heading back opens it again on the verdict already taken.
    f.dragAlong({140, 600});
    ASSERT_FALSE(f.panel.isVisible());
    f.dragAlong({140, 150});
    EXPECT_TRUE(f.panel.isVisible());
    EXPECT_EQ(f.callsMatching(QStringLiteral("titleBar.")).size(), 1);
}

TEST(SnapEngine, AGrabOpeningTheOwnerRefusesLeavesThePressWithoutStrip)
{
    EngineFixture f;
    f.addWindow();
    f.titleBar.setVerdict(false);
    f.down({500, 450});
    f.dragAlong({500, 200});
    EXPECT_FALSE(f.panel.isVisible());
    EXPECT_TRUE(f.callsMatching(QStringLiteral("panel.show")).isEmpty());
    EXPECT_TRUE(std::holds_alternative<dragstate::Dragging>(f.engine->state()));
    f.dragAlong({500, 600});
    f.dragAlong({500, 150});
    EXPECT_EQ(f.callsMatching(QStringLiteral("titleBar.")).size(), 1) << "no second grab opening in this press";
}

TEST(SnapEngine, HoldingStillOnTheTitleBarOpensTheStripAndAReleaseAwayClosesItInTheSameStep)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow({300, 500, 400, 250});
    f.titleBar.setVerdict(true);
    f.down({500, 510});
    f.tick(0.3);
    EXPECT_FALSE(f.panel.isVisible());
    f.tick(0.3);
    ASSERT_TRUE(f.panel.isVisible());
    EXPECT_EQ(f.callsMatching(QStringLiteral("titleBar.")),
              QStringList{QStringLiteral("titleBar.isTitleBar (500,510) -> true")});
    f.up({500, 510});
    EXPECT_FALSE(f.panel.isVisible());
    EXPECT_TRUE(std::holds_alternative<dragstate::Idle>(f.engine->state())) << "never left latched";
    EXPECT_FALSE(f.engine->wantsPointerPolling());
    EXPECT_TRUE(sameRect(*f.windows.frame(w), {300, 500, 400, 250}));
}

TEST(SnapEngine, AReleaseAwayFromAGrabOpenedStripAtAnEdgeSnapsThereInTheSameStep)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow({300, 100, 400, 300});
    f.titleBar.setVerdict(true);
    f.down({500, 150});
    f.drag({480, 150});
    f.drag({460, 150});
    ASSERT_TRUE(f.panel.isVisible()) << "a grab this close to the top opens the strip";
    f.dragAlong({2, 150});  // sideways, below the strip and within its keep distance
    ASSERT_TRUE(f.panel.isVisible());
    EXPECT_EQ(f.preview.shown(), std::optional(zoneFrame(zone(EdgeTarget::left))));
    f.up({2, 150});
    EXPECT_FALSE(f.panel.isVisible());
    EXPECT_TRUE(sameRect(*f.windows.frame(w), zoneFrame(zone(EdgeTarget::left))));
    EXPECT_TRUE(f.reports.last().startsWith(QStringLiteral("edge ")));
    EXPECT_TRUE(std::holds_alternative<dragstate::Idle>(f.engine->state()));
}

TEST(SnapEngine, ADropOnAStripZoneSnapsThereAndRestoreGoesBackToTheFrameBeforeTheThumbnail)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow();
    dragToTheStrip(f);
    ASSERT_TRUE(f.panel.isVisible());
    const QRectF beforeShrink = *f.windows.frame(w);
    f.drag({250, 100});  // over the left zone of the first miniature
    f.drag({290, 100});  // its right zone
    EXPECT_LT(f.windows.frame(w)->width(), beforeShrink.width()) << "shrunk to a thumbnail over the strip";
    EXPECT_EQ(f.callsMatching(QStringLiteral("panel.highlightZone")).last(), QStringLiteral("panel.highlightZone 1"));
    EXPECT_EQ(f.preview.shown(), std::optional(zoneFrame({0.5, 0, 0.5, 1})));
    f.up({290, 100});
    EXPECT_TRUE(sameRect(*f.windows.frame(w), zoneFrame({0.5, 0, 0.5, 1})));
    EXPECT_EQ(f.reports.last(), QStringLiteral("snapped %1 half-h (0,25 1000x775)").arg(SnapLog::describe(w)));
    EXPECT_FALSE(f.panel.isVisible());
    EXPECT_TRUE(sameRect(*f.engine->restore(w), beforeShrink.translated(-250, -100)))
        << "the frame from just before the shrink, where the pointer had taken the window";
}

TEST(SnapEngine, HoveringAnotherMiniatureMakesItActiveOnce)
{
    EngineFixture f;
    f.addWindow();
    dragToTheStrip(f);
    f.drag({330, 80});
    f.drag({340, 80});
    f.drag({250, 80});
    EXPECT_EQ(f.callsMatching(QStringLiteral("panel.highlightLayout")),
              QStringList({QStringLiteral("panel.highlightLayout 1"), QStringLiteral("panel.highlightLayout 0")}));
}

TEST(SnapEngine, ASmallWindowIsNotShrunkOverTheStrip)
{
    for (const bool resizable : {true, false}) {
        EngineFixture f;
        const QRectF small = resizable ? QRectF(450, 420, 200, 100) : kStartFrame;
        const WindowHandle w = f.addWindow(small, resizable);
        dragToTheStrip(f, {500, 450});
        const QRectF before = *f.windows.frame(w);
        f.drag({250, 100});
        EXPECT_TRUE(sameRect(*f.windows.frame(w), before.translated(QPointF(250, 100) - QPointF(500, 200))));
        EXPECT_EQ(f.engine->state(), DragState(dragstate::HoveringPanel{false}));
    }
}

TEST(SnapEngine, EnabledIdentifiersResolveAgainstTheCatalogueThenTheCustomLayouts)
{
    SnapSettings settings;
    Layout custom{
        QStringLiteral("C0FFEE00-0000-0000-0000-000000000001"), QStringLiteral("Mine"), {1, 1}, {{0, 0, 1, 1}}, false};
    Layout shadow = custom;
    shadow.id = QStringLiteral("thirds");  // a custom layout under a factory id loses to the factory one
    settings.customLayouts = {shadow, custom};
    settings.enabledLayoutIDs = {QStringLiteral("nope"), custom.id, QStringLiteral("thirds"), QStringLiteral("half-h"),
                                 QStringLiteral("half-h")};
    EngineFixture f(settings);
    const WindowHandle w = f.addWindow();
    f.engine->openPanel(w, kScreen);
    ASSERT_EQ(f.panel.layouts().size(), 4);
    EXPECT_EQ(f.panel.layouts()[0], custom);
    EXPECT_TRUE(f.panel.layouts()[1].isFactory);
    EXPECT_EQ(f.panel.layouts()[1].zones.size(), 3);
    EXPECT_EQ(f.panel.layouts()[2].id, QStringLiteral("half-h"));
    EXPECT_EQ(f.panel.layouts()[3].id, QStringLiteral("half-h"));
}

TEST(SnapEngine, WithoutEnabledLayoutsTheDragStripStaysClosedAndTheInteractiveOneOpensEmpty)
{
    SnapSettings settings;
    settings.enabledLayoutIDs = {QStringLiteral("nope")};
    EngineFixture f(settings);
    const WindowHandle w = f.addWindow();
    dragToTheStrip(f);
    EXPECT_FALSE(f.panel.isVisible());
    f.up({500, 200});
    f.engine->openPanel(w, kScreen);
    EXPECT_EQ(f.calls.last(), QStringLiteral("panel.showInteractive [] (0,25 1000x775)"));
}

// ---- the interactive strip ----

TEST(SnapEngine, AZoneClickOnTheInteractiveStripSnapsTheWindowOnce)
{
    EngineFixture f;
    const WindowHandle w = f.addWindow();
    const QRectF other(0, 0, 800, 600);
    f.engine->openPanel(w, other);
    EXPECT_EQ(f.calls, QStringList({QStringLiteral("panel.appearance large top"),
                                    QStringLiteral("panel.showInteractive [half-h,70-30-left,half-left-two-right,"
                                                   "half-top-two-bottom,thirds,quadrants] (0,0 800x600)")}));
    f.panel.click(5, 3);
    EXPECT_TRUE(sameRect(*f.windows.frame(w), zoneFrame({0.5, 0.5, 0.5, 0.5}, other)));
    EXPECT_EQ(f.reports, QStringList{QStringLiteral("snapped %1 quadrants (0,0 800x600)").arg(SnapLog::describe(w))});
    EXPECT_EQ(f.calls.last(), QStringLiteral("panel.hide"));
    f.panel.click(5, 2);
    EXPECT_EQ(f.reports.size(), 1) << "the target went with the first click";
}

TEST(SnapEngine, InteractiveClicksOutOfRangeADismissalOrANewPressSnapNothing)
{
    struct Case {
        const char* name;
        std::function<void(EngineFixture&)> act;
    };
    const QList<Case> cases{
        {"layout out of range", [](EngineFixture& f) { f.panel.click(6, 0); }},
        {"zone out of range", [](EngineFixture& f) { f.panel.click(0, 2); }},
        {"dismissed first",
         [](EngineFixture& f) {
             f.panel.dismiss();
             f.panel.showInteractivePanel({}, kScreen);  // a strip shown again by someone else
             f.panel.click(0, 0);
         }},
        {"a press first",
         [](EngineFixture& f) {
             f.engine->handle(pointerevent::MouseDown{{5, 5}, 1}, kScreen);
             f.panel.click(0, 0);
         }},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        const WindowHandle w = f.addWindow();
        f.engine->openPanel(w, kScreen);
        c.act(f);
        EXPECT_TRUE(sameRect(*f.windows.frame(w), kStartFrame)) << c.name;
        EXPECT_TRUE(f.reports.filter(QStringLiteral("snapped")).isEmpty()) << c.name;
        EXPECT_FALSE(f.engine->lastSnappedFrame()) << c.name;
    }
}

TEST(SnapEngine, TheInteractiveStripNeedsTheLayoutPanel)
{
    SnapSettings settings;
    settings.layoutPanelEnabled = false;
    EngineFixture f(settings);
    f.engine->openPanel(f.addWindow(), kScreen);
    EXPECT_TRUE(f.calls.isEmpty());
}

// ---- windows that go ----

// Hands every call to the fake; the window goes while the move is being applied.
class VanishingService final : public windowkit::WindowService {
public:
    explicit VanishingService(FakeWindowService& fake) : m_fake(fake) {}
    std::optional<WindowHandle> vanishOnSetFrame;

    QList<windowkit::WindowInfo> windows() override { return m_fake.windows(); }
    QSet<qint32> incompletelyListedPIDs() const override { return m_fake.incompletelyListedPIDs(); }
    QSet<WindowHandle> closedWindows(const QList<WindowHandle>& among, const QSet<WindowHandle>& expected) override
    {
        return m_fake.closedWindows(among, expected);
    }
    std::optional<windowkit::WindowInfo> windowAt(const QPointF& p) override { return m_fake.windowAt(p); }
    std::optional<FrameHit> windowFrameAt(const QPointF& p) override { return m_fake.windowFrameAt(p); }
    std::optional<windowkit::WindowInfo> focusedWindow() override { return m_fake.focusedWindow(); }
    std::optional<QRectF> frame(const WindowHandle& w) override { return m_fake.frame(w); }
    std::optional<QRectF> setFrame(const QRectF& f, const WindowHandle& w) override
    {
        // Like a server that applied the request and then saw the client go.
        const auto applied = m_fake.setFrame(f, w);
        if (vanishOnSetFrame == w)
            m_fake.vanishWindow(w);
        return applied;
    }
    void raise(const WindowHandle& w) override { m_fake.raise(w); }
    void minimize(const WindowHandle& w) override { m_fake.minimize(w); }
    void deminimize(const WindowHandle& w) override { m_fake.deminimize(w); }
    void close(const WindowHandle& w) override { m_fake.close(w); }
    void maximize(const WindowHandle& w) override { m_fake.maximize(w); }
    void fill(const WindowHandle& w) override { m_fake.fill(w); }
    std::optional<QRectF> usableFrame(const WindowHandle& w) override { return m_fake.usableFrame(w); }
    bool isFullScreen(const WindowHandle& w) override { return m_fake.isFullScreen(w); }
    void setFullScreen(bool on, const WindowHandle& w) override { m_fake.setFullScreen(on, w); }
    void terminate(qint32 pid, bool force) override { m_fake.terminate(pid, force); }
    std::optional<QRectF> zoomButtonFrame(const WindowHandle& w) override { return m_fake.zoomButtonFrame(w); }
    bool isTrusted() const override { return m_fake.isTrusted(); }

private:
    FakeWindowService& m_fake;
};

TEST(SnapEngine, AWindowThatGoesBeforeOrDuringTheSnapIsNotReported)
{
    for (const bool duringTheMove : {false, true}) {
        QStringList calls;
        FakeWindowService fake;
        VanishingService service(fake);
        RecordingPanel panel(calls);
        RecordingPreview preview(calls);
        ScriptedMissionControl missionControl(calls);
        ScriptedTitleBar titleBar(calls);
        SnapEngine engine(service, SnapSettings(), panel, &preview, missionControl, titleBar);
        QStringList reports;
        QObject::connect(&engine, &SnapEngine::edgeSnapped, &engine, [&reports] { reports.append("edge"); });
        FakeWindowService::NewWindow nw;
        nw.frame = {300, 300, 400, 300};
        nw.minSize = QSizeF(600, 600);  // would log a divergence if the snap counted
        const WindowHandle w = fake.addWindow(nw);
        double t = 1;
        QPointF p(500, 450);
        engine.handle(pointerevent::MouseDown{p, t}, kScreen);
        for (; p.y() < 620; p.ry() += 20, t += 0.02) {
            fake.moveWindow(w, {0, 20});
            engine.handle(pointerevent::Drag{p, t, false}, kScreen);
        }
        for (; p.x() > 2; p.rx() -= 20, t += 0.02) {
            fake.moveWindow(w, {-20, 0});
            engine.handle(pointerevent::Drag{p, t, false}, kScreen);
        }
        if (duringTheMove)
            service.vanishOnSetFrame = w;
        else
            fake.vanishWindow(w);
        test::LogCapture logs;
        engine.handle(pointerevent::MouseUp{{2, p.y()}, t}, kScreen);
        EXPECT_TRUE(reports.isEmpty()) << duringTheMove;
        EXPECT_FALSE(engine.lastSnappedFrame()) << duringTheMove;
        EXPECT_FALSE(engine.restore(w)) << "no frame is kept for a window that went";
        EXPECT_TRUE(logs.messages().isEmpty()) << logs.messages().join(u'\n').toStdString();
    }
}

}  // namespace
