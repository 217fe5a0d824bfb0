#include <optional>
#include <ostream>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "Snap/DragMachine.h"

using namespace qv::snap;
namespace in = draginput;
namespace out = dragoutput;
namespace st = dragstate;

// In the alternatives' namespaces, where lookup for the variants finds them.
namespace qv::snap::dragstate {

inline void PrintTo(const DragState& s, std::ostream* os)
{
    static const char* const names[] = {"idle",          "candidate",    "dragging",    "overTopEdge", "panelOpen",
                                        "hoveringPanel", "panelLatched", "panelClosed", "cancelled"};
    *os << names[s.index()];
    if (const auto* e = std::get_if<st::OverTopEdge>(&s))
        *os << "(since " << e->since << ")";
    if (const auto* h = std::get_if<st::HoveringPanel>(&s))
        *os << "(thumbnail " << h->thumbnail << ")";
    if (const auto* c = std::get_if<st::PanelClosed>(&s))
        *os << (c->reason == PanelCloseReason::missionControl ? "(missionControl)" : "(gracePeriod)");
}

}  // namespace qv::snap::dragstate

namespace qv::snap::dragoutput {

inline void PrintTo(const DragOutput& o, std::ostream* os)
{
    static const char* const names[] = {"applySnap",  "openPanel",     "openPanelFromHold", "latchPanel",
                                        "closePanel", "showThumbnail", "noAction"};
    *os << names[o.index()];
    if (const auto* a = std::get_if<out::ApplySnap>(&o))
        *os << "(" << a->point.x() << ", " << a->point.y() << " at " << a->at << ")";
}

}  // namespace qv::snap::dragoutput

namespace {

// A guide at the top of the screen with a large panel, as the snapping module builds it.
const PanelGuide kGuide{PanelPosition::top, QRectF(0, 0, 1440, 900), 96};

struct Env {
    bool topEdgeEnabled = true;
    bool missionControlOpen = false;
    bool opensPanelOnGrab = false;
    std::optional<PanelGuide> guide = kGuide;
    double screenTop = 0;
};

const Env kEnv;
const Env kMissionControl{.missionControlOpen = true};
const Env kGrab{.opensPanelOnGrab = true};
const Env kNoTopEdge{.topEdgeEnabled = false};
const Env kNoGuide{.guide = std::nullopt};
const Env kGrabNoGuide{.opensPanelOnGrab = true, .guide = std::nullopt};

enum class Report { didNotOpen, dismissed, thumbnailShown, thumbnailMissing };

struct Step {
    std::variant<DragInput, Report> action;
    DragOutput expected = out::NoAction{};
    Env env = kEnv;
};

Step down(double x, double y, double at, bool overWindow = true, Env env = kEnv)
{
    return {DragInput(in::MouseDown{{x, y}, at, overWindow}), out::NoAction{}, env};
}
Step drag(double x, double y, double at, DragOutput expected = out::NoAction{}, Env env = kEnv, bool windowMoved = true)
{
    return {DragInput(in::Drag{{x, y}, at, windowMoved, false, false}), expected, env};
}
Step dragOverPanel(double x, double y, double at, DragOutput expected = out::NoAction{})
{
    return {DragInput(in::Drag{{x, y}, at, true, false, true}), expected};
}
Step suppressedDrag(double x, double y, double at, DragOutput expected = out::NoAction{})
{
    return {DragInput(in::Drag{{x, y}, at, true, true, false}), expected};
}
Step up(double x, double y, double at, DragOutput expected = out::NoAction{}, Env env = kEnv)
{
    return {DragInput(in::MouseUp{{x, y}, at}), expected, env};
}
Step tick(double now, DragOutput expected = out::NoAction{}, Env env = kEnv)
{
    return {DragInput(in::Tick{now}), expected, env};
}
Step hover(double x, double y, double at, bool overPanel, DragOutput expected = out::NoAction{})
{
    return {DragInput(in::Hover{{x, y}, at, overPanel}), expected};
}
Step cancel(DragOutput expected = out::NoAction{})
{
    return {DragInput(in::Cancel{}), expected};
}
Step report(Report r)
{
    return {r};
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Common beginnings.
const std::vector<Step> kDragging = {down(500, 300, 10), drag(500, 320, 10.1)};
const std::vector<Step> kDwellOpened = kDragging + std::vector<Step>{drag(500, 7.9, 11), tick(11.5, out::OpenPanel{})};
const std::vector<Step> kHoldOpened = {down(500, 300, 10), tick(10.5, out::OpenPanelFromHold{})};
const std::vector<Step> kLatched = kHoldOpened + std::vector<Step>{up(500, 300, 10.6, out::LatchPanel{})};
// From dragging at y 300, a grab heading for the panel.
const std::vector<Step> kGrabbing = {down(500, 300, 10, true, kGrab), drag(510, 300, 10.1, out::NoAction{}, kGrab)};

struct Case {
    const char* name;
    std::vector<Step> steps;
    DragState state;
    std::optional<bool> panelFromHold = std::nullopt;
    std::optional<bool> grabRefused = std::nullopt;
    std::optional<DragState> grabFallback = std::nullopt;
    std::optional<bool> holdConsumed = std::nullopt;
    std::optional<bool> latchesOnRelease = std::nullopt;
};

void runStep(DragMachine& m, const Step& step)
{
    if (const auto* r = std::get_if<Report>(&step.action)) {
        switch (*r) {
        case Report::didNotOpen:
            m.panelDidNotOpen();
            break;
        case Report::dismissed:
            m.panelDismissed();
            break;
        case Report::thumbnailShown:
            m.thumbnailDidShow(true);
            break;
        case Report::thumbnailMissing:
            m.thumbnailDidShow(false);
            break;
        }
        return;
    }
    const Env& e = step.env;
    const DragOutput o = m.handle(std::get<DragInput>(step.action), e.screenTop, DragConfig::moduleBase(),
                                  e.topEdgeEnabled, e.missionControlOpen, e.opensPanelOnGrab, e.guide);
    EXPECT_EQ(o, step.expected);
}

}  // namespace

TEST(DragMachineTest, EdgeCasesAndUsualPaths)
{
    const Case cases[] = {
        {"a press off any window stays idle",
         {down(500, 300, 10, false), drag(520, 300, 10.1), tick(11), up(520, 300, 11.2)},
         st::Idle{}},
        {"less than the threshold keeps the press a candidate",
         {down(500, 300, 10), drag(505, 300, 10.1)},
         st::Candidate{},
         false,
         false,
         std::nullopt,
         false},
        {"the threshold itself starts the drag", {down(500, 300, 10), drag(506, 300, 10.1)}, st::Dragging{}},
        {"a drag that moves no window ends the hold",
         {down(500, 300, 10), drag(520, 300, 10.1, out::NoAction{}, kEnv, false), tick(10.6)},
         st::Candidate{},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         true},
        {"holding still opens the panel", kHoldOpened + std::vector<Step>{tick(10.6)}, st::PanelOpen{}, true,
         std::nullopt, std::nullopt, true, true},
        {"before the dwell a hold opens nothing", {down(500, 300, 10), tick(10.4)}, st::Candidate{}},
        {"no hold opening with the top edge off",
         {down(500, 300, 10), tick(10.5, out::NoAction{}, kNoTopEdge)},
         st::Candidate{}},
        {"no hold opening while the overview shows",
         {down(500, 300, 10), tick(10.5, out::NoAction{}, kMissionControl)},
         st::Candidate{}},
        {"inside the band", kDragging + std::vector<Step>{drag(500, 7.9, 11), tick(11.49)}, st::OverTopEdge{11}},
        {"the band's depth is outside it", kDragging + std::vector<Step>{drag(500, 8, 11)}, st::Dragging{}},
        {"dwelling in the band opens the panel", kDwellOpened, st::PanelOpen{}, false, std::nullopt, std::nullopt,
         std::nullopt, false},
        {"leaving the band drops the dwell",
         kDragging + std::vector<Step>{drag(500, 7.9, 11), drag(500, 9, 11.2), tick(11.6)}, st::Dragging{}},
        {"the overview in the band drops the dwell",
         kDragging + std::vector<Step>{drag(500, 7.9, 11), tick(11.6, out::NoAction{}, kMissionControl)},
         st::Dragging{}},
        {"without a guide the band is measured from the screen top, unclamped",
         {down(500, 300, 10, true, kNoGuide), drag(500, 320, 10.1, out::NoAction{}, kNoGuide),
          drag(500, -40, 11, out::NoAction{}, kNoGuide), tick(11.5, out::OpenPanel{}, kNoGuide)},
         st::PanelOpen{}},
        {"a grab from afar opens the panel with dragging to fall back to",
         kGrabbing + std::vector<Step>{drag(510, 90, 10.2, out::OpenPanelFromHold{}, kGrab)}, st::PanelOpen{}, true,
         false, st::Dragging{}, std::nullopt, true},
        {"a grab into the band falls back to the band",
         kGrabbing + std::vector<Step>{drag(510, 7.9, 10.2, out::OpenPanelFromHold{}, kGrab)}, st::PanelOpen{}, true,
         false, st::OverTopEdge{10.2}},
        {"release after a dwell opening snaps",
         kDwellOpened + std::vector<Step>{up(600, 400, 12, out::ApplySnap{{600, 400}, 12})}, st::Idle{}},
        {"release while the overview shows only closes",
         kDwellOpened + std::vector<Step>{up(600, 400, 12, out::ClosePanel{}, kMissionControl)}, st::Idle{}},
        {"release away from a hold-opened panel latches it", kLatched, st::PanelLatched{}, true, std::nullopt,
         std::nullopt, std::nullopt, true},
        {"release over a hold-opened panel snaps",
         kHoldOpened
             + std::vector<Step>{dragOverPanel(500, 300, 10.6, out::ShowThumbnail{}),
                                 up(500, 300, 10.7, out::ApplySnap{{500, 300}, 10.7})},
         st::Idle{}},
        {"small hovers keep the latched rest; two seconds of rest close it",
         kLatched
             + std::vector<Step>{hover(502, 300, 11, false), hover(502, 302, 12, false), tick(12.49),
                                 tick(12.5, out::ClosePanel{})},
         st::Idle{}, false},
        {"a hover that moves restarts the latched rest",
         kLatched + std::vector<Step>{hover(510, 300, 11, false), tick(12.5), tick(13, out::ClosePanel{})}, st::Idle{}},
        {"resting over the latched panel keeps it", kLatched + std::vector<Step>{hover(500, 10, 11, true), tick(30)},
         st::PanelLatched{}},
        {"the owner dismisses the latched panel", kLatched + std::vector<Step>{report(Report::dismissed)}, st::Idle{},
         false},
        {"the overview closes a shown panel",
         kDwellOpened + std::vector<Step>{tick(11.6, out::ClosePanel{}, kMissionControl)},
         st::PanelClosed{PanelCloseReason::missionControl}},
        {"the overview seen on a drag closes it too",
         kDwellOpened + std::vector<Step>{drag(500, 20, 11.6, out::ClosePanel{}, kMissionControl)},
         st::PanelClosed{PanelCloseReason::missionControl}},
        {"with a guide the retreat reaches beyond the keep margin",
         kDwellOpened + std::vector<Step>{tick(11.6, out::ClosePanel{}, kMissionControl), drag(500, 215, 12), tick(13)},
         st::PanelClosed{PanelCloseReason::missionControl}},
        {"with a guide 216 points is a retreat",
         kDwellOpened + std::vector<Step>{tick(11.6, out::ClosePanel{}, kMissionControl), drag(500, 216, 12)},
         st::Dragging{}},
        {"without a guide band plus retreat is enough",
         {down(500, 300, 10, true, kNoGuide), drag(500, 320, 10.1, out::NoAction{}, kNoGuide),
          drag(500, 7.9, 11, out::NoAction{}, kNoGuide), tick(11.5, out::OpenPanel{}, kNoGuide),
          tick(11.6, out::ClosePanel{}, kMissionControl), drag(500, 103.9, 12, out::NoAction{}, kNoGuide),
          drag(500, 104, 12.1, out::NoAction{}, kNoGuide)},
         st::Dragging{}},
        {"a suppressed drag ends the closed panel's wait",
         kDwellOpened + std::vector<Step>{tick(11.6, out::ClosePanel{}, kMissionControl), suppressedDrag(500, 20, 12)},
         st::Dragging{}},
        {"the top edge switched off ends the closed panel's wait",
         kDwellOpened
             + std::vector<Step>{tick(11.6, out::ClosePanel{}, kMissionControl), tick(12, out::NoAction{}, kNoTopEdge)},
         st::Dragging{}},
        {"resting away from the panel for the grace closes it",
         kDwellOpened + std::vector<Step>{drag(501, 7.9, 12), tick(13.49), tick(13.5, out::ClosePanel{})},
         st::PanelClosed{PanelCloseReason::gracePeriod}},
        {"leaving the approach corridor closes the panel and goes on dragging",
         kDwellOpened + std::vector<Step>{drag(500, 400, 11.6, out::ClosePanel{})}, st::Dragging{}, false},
        {"far away without a guide the panel stays",
         {down(500, 300, 10, true, kNoGuide), tick(10.5, out::OpenPanelFromHold{}, kNoGuide),
          drag(500, 800, 10.6, out::NoAction{}, kNoGuide)},
         st::PanelOpen{}},
        {"a press while latched closes, then tracks the new press",
         kLatched + std::vector<Step>{{DragInput(in::MouseDown{{700, 500}, 20, true}), out::ClosePanel{}}},
         st::Candidate{}, false},
        {"a press off any window while latched closes and stays idle",
         kLatched + std::vector<Step>{{DragInput(in::MouseDown{{700, 500}, 20, false}), out::ClosePanel{}}},
         st::Idle{}},
        {"a press while dragging starts over without closing", kDragging + std::vector<Step>{down(700, 500, 20)},
         st::Candidate{}},
        {"a suppressed drag closes a shown panel",
         kDwellOpened + std::vector<Step>{suppressedDrag(500, 20, 11.6, out::ClosePanel{})}, st::Dragging{}},
        {"first drag over the panel shows the thumbnail once",
         kDwellOpened
             + std::vector<Step>{dragOverPanel(720, 50, 11.6, out::ShowThumbnail{}), dragOverPanel(720, 40, 11.7),
                                 report(Report::thumbnailMissing)},
         st::HoveringPanel{false}},
        {"the whole dwell path",
         kDwellOpened
             + std::vector<Step>{dragOverPanel(720, 50, 11.6, out::ShowThumbnail{}), report(Report::thumbnailShown),
                                 drag(720, 150, 11.8), up(720, 150, 12, out::ApplySnap{{720, 150}, 12})},
         st::Idle{}},
        {"leaving the panel keeps the thumbnail",
         kDwellOpened
             + std::vector<Step>{dragOverPanel(720, 50, 11.6, out::ShowThumbnail{}), report(Report::thumbnailShown),
                                 drag(720, 150, 11.8)},
         st::HoveringPanel{true}},
        {"a refused hold waits for movement again and never holds twice",
         kHoldOpened + std::vector<Step>{report(Report::didNotOpen), tick(11)}, st::Candidate{}, false, true},
        {"a refused grab returns to its fallback and grabs no more",
         kGrabbing
             + std::vector<Step>{drag(510, 90, 10.2, out::OpenPanelFromHold{}, kGrab), report(Report::didNotOpen),
                                 drag(510, 60, 10.3, out::NoAction{}, kGrab)},
         st::Dragging{}, false, true},
        {"a refused grab into the band returns to the band",
         kGrabbing
             + std::vector<Step>{drag(510, 7.9, 10.2, out::OpenPanelFromHold{}, kGrab), report(Report::didNotOpen)},
         st::OverTopEdge{10.2}, false, true},
        {"a refused dwell opening goes on dragging", kDwellOpened + std::vector<Step>{report(Report::didNotOpen)},
         st::Dragging{}, false, false},
        {"a refused grab from the press goes on dragging",
         {down(500, 300, 10, true, kGrabNoGuide), drag(510, 300, 10.1, out::OpenPanelFromHold{}, kGrabNoGuide),
          report(Report::didNotOpen)},
         st::Dragging{},
         false,
         true},
        {"cancel while latched closes at once", kLatched + std::vector<Step>{cancel(out::ClosePanel{})}, st::Idle{},
         false},
        {"cancel while dragging waits for the release",
         kDragging + std::vector<Step>{cancel(), drag(500, 7.9, 11), tick(12)}, st::Cancelled{}},
        {"the release after a cancel", kDragging + std::vector<Step>{cancel(), up(500, 7.9, 12)}, st::Idle{}},
        {"cancel of a candidate", {down(500, 300, 10), cancel()}, st::Cancelled{}},
        {"cancel in the band", kDragging + std::vector<Step>{drag(500, 7.9, 11), cancel()}, st::Cancelled{}},
        {"cancel of a shown panel", kDwellOpened + std::vector<Step>{cancel(out::ClosePanel{})}, st::Cancelled{}},
        {"cancel of a hovered panel",
         kDwellOpened
             + std::vector<Step>{dragOverPanel(720, 50, 11.6, out::ShowThumbnail{}), cancel(out::ClosePanel{})},
         st::Cancelled{}},
        {"cancel of a closed panel",
         kDwellOpened + std::vector<Step>{tick(11.6, out::ClosePanel{}, kMissionControl), cancel()}, st::Cancelled{}},
        {"cancel when idle", {cancel()}, st::Idle{}},
        {"cancel when cancelled", {down(500, 300, 10), cancel(), cancel()}, st::Cancelled{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragMachine m;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            runStep(m, c.steps[i]);
        }
        EXPECT_EQ(m.state(), c.state);
        if (c.panelFromHold) {
            EXPECT_EQ(m.panelFromHold(), *c.panelFromHold);
        }
        if (c.grabRefused) {
            EXPECT_EQ(m.grabRefused(), *c.grabRefused);
        }
        if (c.grabFallback) {
            EXPECT_EQ(m.grabFallback(), *c.grabFallback);
        }
        if (c.holdConsumed) {
            EXPECT_EQ(m.holdConsumed(), *c.holdConsumed);
        }
        if (c.latchesOnRelease) {
            EXPECT_EQ(m.panelLatchesOnRelease(), *c.latchesOnRelease);
        }
    }
}

TEST(DragMachineTest, ApproachTrackingDecidesGrabOpenings)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;
        DragState state;
    };
    const Case cases[] = {
        // From the press the first qualifying drag opens unless a guide says the pointer is neither near nor
        // heading for the panel; a drag already under way opens only with a guide.
        {"from the press without a guide",
         {down(500, 300, 10, true, kGrabNoGuide), drag(510, 300, 10.1, out::OpenPanelFromHold{}, kGrabNoGuide)},
         st::PanelOpen{}},
        {"from the press, far and direction unknown", kGrabbing, st::Dragging{}},
        {"from the press, approaching within the zone",
         {down(500, 400, 10, true, kGrab), drag(500, 370, 10.1, out::OpenPanelFromHold{}, kGrab)},
         st::PanelOpen{}},
        {"while dragging without a guide",
         kDragging + std::vector<Step>{drag(500, 90, 10.2, out::NoAction{}, kGrabNoGuide)}, st::Dragging{}},
        {"while dragging, approaching within the zone",
         {down(500, 600, 10, true, kGrab), drag(500, 610, 10.1, out::NoAction{}, kGrab),
          drag(500, 300, 10.2, out::OpenPanelFromHold{}, kGrab)},
         st::PanelOpen{}},
        {"while dragging, leaving at the same distance",
         {down(500, 200, 10, true, kGrab), drag(500, 210, 10.1, out::NoAction{}, kGrab),
          drag(500, 300, 10.2, out::NoAction{}, kGrab)},
         st::Dragging{}},
        {"no grab opening while the overview shows",
         kGrabbing
             + std::vector<Step>{drag(510, 90, 10.2, out::NoAction{},
                                      Env{.missionControlOpen = true, .opensPanelOnGrab = true})},
         st::Dragging{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragMachine m;
        for (const Step& step : c.steps)
            runStep(m, step);
        EXPECT_EQ(m.state(), c.state);
    }
}

TEST(DragMachineTest, ReportsActOnlyInTheirState)
{
    const DragState states[] = {st::Idle{},
                                st::Candidate{},
                                st::Dragging{},
                                st::OverTopEdge{3},
                                st::PanelOpen{},
                                st::HoveringPanel{false},
                                st::HoveringPanel{true},
                                st::PanelLatched{},
                                st::PanelClosed{PanelCloseReason::missionControl},
                                st::Cancelled{}};
    const Report reports[] = {Report::didNotOpen, Report::dismissed, Report::thumbnailShown, Report::thumbnailMissing};
    for (const DragState& state : states) {
        for (const Report r : reports) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(state) << " report " << int(r));
            // A machine with something in every member, so that a stray change shows.
            DragMachine m;
            runStep(m, down(500, 300, 10));
            runStep(m, {DragInput(in::Drag{{520, 300}, 10.1, true, false, false}), out::NoAction{}, kGrab});
            runStep(m, drag(520, 90, 10.2, out::OpenPanelFromHold{}, kGrab));
            m.setState(state);
            const DragMachine before = m;
            runStep(m, report(r));

            std::optional<DragState> expected;
            bool grabRefused = before.grabRefused();
            bool panelFromHold = before.panelFromHold();
            if (r == Report::didNotOpen && std::holds_alternative<st::PanelOpen>(state)) {
                expected = st::Dragging{};  // the grab's fallback
                grabRefused = true;
                panelFromHold = false;
            }
            if (r == Report::dismissed && std::holds_alternative<st::PanelLatched>(state)) {
                expected = st::Idle{};
                panelFromHold = false;
            }
            if (r == Report::thumbnailShown && std::holds_alternative<st::HoveringPanel>(state))
                expected = st::HoveringPanel{true};
            if (r == Report::thumbnailMissing && std::holds_alternative<st::HoveringPanel>(state))
                expected = st::HoveringPanel{false};
            EXPECT_EQ(m.state(), expected.value_or(state));
            EXPECT_EQ(m.grabRefused(), grabRefused);
            EXPECT_EQ(m.panelFromHold(), panelFromHold);
            EXPECT_EQ(m.grabFallback(), before.grabFallback());
            EXPECT_EQ(m.dragHasStarted(), before.dragHasStarted());
            EXPECT_EQ(m.holdConsumed(), before.holdConsumed());
            EXPECT_EQ(m.restSince(), before.restSince());
            EXPECT_EQ(m.proximity(), before.proximity());
        }
    }
}

TEST(DragMachineTest, ConfigMembersKeepTheirPlaces)
{
    const DragConfig c(1, 2, 3, 4, 5, 6, PanelProximityConfig{7, 8, 9, 10, 11});
    EXPECT_EQ(c.movementThreshold, 1);
    EXPECT_EQ(c.topEdgeBand, 2);
    EXPECT_EQ(c.dwell, 3);
    EXPECT_EQ(c.panelGrace, 4);
    EXPECT_EQ(c.reopenRetreat, 5);
    EXPECT_EQ(c.idleJitter, 6);
    EXPECT_EQ(c.proximity, (PanelProximityConfig{7, 8, 9, 10, 11}));

    DragConfig replaced = c;
    replaced.panelGrace = 40;
    replaced.topEdgeBand = 20;
    EXPECT_EQ(c.with(40, 20), replaced);

    DragConfig module;
    module.movementThreshold = 6;
    module.topEdgeBand = 8;
    module.dwell = 0.5;
    module.panelGrace = 2;
    module.idleJitter = 3;
    module.reopenRetreat = 96;
    module.proximity = {40, 120, 0.5, 24, 0.5};
    EXPECT_EQ(DragConfig::moduleBase(), module);
}
