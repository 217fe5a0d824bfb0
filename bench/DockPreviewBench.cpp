// The Dock preview module's pointer feed per sample, over fakes: a sample far from the Dock and one on an icon
// with the Dock's reading kept, each against the hover machine alone on the same inputs (the floor), which is what
// the feed adds its reading, filtering and timer to. The clock stands still, so no dwell ever passes and nothing
// opens; timers are dropped.
//
//   build/bench/DockPreviewBench

#include <memory>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "DockPreview/DockHoverMachine.h"
#include "DockPreview/DockPreviewModule.h"
#include "DockPreview/FakeDockPreviewPanel.h"
#include "Goals.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "WindowKit/FakeDockReader.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKitThumbnails/FakeThumbnails.h"
#include "WindowKitThumbnails/ThumbnailCache.h"

namespace {

using namespace qv::dockpreview;
using qv::windowkit::DockIcon;

const QRectF kPreviewScreen(0, 0, 1440, 900);
const QRectF kDockFrame(300, 0, 840, 70);

DockIcon icon(const QString& name, double x)
{
    DockIcon i;
    i.frame = QRectF(x, 7, 56, 56);
    i.appName = name;
    i.bundleID = QStringLiteral("org.example.") + name;
    i.isRunning = true;
    i.kind = qv::windowkit::DockIconKind::application;
    return i;
}

/// The module over fakes with its tap handler at hand.
class PreviewFixture final {
public:
    PreviewFixture()
        : m_settings(std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
                     qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>())),
          m_cache(30, 1e9, 100, qv::windowkit::ThumbnailCache::defaultMaxBytes)
    {
        m_env.addStandardDesktop();
        m_env.start();
        QList<DockIcon> icons;
        for (int i = 0; i < 12; ++i)
            icons.append(icon(QStringLiteral("app%1").arg(i), 310 + 60 * i));
        m_icons = icons;
        m_reader.setStubbedSnapshot(
            qv::windowkit::DockSnapshot(qv::windowkit::DockEdge::bottom, kDockFrame, icons, kPreviewScreen, 875));
        DockPreviewModule::Callbacks c;
        c.monitorInstaller = [this](MonitorScope scope, quint64,
                                    std::function<void(const InputEvent&)> handler) -> std::optional<Canceller> {
            if (scope == MonitorScope::tap)
                m_tap = std::move(handler);
            return Canceller([] {});
        };
        c.scheduler = [](double, std::function<void()>) { return Canceller([] {}); };
        c.clock = [] { return 10.0; };
        c.pointerLocation = [this] { return m_pointer; };
        c.screens = [] { return QList<QRectF>{kPreviewScreen}; };
        c.panelFactory = [] { return std::make_unique<FakeDockPreviewPanel>(); };
        c.activateApplication = [](qint32) {};
        c.isAppRunning = [](const QString&) { return true; };
        c.dockMagnification = [] { return std::optional<double>(); };
        c.frontmostApplication = [](double) { return std::optional<QString>(); };
        m_module = std::make_unique<DockPreviewModule>(
            DockPreviewModule::Services{m_settings, m_env.service(), m_env.hub(), m_env.registry(), m_thumbnails,
                                        m_cache, m_reader, m_env.scheduler()},
            std::move(c));
        m_started = m_module->start().has_value() && m_tap;
    }
    bool started() const { return m_started; }
    const QList<DockIcon>& icons() const { return m_icons; }
    void sample(QPointF at)
    {
        m_pointer = at;
        m_tap({InputEvent::Type::mouseMoved, 10.0, 0, 0, {}});
    }

private:
    qv::windowkit::FakeWindowEnvironment m_env;
    qv::SettingsStore m_settings;
    qv::windowkit::FakeThumbnails m_thumbnails;
    qv::windowkit::ThumbnailCache m_cache;
    qv::windowkit::FakeDockReader m_reader;
    QList<DockIcon> m_icons;
    QPointF m_pointer;
    std::function<void(const InputEvent&)> m_tap;
    std::unique_ptr<DockPreviewModule> m_module;
    bool m_started = false;
};

/// Samples alternate between two points so that every one is a movement.
void BM_FeedFarFromTheDock(benchmark::State& state)
{
    qv::bench::declare(state, "BM_MachineOnly/onIcon:0");
    PreviewFixture fixture;
    if (!fixture.started()) {
        state.SkipWithError("the module did not start");
        return;
    }
    const QPointF points[] = {{700, 500}, {701, 501}};
    qsizetype n = 0;
    for (auto _ : state)
        fixture.sample(points[n++ & 1]);
}
BENCHMARK(BM_FeedFarFromTheDock);

void BM_FeedOnAnIcon(benchmark::State& state)
{
    qv::bench::declare(state, "BM_MachineOnly/onIcon:1");
    PreviewFixture fixture;
    if (!fixture.started()) {
        state.SkipWithError("the module did not start");
        return;
    }
    const QPointF centre = fixture.icons()[5].frame.center();
    const QPointF points[] = {centre, centre + QPointF(1, 1)};
    fixture.sample(centre);  // the reading is made here and kept
    qsizetype n = 0;
    for (auto _ : state)
        fixture.sample(points[n++ & 1]);
}
BENCHMARK(BM_FeedOnAnIcon);

/// The floor: the machine alone, told what the feed would tell it.
void BM_MachineOnly(benchmark::State& state)
{
    const bool onIcon = state.range(0) != 0;
    const DockIcon over = icon(QStringLiteral("app5"), 310 + 60 * 5);
    const QPointF base = onIcon ? over.frame.center() : QPointF(700, 500);
    const hoverinput::Pointer samples[] = {
        {base, onIcon ? std::optional<DockIcon>(over) : std::nullopt, false, 10.0},
        {base + QPointF(1, 1), onIcon ? std::optional<DockIcon>(over) : std::nullopt, false, 10.0},
    };
    DockHoverMachine machine;
    const HoverConfig config;
    qsizetype n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(machine.handle(samples[n++ & 1], config));
}
BENCHMARK(BM_MachineOnly)->ArgName("onIcon")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
