// The switcher module on the display: from a held press to the panel mapped, and to the last of 30 thumbnails
// painted, against capturing the same 30 windows straight through the thumbnails provider (the floor). Needs a
// display with an EWMH window manager:
//
//   scripts/test-session build/bench/SwitcherModuleBench
//
// The press comes through the capture's double, so the key path of the tap is left out (SwitcherTapBench has it).
// Every iteration starts with an empty cache, so the module captures all 30 as the floor does.

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "TestwinPath.h"

#include "PlatformGSettings/GSettingsDomainDefaults.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DirectSystemSettingController.h"
#include "QuorvelleUI/ModuleServices.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "Switcher/FakeHotkeyCapture.h"
#include "Switcher/HotkeyCapture.h"
#include "Switcher/SwitcherPanel.h"
#include "SwitcherX11/SwitcherModuleFactory.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowRegistryFeeder.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11ActivationSource.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"

namespace {

using namespace qv;
using namespace qv::switcher;
using Clock = std::chrono::steady_clock;

constexpr int kModuleWindows = 30;

bool waitFor(const std::function<bool()>& condition, int ms = 30000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// 30 managed qv-testwin windows and the agent's window layer over them.
struct ModuleDesktop {
    explicit ModuleDesktop(benchmark::State& state)
        : settings(std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                   SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())),
          cache(30.0, std::numeric_limits<double>::infinity(), 512, windowkit::ThumbnailCache::defaultMaxBytes)
    {
        service = windowkit::X11WindowService::create(windowkit::PixelScale(1.0));
        if (!service) {
            state.SkipWithError("no X display: run inside scripts/test-session");
            return;
        }
        process.start(bench::testwinPath(),
                      {QStringLiteral("--geometry"), QStringLiteral("480x320"), QStringLiteral("--fill"),
                       QStringLiteral("3070b0"), QStringLiteral("--count"), QString::number(kModuleWindows)});
        QByteArray pending;
        const bool up = waitFor([&] {
            pending += process.readAllStandardOutput();
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                if (pending.startsWith("window "))
                    windows.append(pending.mid(7, end - 7).toUInt(nullptr, 16));
                pending.remove(0, end + 1);
            }
            return windows.size() == kModuleWindows;
        });
        if (!up) {
            state.SkipWithError("the test windows did not come up");
            service.reset();
            return;
        }
        activations = std::make_unique<windowkit::X11ActivationSource>(*service);
        observer = std::make_unique<windowkit::X11WindowObserver>(*service);
        thumbnails = std::make_unique<windowkit::ScreenCaptureThumbnails>(*service);
        hub = std::make_unique<windowkit::WindowEventHub>(*observer);
        feeder = std::make_unique<windowkit::WindowRegistryFeeder>(
            registry, *service, *hub, *thumbnails, scheduler, &windowkit::X11WindowService::hiddenProcesses,
            [this](windowkit::WindowRegistryFeeder::ActivationHandler h) {
                return activations->subscribe(std::move(h));
            });
        systemSettings = std::make_unique<DirectSystemSettingController>(
            std::make_shared<platform::GSettingsDomainDefaults>(), settings);
        usableScreens = [this] { return windowkit::ScreenFrames::usable(*service); };
        feeder->start();
        // Every test window managed and listed before anything is timed.
        const bool listed = waitFor([&] {
            registry.reseedIfNeeded();
            if (std::ranges::all_of(windows, [&](quint32 id) { return registered(id).has_value(); }))
                return true;
            // A full listing next time, should the feeder have missed a window: this times the switcher, not it.
            registry.markSpaceChanged();
            return false;
        });
        // The provider captures only the windows of its table, read from what the window manager publishes about
        // its clients, which lags behind the client printing their numbers: renewed until it holds them all.
        ready = listed && waitFor([&] {
                    QFuture<void> refreshed = thumbnails->refreshShareableWindows();
                    waitFor([&] { return refreshed.isFinished(); });
                    return std::ranges::all_of(windows, [&](quint32 id) { return thumbnails->isShareable(id); });
                });
        if (!ready)
            state.SkipWithError("the test windows were not listed");
    }
    ~ModuleDesktop()
    {
        if (feeder)
            feeder->stop();
        process.kill();
        process.waitForFinished();
    }

    std::optional<windowkit::RegisteredWindow> registered(quint32 id) const
    {
        for (const windowkit::RegisteredWindow& window : registry.windowsByRecentUse())
            if (window.handle.id == id)
                return window;
        return std::nullopt;
    }

    agent::ModuleServices services()
    {
        return agent::ModuleServices{settings, *service,        *hub,   registry,     *thumbnails,
                                     cache,    *systemSettings, groups, processIcons, usableScreens};
    }

    std::shared_ptr<windowkit::X11WindowService> service;
    bool ready = false;
    QProcess process;
    QList<quint32> windows;
    SettingsStore settings;
    windowkit::ThumbnailCache cache;
    windowkit::TimerDelayScheduler scheduler;
    windowkit::WindowRegistry registry;
    windowkit::GroupProviderRegistry groups;
    std::unique_ptr<windowkit::X11ActivationSource> activations;
    std::unique_ptr<windowkit::X11WindowObserver> observer;
    std::unique_ptr<windowkit::ScreenCaptureThumbnails> thumbnails;
    std::unique_ptr<windowkit::WindowEventHub> hub;
    std::unique_ptr<windowkit::WindowRegistryFeeder> feeder;
    std::unique_ptr<DirectSystemSettingController> systemSettings;
    agent::ProcessIcons processIcons;
    agent::UsableScreens usableScreens;
};

/// Counts the grid's paints.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<ui::WindowThumbnailGrid*>(watched))
            ++paints;
        return false;
    }
};

/// range(0): 0 times the panel mapped, 1 the last thumbnail painted.
void BM_PressToPanel(benchmark::State& state)
{
    qv::bench::declare(state, "BM_CaptureDirectly");
    ModuleDesktop desktop(state);
    if (!desktop.ready)
        return;
    auto fake = std::make_unique<FakeHotkeyCapture>();
    FakeHotkeyCapture* capture = fake.get();
    std::shared_ptr<SwitcherModule> module =
        makeSwitcherModule(desktop.services(), std::chrono::milliseconds(0), std::move(fake));
    PaintCounter painted;
    qsizetype applied = 0;
    // The paint of the last images is asked for when they are applied; the wait may not see that moment itself.
    int paintsBeforeLast = 0;
    QObject::connect(module.get(), &SwitcherModule::thumbnailsApplied, [&](qsizetype n) {
        applied += n;
        if (applied >= kModuleWindows && applied - n < kModuleWindows)
            paintsBeforeLast = painted.paints;
    });
    if (!module->start()) {
        state.SkipWithError("the module did not start");
        return;
    }
    QCoreApplication::instance()->installEventFilter(&painted);
    const bool toLastThumbnail = state.range(0) == 1;
    const SwitcherBinding binding = HotkeyCapture::defaultBindings()[0];
    qsizetype cells = 0;
    for (auto _ : state) {
        desktop.cache.clearAll();
        applied = 0;
        const Clock::time_point start = Clock::now();
        capture->simulateHotkey(binding);
        QWidget* panel = nullptr;
        bool done = waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<SwitcherPanel*>(w) && w->isVisible() && w->windowHandle()
                    && w->windowHandle()->isExposed())
                    panel = w;
            return panel != nullptr;
        });
        if (done && toLastThumbnail) {
            done = waitFor([&] { return applied >= kModuleWindows; });
            done = done && waitFor([&] { return painted.paints > paintsBeforeLast; });
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!done) {
            qWarning("panel %s, %lld images applied", panel ? "shown" : "not shown", qint64(applied));
            state.SkipWithError("the panel or its thumbnails did not come");
            break;
        }
        state.SetIterationTime(seconds);
        if (auto* grid = panel->findChild<ui::WindowThumbnailGrid*>())
            cells = grid->cells().size();
        capture->simulateEscape();
        waitFor([&] { return !panel->isVisible(); });
    }
    state.counters["cells"] = double(cells);
    module->stop();
}
BENCHMARK(BM_PressToPanel)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("toLastThumbnail")
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

/// The floor: the same 30 windows captured at once through the provider, at the size a default cell asks.
void BM_CaptureDirectly(benchmark::State& state)
{
    ModuleDesktop desktop(state);
    if (!desktop.ready)
        return;
    QList<windowkit::RegisteredWindow> windows;
    for (const quint32 id : std::as_const(desktop.windows))
        windows.append(*desktop.registered(id));
    int captured = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        QList<QFuture<QImage>> futures;
        for (const windowkit::RegisteredWindow& window : windows)
            futures.append(desktop.thumbnails->thumbnail(window.handle, QSizeF(200, 150)));
        waitFor([&] {
            return std::all_of(futures.cbegin(), futures.cend(), [](const auto& f) { return f.isFinished(); });
        });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        captured = int(std::count_if(futures.cbegin(), futures.cend(),
                                     [](const auto& f) { return f.resultCount() > 0 && !f.result().isNull(); }));
    }
    state.counters["images"] = captured;
}
BENCHMARK(BM_CaptureDirectly)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
