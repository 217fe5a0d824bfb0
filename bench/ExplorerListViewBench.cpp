// The folder listing controller showing a folder on disk, from show() up to the adopted listing and its rows drawn,
// for 1,000 to 200,000 entries (us_per_entry, which stays flat when the cost grows only linearly), and re-applying
// the 100,000 sorted by kind; each timed in the same iteration as `ls -l` of the same folder (which stats and sorts
// too), reporting peer_ms and x_peer. The longest gap between turns of the window's event loop during the subject,
// the adoption included, is max_gap_ms (a 1 ms timer), and the most processor time the window's thread used inside
// one such gap is max_gap_cpu_ms: a long gap with little of it is the thread waiting for a processor on a busy
// machine rather than work of its own. The longest first drawing of the rows, which lays out the table's rows and
// paints the visible ones in one go on the window's thread, is draw_ms; and the resident memory the shown listing
// adds, per entry, is bytes_per_entry. Runs offscreen:
//   ExplorerListViewBench --benchmark_min_time=1
// The folders are made in temporary folders at first use and removed at exit.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <ctime>

#include <benchmark/benchmark.h>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "Goals.h"
#include "ListingFolders.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "SideBySide.h"

namespace {

using qv::explorerapp::ListViewController;

std::unique_ptr<ListViewController> makeListView()
{
    ListViewController::Services services;
    services.fs = std::make_shared<qv::explorer::DiskFileSystem>();
    auto list = std::make_unique<ListViewController>(std::move(services));
    list->resize(900, 600);
    return list;
}

/// The calling thread's processor time, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Turns the event loop until the controller adopts a listing, the table holds every row of it and the loop turns once
/// more, keeping the longest gap between timer turns and the most processor time inside one: the adoption itself
/// blocks the loop, so the turn after it closes that gap.
void waitForListing(ListViewController& list, double& maxGap, double& maxGapCpu)
{
    QEventLoop loop;
    QElapsedTimer gap;
    gap.start();
    double gapCpu = threadCpuMs();
    QTimer tick;
    tick.setInterval(1);
    bool adopted = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        maxGap = std::max(maxGap, double(gap.nsecsElapsed()) / 1e6);
        const double cpu = threadCpuMs();
        maxGapCpu = std::max(maxGapCpu, cpu - gapCpu);
        gapCpu = cpu;
        gap.restart();
        if (adopted && list.model()->rowCount() == int(list.rows().entryForRow.size()))
            loop.quit();
    });
    const auto connection =
        QObject::connect(&list, &ListViewController::listingAdopted, &loop, [&adopted] { adopted = true; });
    tick.start();
    loop.exec();
    QObject::disconnect(connection);
}

void ShowFolder(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"x_peer", 1.2}, {"max_gap_ms", qv::bench::kWindowWaitMs}});
    const int count = int(state.range(0));
    const QString folder = qv::bench::shuffledFolder(count).path();
    const std::string native = qv::FileNameCodec::encode(folder).toStdString();
    double maxGap = 0;
    double maxGapCpu = 0;
    double maxDraw = 0;
    qint64 added = 0;
    qint64 subjectNs = 0;
    qv::bench::sideBySide(
        state,
        [&] {
            QElapsedTimer timer;
            timer.start();
            const qint64 before = qv::bench::residentBytes();
            auto list = makeListView();
            list->show(folder);
            // A read that ends before the window's thread awaits it is taken within show(): loaded, with the
            // presentation still out.
            if (!list->hasLoaded() || list->entries().isEmpty())
                waitForListing(*list, maxGap, maxGapCpu);
            // The rows drawn: what the first frame costs.
            QElapsedTimer draw;
            draw.start();
            (void)list->grab();
            maxDraw = std::max(maxDraw, double(draw.nsecsElapsed()) / 1e6);
            subjectNs += timer.nsecsElapsed();
            added = std::max(added, qv::bench::residentBytes() - before);
            return list->entries().size() == count;
        },
        [&] {
            return qv::bench::runTool({"ls", "-l", native});
        });
    state.counters["max_gap_ms"] = benchmark::Counter(maxGap);
    state.counters["max_gap_cpu_ms"] = benchmark::Counter(maxGapCpu);
    state.counters["draw_ms"] = benchmark::Counter(maxDraw);
    state.counters["bytes_per_entry"] = benchmark::Counter(double(added) / count);
    state.counters["us_per_entry"] = benchmark::Counter(double(subjectNs) / 1e3 / double(state.iterations()) / count);
    state.SetItemsProcessed(state.iterations() * count);
}

void ReapplyByKind(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"max_gap_ms", qv::bench::kWindowWaitMs}});
    const int count = int(state.range(0));
    const QString folder = qv::bench::shuffledFolder(count).path();
    const std::string native = qv::FileNameCodec::encode(folder).toStdString();
    auto list = makeListView();
    double maxGap = 0;
    double maxGapCpu = 0;
    list->show(folder);
    if (!list->hasLoaded() || list->entries().isEmpty())
        waitForListing(*list, maxGap, maxGapCpu);
    maxGap = 0;
    maxGapCpu = 0;
    bool ascending = true;
    qv::bench::sideBySide(
        state,
        [&] {
            ascending = !ascending;
            list->applySort({qv::explorer::SortField::kind, ascending});
            waitForListing(*list, maxGap, maxGapCpu);
            return list->entries().size() == count;
        },
        [&] {
            return qv::bench::runTool({"ls", "-l", native});
        });
    state.counters["max_gap_ms"] = benchmark::Counter(maxGap);
    state.counters["max_gap_cpu_ms"] = benchmark::Counter(maxGapCpu);
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(ShowFolder)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReapplyByKind)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
