// The switcher's entries of both modes for 1,000 registered windows of 100 applications, against copying the same
// list (the floor: the module copies the registry's list before filtering it anyway). The band removal compares
// every window with every other one, so it is measured alone too.
// Run by hand on a Release build: build/bench/SwitcherBench.

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "Switcher/EntryFilter.h"
#include "Switcher/SwitcherEntry.h"
#include "WindowKit/WindowGroupSnapshot.h"

namespace {

using namespace qv::switcher;
using qv::windowkit::RegisteredWindow;
using qv::windowkit::WindowGroupSnapshot;
using qv::windowkit::WindowHandle;

constexpr int kWindows = 1000;
constexpr int kApps = 100;

const EntryFilterOptions kOptions{.includesHiddenApps = false, .includesMinimized = true};

/// Most recent first; applications interleaved as use moves between them; every tenth window minimised and the
/// windows of every tenth application hidden. No window is a band of another.
QList<RegisteredWindow> registry()
{
    QList<RegisteredWindow> list;
    for (int i = 0; i < kWindows; ++i) {
        const int app = i % kApps;
        RegisteredWindow w;
        w.handle = WindowHandle(quint32(1000 + i), 2000 + app, i);
        w.title = QStringLiteral("Document %1").arg(i);
        w.appName = QStringLiteral("App %1").arg(app);
        w.appBundleID = QStringLiteral("org.example.app%1").arg(app);
        w.frame = QRectF(20 * (i % 40), 25 + 15 * (i % 30), 800, 600);
        w.isResizable = true;
        w.isMinimized = i % 10 == 9;
        w.isOnCurrentSpace = true;
        w.isHiddenApp = app % 10 == 7;
        w.subrole = QString(RegisteredWindow::standardWindowSubrole);
        list.append(w);
    }
    return list;
}

/// Twenty snap groups of three windows each, as a group provider reports them.
QList<WindowGroupSnapshot> snapshots()
{
    QList<WindowGroupSnapshot> list;
    for (int g = 0; g < 20; ++g)
        list.append({g,
                     QStringLiteral("thirds"),
                     {quint32(1000 + 3 * g), quint32(1001 + 3 * g), quint32(1002 + 3 * g)},
                     QRectF(0, 25, 1440, 875)});
    return list;
}

void CopyFloor(benchmark::State& state)
{
    const QList<RegisteredWindow> windows = registry();
    for (auto _ : state) {
        QList<RegisteredWindow> copy;
        copy.reserve(windows.size());
        for (const RegisteredWindow& w : windows)
            copy.append(w);
        benchmark::DoNotOptimize(copy.data());
    }
}

void BandRemoval(benchmark::State& state)
{
    qv::bench::declare(state, "CopyFloor");
    const QList<RegisteredWindow> windows = registry();
    for (auto _ : state)
        benchmark::DoNotOptimize(RegisteredWindow::withoutAuxiliaryBands(windows).size());
}

void WindowsMode(benchmark::State& state)
{
    qv::bench::declare(state, "CopyFloor");
    const QList<RegisteredWindow> windows = registry();
    const QList<WindowGroupSnapshot> groups = snapshots();
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<SwitcherEntry> entries =
            SwitcherEntry::groupEntries(groups, EntryFilter::eligible(windows, kOptions));
        count = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = double(count);
}

void ApplicationsMode(benchmark::State& state)
{
    qv::bench::declare(state, "CopyFloor");
    const QList<RegisteredWindow> windows = registry();
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<SwitcherEntry> entries = EntryFilter::applications(windows, kOptions);
        count = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = double(count);
}

}  // namespace

BENCHMARK(CopyFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BandRemoval)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowsMode)->Unit(benchmark::kMicrosecond);
BENCHMARK(ApplicationsMode)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
