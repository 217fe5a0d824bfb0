// The snap engine's pointer path and its snap on release.
//
//   build/bench/SnapBench                                  the in-memory drag only (no display needed)
//   scripts/test-session build/bench/SnapBench             both, the release against the session's window manager
//
// BM_EngineDrag replays a recorded drag of 1,000 events with the layout strip up (strip hit tests, highlights, the
// preview and the thumbnail over in-memory windows, with a strip and a preview that only keep what they are told)
// through SnapEngine::handle; its floor, BM_MachineDrag, steps the
// drag machine alone over the same inputs. BM_ReleaseSnap times a release at the left edge to the edge snap's report,
// which follows the ConfigureNotify of the snapped frame, for a qv-testwin window, with the engine requesting the move
// of the service and the loop running on until the window manager confirms it; wait_p99_ms and wait_max_ms say how
// long the release itself held the window's thread. Its peer,
// BM_WmctrlSnap, runs `wmctrl -i -r ID -e` to the same frame and reads the frame back until it is there. Both report
// p50 and p99 in milliseconds. BM_DirectSnapKey times a Ctrl+Alt+Left press through XTest to the ConfigureNotify of
// the left half for the focused qv-testwin window, through the snap module and the X11 hot-key service (its peer is
// BM_WmctrlSnap, in the same run). BM_StripHitAndHighlight is one pointer event over the layout strip with six layouts
// (hit tests and highlights, redraws only requested) and BM_StripPaint one full paint of it, both against the floor
// BM_StripAreaFill, a QImage::fill of the strip's area. BM_DividerDragStep times one drag step over the divider strip of a
// group of two qv-testwin windows snapped left and right by the snap module (the strip's report to both windows'
// frames read back, the loop running until the window manager confirmed both moves; wait_max_ms says how long the
// step itself held the window's thread); its peer, BM_WmctrlPair, moves both windows to
// the same frames with two `wmctrl -i -r ID -e` runs and reads them back. It starts tools/qv-testwin of the same build tree ($QV_TESTWIN overrides the path).

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <xcb/xtest.h>

#include "Goals.h"
#include "PeerTool.h"
#include "PlatformX11/XcbThreadConnection.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "QuorvelleCoreUI/X11HotkeyService.h"
#include "Snap/DividerStrip.h"
#include "Snap/DragMachine.h"
#include "Snap/GroupManager.h"
#include "Snap/LayoutPanel.h"
#include "Snap/LayoutStripView.h"
#include "Snap/MissionControlDetector.h"
#include "Snap/PanelPlacement.h"
#include "Snap/PanelPresenting.h"
#include "Snap/RecordingSnapDoubles.h"
#include "Snap/ResizeOverlay.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapModule.h"
#include "Snap/SnapPreviewPresenting.h"
#include "TestwinPath.h"
#include "WindowKit/FakeWindowService.h"
#include "WindowKit/Geometry.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitThumbnails/FakeThumbnails.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"

namespace {

using namespace qv::snap;
using qv::windowkit::FakeWindowService;
using qv::windowkit::WindowHandle;

const QRectF kScreen{0, 25, 1000, 775};
const QRectF kWindow{300, 300, 400, 300};
const QRectF kStrip{200, 37, 600, 96};
const QList<QRectF> kMiniatures{{212, 49, 96, 60}, {314, 49, 96, 60}, {416, 49, 96, 60},
                                {518, 49, 96, 60}, {620, 49, 96, 60}, {722, 49, 96, 60}};

// The strip's hit areas without a drawing or a record, so that the figure is the engine's own.
class QuietPanel final : public PanelPresenting {
public:
    PanelAppearance panelAppearance() const override { return m_appearance; }
    void setPanelAppearance(const PanelAppearance& a) override { m_appearance = a; }
    void showPanel(const QList<Layout>& layouts, const QRectF&) override
    {
        m_layouts = layouts;
        m_visible = true;
    }
    void showInteractivePanel(const QList<Layout>& layouts, const QRectF& screen) override
    {
        showPanel(layouts, screen);
    }
    void highlightZone(std::optional<qsizetype> zone) override { m_zone = zone; }
    std::optional<ZoneHit> zoneAt(const QPointF& p) const override
    {
        for (qsizetype i = 0; m_visible && i < m_layouts.size() && i < kMiniatures.size(); ++i)
            if (const auto z = hitTest(m_layouts[i].zones, p, kMiniatures[i]))
                return ZoneHit{i, *z};
        return std::nullopt;
    }
    std::optional<qsizetype> layoutIndexAt(const QPointF& p) const override
    {
        for (qsizetype i = 0; m_visible && i < m_layouts.size() && i < kMiniatures.size(); ++i)
            if (qv::windowkit::geometry::containsPoint(kMiniatures[i], p))
                return i;
        return std::nullopt;
    }
    bool contains(const QPointF& p) const override
    {
        return m_visible && qv::windowkit::geometry::containsPoint(kStrip, p);
    }
    void highlightLayout(qsizetype layout) override { m_layout = layout; }
    void hidePanel() override { m_visible = false; }

private:
    PanelAppearance m_appearance;
    QList<Layout> m_layouts;
    std::optional<qsizetype> m_zone;
    qsizetype m_layout = 0;
    bool m_visible = false;
};

class QuietPreview final : public SnapPreviewPresenting {
public:
    void showPreview(const QRectF& frame) override { m_frame = frame; }
    void hidePreview() override { m_frame.reset(); }

private:
    std::optional<QRectF> m_frame;
};

struct RecordedDrag {
    std::vector<PointerEvent> events;
    std::vector<DragInput> inputs;
};

// A press on the window, a grab up to the strip, then wandering over the miniatures and just below them, and a
// release on a zone: 1,000 events.
const RecordedDrag& recordedDrag()
{
    static const RecordedDrag drag = [] {
        RecordedDrag d;
        double t = 1;
        d.events.push_back(pointerevent::MouseDown{{500, 450}, t});
        d.inputs.push_back(draginput::MouseDown{{500, 450}, t, true});
        for (double y = 430; y >= 150; y -= 20) {
            t += 0.005;
            d.events.push_back(pointerevent::Drag{{500, y}, t, false});
            d.inputs.push_back(draginput::Drag{{500, y}, t, true, false, false});
        }
        for (int i = 0; d.events.size() < 999; ++i) {
            t += 0.005;
            const double x = 212 + std::fmod(i * 7.0, 600);
            const double y = (i / 40) % 3 == 2 ? 150 : 60 + (i % 9) * 5;
            d.events.push_back(pointerevent::Drag{{x, y}, t, false});
            d.inputs.push_back(
                draginput::Drag{{x, y}, t, false, false, qv::windowkit::geometry::containsPoint(kStrip, {x, y})});
        }
        d.events.push_back(pointerevent::MouseUp{{290, 80}, t + 0.005});
        d.inputs.push_back(draginput::MouseUp{{290, 80}, t + 0.005});
        return d;
    }();
    return drag;
}

void BM_EngineDrag(benchmark::State& state)
{
    qv::bench::declare(state, "BM_MachineDrag");
    const RecordedDrag& drag = recordedDrag();
    QStringList calls;
    FakeWindowService windows;
    const WindowHandle window = windows.addWindow({.frame = kWindow});
    QuietPanel panel;
    QuietPreview preview;
    MissionControlDetector missionControl;
    ScriptedTitleBar titleBar(calls);
    titleBar.setVerdict(true);
    SnapEngine engine(windows, SnapSettings(), panel, &preview, missionControl, titleBar);
    qint64 snaps = 0;
    QObject::connect(&engine, &SnapEngine::snapped, &engine, [&snaps] { ++snaps; });
    for (auto _ : state) {
        (void)windows.setFrame(kWindow, window);
        for (std::size_t i = 0; i < drag.events.size(); ++i) {
            // The window manager's part while the window follows the pointer, before the strip takes over.
            if (i > 0 && i < 16) {
                const QPointF p = std::get<pointerevent::Drag>(drag.events[i]).point;
                const QPointF previous =
                    i == 1 ? QPointF(500, 450) : std::get<pointerevent::Drag>(drag.events[i - 1]).point;
                windows.moveWindow(window, p - previous);
            }
            engine.handle(drag.events[i], kScreen);
        }
        calls.clear();
    }
    state.counters["snaps"] = double(snaps);
    state.SetItemsProcessed(state.iterations() * qint64(drag.events.size()));
}
BENCHMARK(BM_EngineDrag)->Unit(benchmark::kMicrosecond);

void BM_MachineDrag(benchmark::State& state)
{
    const RecordedDrag& drag = recordedDrag();
    const SnapSettings settings;
    const DragConfig config = DragConfig::moduleBase().with(settings.panelCloseDelay, settings.edgeBand);
    const std::optional<PanelGuide> guide =
        PanelGuide{settings.panelPosition, kScreen, PanelPlacement::extent(settings.panelSize)};
    for (auto _ : state) {
        DragMachine machine;
        for (const DragInput& input : drag.inputs)
            benchmark::DoNotOptimize(machine.handle(input, kScreen.top(), config, true, false, true, guide));
    }
    state.SetItemsProcessed(state.iterations() * qint64(drag.inputs.size()));
}
BENCHMARK(BM_MachineDrag)->Unit(benchmark::kMicrosecond);

// ---- the layout strip (offscreen unless a platform is named) ----

QList<Layout> sixLayouts()
{
    QList<Layout> layouts;
    for (const QString& id : Layout::defaultEnabledIDs())
        for (const Layout& l : Layout::factoryCatalog())
            if (l.id == id)
                layouts.append(l);
    return layouts;
}

// One pointer event over the strip as the engine handles it during a drag: the hit tests and the highlights.
void BM_StripHitAndHighlight(benchmark::State& state)
{
    qv::bench::declare(state, "BM_StripAreaFill");
    LayoutPanel panel;
    panel.showPanel(sixLayouts(), {0, 25, 1440, 875});
    const QRect frame = panel.geometry();
    std::vector<QPointF> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back(frame.x() + std::fmod(i * 7.3, frame.width()), frame.y() + 10 + (i % 70));
    std::size_t next = 0;
    std::optional<qsizetype> active = 0;
    for (auto _ : state) {
        const QPointF& p = points[next++ % points.size()];
        const auto layout = panel.layoutIndexAt(p);
        if (layout && layout != active) {
            active = layout;
            panel.highlightLayout(*layout);
        }
        const auto hit = panel.zoneAt(p);
        panel.highlightZone(hit ? std::optional(hit->zone) : std::nullopt);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_StripHitAndHighlight)->Unit(benchmark::kNanosecond);

void BM_StripPaint(benchmark::State& state)
{
    qv::bench::declare(state, "BM_StripAreaFill");
    LayoutPanel panel;
    panel.showPanel(sixLayouts(), {0, 25, 1440, 875});
    panel.highlightZone(1);
    QImage image(panel.strip()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        panel.strip()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = image.width();
}
BENCHMARK(BM_StripPaint)->Unit(benchmark::kMicrosecond);

// The floor of a paint: filling the strip's area once.
void BM_StripAreaFill(benchmark::State& state)
{
    LayoutStripView strip;
    strip.setLayouts(sixLayouts());
    QImage image(strip.stripSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(QColor(236, 236, 236, 245));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StripAreaFill)->Unit(benchmark::kMicrosecond);

// ---- on the display ----

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = std::size_t(std::ceil(p * double(samples.size()))) - 1;
    return samples[std::min(index, samples.size() - 1)];
}

/// Runs the event loop until `done` or 5 s have passed, sleeping between events as the agent's loop does: a loop that
/// spun instead would lose the processor to the machine's other work just when the window manager's answer comes.
bool runUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    QTimer wake;  // wakes the loop to look at the deadline
    wake.start(100);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

void report(benchmark::State& state, const std::vector<double>& samples)
{
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1000;
    state.counters["p99_ms"] = percentile(samples, 0.99) * 1000;
}

/// One qv-testwin window, managed, with the service that moves it.
struct Session {
    std::unique_ptr<qv::windowkit::X11WindowService> service;
    QProcess client;
    WindowHandle window;
    QRectF screen;

    bool open(benchmark::State& state)
    {
        service = qv::windowkit::X11WindowService::create(qv::windowkit::PixelScale(1.0));
        if (!service) {
            state.SkipWithError("no X display: run inside scripts/test-session");
            return false;
        }
        client.start(qv::bench::testwinPath(), {QStringLiteral("--title"), QStringLiteral("SnapBench"),
                                                QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            for (const auto& info : service->windows())
                if (info.title == QLatin1String("SnapBench") && info.handle.ownerPID == qint32(client.processId())) {
                    window = info.handle;
                    screen = qv::windowkit::ScreenFrames::usable(*service).value(0);
                    return !screen.isEmpty();
                }
        }
        state.SkipWithError("the test window did not come up");
        return false;
    }
    ~Session()
    {
        client.kill();
        client.waitForFinished();
    }
};

const QRectF kStart{500, 300, 400, 300};

std::string frameText(const QRectF& f)
{
    return std::to_string(int(std::lround(f.x()))) + "," + std::to_string(int(std::lround(f.y()))) + " "
           + std::to_string(int(std::lround(f.width()))) + "x" + std::to_string(int(std::lround(f.height())));
}

/// A frame that took a wmctrl request for `asked`: within the frame's decorations of it on every edge, while the
/// frames before lie hundreds of pixels away. Moved and resized both, which a window manager may report apart;
/// compared with the frame asked for, not with the one before, which may not be the frame set last (a window
/// just mapped is still being placed).
bool tookRequest(const QRectF& frame, const QRectF& asked)
{
    return qv::windowkit::geometry::edgesWithin(frame, asked, 64);
}

void BM_ReleaseSnap(benchmark::State& state)
{
    qv::bench::declare(state, "BM_WmctrlSnap");
    Session s;
    if (!s.open(state))
        return;
    // The drag's own moves below wait for the window manager, as it carries the window.
    s.service->connection().setWaitBound(std::chrono::milliseconds(250));
    s.service->setConfigureWait(std::chrono::milliseconds(250));
    QStringList calls;
    RecordingPanel panel(calls);
    MissionControlDetector missionControl;
    ScriptedTitleBar titleBar(calls);
    SnapEngine engine(*s.service, SnapSettings(), panel, nullptr, missionControl, titleBar);
    int snaps = 0;
    QObject::connect(&engine, &SnapEngine::edgeSnapped, [&snaps] { ++snaps; });
    std::vector<double> samples;
    std::vector<double> waits;
    double t = 1;
    for (auto _ : state) {
        // The drag as the window manager would carry the window, untimed.
        (void)s.service->setFrame(kStart, s.window);
        QPointF p(700, 310);
        engine.handle(pointerevent::MouseDown{p, t}, s.screen);
        for (int i = 0; i < 8; ++i) {
            const QPointF next(std::max(p.x() - 100, 2.0), 310);
            const auto frame = s.service->frame(s.window);
            if (frame)
                (void)s.service->setFrame(frame->translated(next - p), s.window);
            p = next;
            t += 0.01;
            engine.handle(pointerevent::Drag{p, t, false}, s.screen);
        }
        t += 0.01;
        const int before = snaps;
        const auto start = qv::bench::Clock::now();
        engine.handle(pointerevent::MouseUp{{2, 310}, t}, s.screen);
        waits.push_back(qv::bench::seconds(qv::bench::Clock::now() - start));
        runUntil([&] { return snaps != before; });
        const double elapsed = qv::bench::seconds(qv::bench::Clock::now() - start);
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
        if (snaps == before || !engine.lastSnappedFrame()) {
            state.SkipWithError("the release did not snap");
            return;
        }
    }
    report(state, samples);
    // How long the release held the window's thread.
    state.counters["wait_p99_ms"] = percentile(waits, 0.99) * 1000;
    state.counters["wait_max_ms"] = *std::max_element(waits.begin(), waits.end()) * 1000;
}
BENCHMARK(BM_ReleaseSnap)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_WmctrlSnap(benchmark::State& state)
{
    Session s;
    if (!s.open(state))
        return;
    // wmctrl sets the client's size with the frame's position; the frame's extents are measured once.
    const QRectF target = Zone{0, 0, 0.5, 1}.rect(s.screen, SnapSettings().zoneMargin);
    const std::string id = "0x" + QString::number(*s.window.id, 16).toStdString();
    const auto wmctrl = [&](const QRectF& request) {
        return qv::bench::runTool({"wmctrl", "-i", "-r", id, "-e",
                                   "0," + std::to_string(int(request.x())) + "," + std::to_string(int(request.y()))
                                       + "," + std::to_string(int(request.width())) + ","
                                       + std::to_string(int(request.height()))});
    };
    const auto waitFor = [&](const std::function<bool(const QRectF&)>& arrived) {
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            const auto frame = s.service->frame(s.window);
            if (frame && arrived(*frame))
                return frame;
            QCoreApplication::processEvents();
        }
        return std::optional<QRectF>();
    };
    (void)s.service->setFrame(kStart, s.window);
    if (wmctrl(target) < 0) {
        state.SkipWithError("wmctrl failed");
        return;
    }
    // Moved and resized: the window manager may report the two apart.
    const auto calibrated = waitFor([&](const QRectF& f) { return tookRequest(f, target); });
    if (!calibrated) {
        state.SkipWithError("wmctrl did not move the window");
        return;
    }
    // The request that gives the target frame: moved back by the offset and shrunk by the extents seen.
    const QRectF request(target.topLeft() - (calibrated->topLeft() - target.topLeft()),
                         target.size() - (calibrated->size() - target.size()));
    std::vector<double> samples;
    for (auto _ : state) {
        (void)s.service->setFrame(kStart, s.window);
        const auto start = qv::bench::Clock::now();
        if (wmctrl(request) < 0
            || !waitFor([&](const QRectF& f) { return qv::windowkit::geometry::edgesWithin(f, target, 1); })) {
            const std::string message =
                "wmctrl did not reach the frame: " + frameText(s.service->frame(s.window).value_or(QRectF())) + " for "
                + frameText(target) + " by " + frameText(request);
            state.SkipWithError(message.c_str());
            return;
        }
        const double elapsed = qv::bench::seconds(qv::bench::Clock::now() - start);
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
    }
    report(state, samples);
}
BENCHMARK(BM_WmctrlSnap)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_DirectSnapKey(benchmark::State& state)
{
    qv::bench::declare(state, "BM_WmctrlSnap");
    using qv::platform::XcbThreadConnection;
    Session s;
    if (!s.open(state))
        return;
    auto opened = XcbThreadConnection::open();
    if (!opened || !(*opened)->extension(&xcb_test_id, XcbThreadConnection::Deadline::fromNow())) {
        state.SkipWithError("no XTest");
        return;
    }
    XcbThreadConnection& keys = **opened;
    // The first keys the modifier mapping puts on Control and Mod1.
    auto mapping = keys.reply<xcb_get_modifier_mapping_reply_t>(xcb_get_modifier_mapping(keys.raw()),
                                                                XcbThreadConnection::Deadline::fromNow());
    if (!mapping) {
        state.SkipWithError("no modifier mapping");
        return;
    }
    const xcb_keycode_t* modifierKeys = xcb_get_modifier_mapping_keycodes(mapping.get());
    const quint8 control = modifierKeys[2 * mapping->keycodes_per_modifier];
    const quint8 alt = modifierKeys[3 * mapping->keycodes_per_modifier];
    const quint8 left = qv::x11Keycode(qv::KeyCode::left);
    const auto fake = [&keys](quint8 type, quint8 keycode) {
        xcb_test_fake_input(keys.raw(), type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };

    qv::SettingsStore settings(std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
                               qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()));
    qv::windowkit::X11WindowObserver observer(*s.service);
    qv::windowkit::WindowEventHub hub(observer);
    qv::windowkit::WindowRegistry registry;
    qv::windowkit::FakeThumbnails thumbnails;
    qv::windowkit::ThumbnailCache cache(30, 3600, 16, qv::windowkit::ThumbnailCache::defaultMaxBytes);
    qv::FakeSystemSettingController system;
    QStringList calls;
    SnapModule::Factories factories;
    factories.panel = [&calls] { return std::make_unique<RecordingPanel>(calls); };
    factories.screensProvider = [&s] { return qv::windowkit::ScreenFrames::usable(*s.service); };
    // The key returns at once, and the loop below runs until the frame is there.
    SnapModule module({settings, *s.service, hub, registry, thumbnails, cache, system, nullptr}, std::move(factories));
    qv::X11HotkeyService hotkeys;
    if (!module.start() || !hotkeys.registerClaims(module.hotkeys(), [&module](const qv::HotkeyClaim& claim) {
            module.hotkeyFired(claim);
        })) {
        state.SkipWithError("the module's hot keys could not be registered");
        return;
    }
    s.service->raise(s.window);
    const QRectF target = Zone{0, 0, 0.5, 1}.rect(s.screen, SnapSettings().zoneMargin);
    std::vector<double> samples;
    for (auto _ : state) {
        (void)s.service->setFrame(kStart, s.window);
        const auto start = qv::bench::Clock::now();
        fake(XCB_KEY_PRESS, control);
        fake(XCB_KEY_PRESS, alt);
        fake(XCB_KEY_PRESS, left);
        fake(XCB_KEY_RELEASE, left);
        fake(XCB_KEY_RELEASE, alt);
        fake(XCB_KEY_RELEASE, control);
        xcb_flush(keys.raw());
        const QDeadlineTimer deadline(5000);
        bool arrived = false;
        while (!arrived && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            const auto frame = s.service->frame(s.window);
            arrived = frame && qv::windowkit::geometry::edgesWithin(*frame, target, 1);
        }
        const double elapsed = qv::bench::seconds(qv::bench::Clock::now() - start);
        if (!arrived) {
            state.SkipWithError("the key did not snap the window");
            return;
        }
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
    }
    report(state, samples);
    module.stop();
}
BENCHMARK(BM_DirectSnapKey)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

/// Two qv-testwin windows, managed, with the service that moves them.
struct PairSession {
    std::unique_ptr<qv::windowkit::X11WindowService> service;
    QProcess client;
    QList<WindowHandle> windows;
    QRectF screen;

    bool open(benchmark::State& state)
    {
        service = qv::windowkit::X11WindowService::create(qv::windowkit::PixelScale(1.0));
        if (!service) {
            state.SkipWithError("no X display: run inside scripts/test-session");
            return false;
        }
        client.start(qv::bench::testwinPath(),
                     {QStringLiteral("--title"), QStringLiteral("SnapBenchPair"), QStringLiteral("--count"),
                      QStringLiteral("2"), QStringLiteral("--geometry"), QStringLiteral("400x300+500+300")});
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && windows.size() < 2) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            windows.clear();
            for (const auto& info : service->windows())
                if (info.title.startsWith(QLatin1String("SnapBenchPair "))
                    && info.handle.ownerPID == qint32(client.processId()))
                    windows.append(info.handle);
        }
        screen = qv::windowkit::ScreenFrames::usable(*service).value(0);
        if (windows.size() < 2 || screen.isEmpty()) {
            state.SkipWithError("the test windows did not come up");
            return false;
        }
        return true;
    }
    ~PairSession()
    {
        client.kill();
        client.waitForFinished();
    }
    /// Both frames within 1 pixel of `frames`, read back from the server.
    bool framesAre(const std::array<QRectF, 2>& frames) const
    {
        for (int i = 0; i < 2; ++i) {
            const auto frame = service->frame(windows[i]);
            if (!frame || !qv::windowkit::geometry::edgesWithin(*frame, frames[std::size_t(i)], 1))
                return false;
        }
        return true;
    }
};

/// The two halves' frames with the vertical divider at `position`, as the module asks for them.
std::array<QRectF, 2> halvesAt(double position, const QRectF& screen)
{
    const double margin = SnapSettings().zoneMargin;
    return {Zone{0, 0, position, 1}.rect(screen, margin), Zone{position, 0, 1 - position, 1}.rect(screen, margin)};
}

void BM_DividerDragStep(benchmark::State& state)
{
    qv::bench::declare(state, "BM_WmctrlPair");
    PairSession s;
    if (!s.open(state))
        return;
    qv::SettingsStore settings(std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
                               qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()));
    qv::windowkit::X11WindowObserver observer(*s.service);
    qv::windowkit::WindowEventHub hub(observer);
    qv::windowkit::WindowRegistry registry;
    qv::windowkit::FakeThumbnails thumbnails;
    qv::windowkit::ThumbnailCache cache(30, 3600, 16, qv::windowkit::ThumbnailCache::defaultMaxBytes);
    qv::FakeSystemSettingController system;
    QStringList calls;
    SnapModule::Factories factories;
    factories.panel = [&calls] { return std::make_unique<RecordingPanel>(calls); };
    factories.screensProvider = [&s] { return qv::windowkit::ScreenFrames::usable(*s.service); };
    // The production strips, drawn offscreen: the step is driven through the strip's own pointer handlers.
    factories.resizeOverlay = [] { return std::make_unique<ResizeOverlay>(true); };
    SnapModule module({settings, *s.service, hub, registry, thumbnails, cache, system, nullptr}, std::move(factories));
    if (!module.start()) {
        state.SkipWithError("the module did not start");
        return;
    }
    // Snapped left and right by the direct snaps of the focused window: one group with one divider.
    const QList<qv::HotkeyClaim> claims = module.hotkeys();
    const auto fire = [&](const QString& actionID) {
        for (const qv::HotkeyClaim& claim : claims)
            if (claim.actionID == actionID)
                module.hotkeyFired(claim);
    };
    const auto focus = [&](const WindowHandle& window) {
        s.service->raise(window);
        const QDeadlineTimer deadline(5000);
        const auto focused = [&] {
            const auto info = s.service->focusedWindow();
            return info && info->handle == window;
        };
        while (!deadline.hasExpired() && !focused())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return focused();
    };
    if (!focus(s.windows[0]) || (fire(QStringLiteral("direct.left")), !focus(s.windows[1]))) {
        state.SkipWithError("the windows could not be focused");
        return;
    }
    fire(QStringLiteral("direct.right"));
    DividerStrip* strip = nullptr;
    const QDeadlineTimer formed(5000);
    while (!strip && !formed.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("dividerPanel") && widget->isVisible())
                strip = widget->findChild<DividerStrip*>();
    }
    if (!strip || !module.groupManager() || module.groupManager()->groups().size() != 1) {
        state.SkipWithError("no group with a divider strip formed");
        return;
    }
    std::vector<double> samples;
    std::vector<double> waits;
    double position = 0.5;
    for (auto _ : state) {
        const double next = position < 0.5 ? 0.6 : 0.4;
        const std::array<QRectF, 2> target = halvesAt(next, s.screen);
        const double x = s.screen.x();
        const double width = s.screen.width();
        strip->pointerPressed({x + position * width, s.screen.center().y()});
        const auto start = qv::bench::Clock::now();
        strip->pointerDragged({x + next * width, s.screen.center().y()});
        waits.push_back(qv::bench::seconds(qv::bench::Clock::now() - start));
        // The step returns with both moves requested; they end on the window manager's confirmations.
        runUntil([&] { return s.service->pendingMoveCount() == 0; });
        const bool arrived = s.framesAre(target);
        const double elapsed = qv::bench::seconds(qv::bench::Clock::now() - start);
        strip->pointerReleased();
        if (!arrived) {
            state.SkipWithError("the step did not move both windows");
            return;
        }
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
        position = next;
        // The strip is presented again at the new boundary; its next report reaches the module at once.
        QCoreApplication::processEvents();
    }
    report(state, samples);
    state.counters["wait_max_ms"] = *std::max_element(waits.begin(), waits.end()) * 1000;
    module.stop();
}
BENCHMARK(BM_DividerDragStep)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_WmctrlPair(benchmark::State& state)
{
    PairSession s;
    if (!s.open(state))
        return;
    const auto wmctrl = [&](const WindowHandle& window, const QRectF& request) {
        const std::string id = "0x" + QString::number(*window.id, 16).toStdString();
        return qv::bench::runTool({"wmctrl", "-i", "-r", id, "-e",
                                   "0," + std::to_string(int(std::lround(request.x()))) + ","
                                       + std::to_string(int(std::lround(request.y()))) + ","
                                       + std::to_string(int(std::lround(request.width()))) + ","
                                       + std::to_string(int(std::lround(request.height())))});
    };
    // wmctrl sets the client's size with the frame's position: each window's offset and extents are measured
    // once, against a frame neither of the measured ones. The frame the window came up with differs from the
    // client's geometry by the frame's borders already: taken for the moved frame, it spoilt every request after.
    const std::array<QRectF, 2> probe = halvesAt(0.5, s.screen);
    std::array<QRectF, 2> seen;
    for (int i = 0; i < 2; ++i) {
        (void)s.service->setFrame(kStart, s.windows[i]);
        if (wmctrl(s.windows[i], probe[std::size_t(i)]) < 0) {
            state.SkipWithError("wmctrl failed");
            return;
        }
        const QDeadlineTimer deadline(5000);
        std::optional<QRectF> frame;
        while (!deadline.hasExpired()) {
            frame = s.service->frame(s.windows[i]);
            if (frame && tookRequest(*frame, probe[std::size_t(i)]))
                break;
            frame.reset();
            QCoreApplication::processEvents();
        }
        if (!frame) {
            state.SkipWithError("wmctrl did not move the window");
            return;
        }
        seen[std::size_t(i)] = *frame;
    }
    const auto request = [&](int i, const QRectF& target) {
        const QRectF& p = probe[std::size_t(i)];
        const QRectF& f = seen[std::size_t(i)];
        return QRectF(target.topLeft() - (f.topLeft() - p.topLeft()), target.size() - (f.size() - p.size()));
    };
    std::vector<double> samples;
    std::vector<double> waits;
    double position = 0.5;
    for (auto _ : state) {
        const double next = position < 0.5 ? 0.6 : 0.4;
        const std::array<QRectF, 2> target = halvesAt(next, s.screen);
        const auto start = qv::bench::Clock::now();
        bool arrived =
            wmctrl(s.windows[0], request(0, target[0])) >= 0 && wmctrl(s.windows[1], request(1, target[1])) >= 0;
        const QDeadlineTimer deadline(5000);
        while (arrived && !s.framesAre(target)) {
            if (deadline.hasExpired())
                arrived = false;
            QCoreApplication::processEvents();
        }
        const double elapsed = qv::bench::seconds(qv::bench::Clock::now() - start);
        if (!arrived) {
            std::string message = "wmctrl did not reach both frames:";
            for (int i = 0; i < 2; ++i)
                message += " " + frameText(s.service->frame(s.windows[i]).value_or(QRectF())) + " for "
                           + frameText(target[std::size_t(i)]) + " by " + frameText(request(i, target[std::size_t(i)]));
            state.SkipWithError(message.c_str());
            return;
        }
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed);
        position = next;
    }
    report(state, samples);
}
BENCHMARK(BM_WmctrlPair)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The strip is measured offscreen; the window service has a connection of its own either way.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
