// 10,000 files created in one burst in a watched folder: the change notices the watcher gives and the process's CPU
// time, against the same burst in a folder that is not watched (an idle watcher), in the same iteration. Reports
// notices (per burst), cpu_ms, idle_cpu_ms and x_idle (the one over the other). Run:
//   ExplorerWatchBench --benchmark_min_time=1
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "ExplorerCore/DirectoryWatching.h"
#include "Platform/FileNameCodec.h"

namespace {

using namespace qv::explorer;

constexpr int kFiles = 10'000;
constexpr auto kWindow = std::chrono::milliseconds(200);

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Creates the files, then sleeps in the event loop until two windows pass without a notice.
double burst(const QString& folder, QTimer& quiet, QEventLoop& loop)
{
    const QByteArray base = qv::FileNameCodec::encode(folder);
    const double start = cpuSeconds();
    for (int i = 0; i < kFiles; ++i) {
        const int fd =
            ::open(QByteArray(base + "/f" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    quiet.start();
    loop.exec();
    return cpuSeconds() - start;
}

void BurstOf10kCreations(benchmark::State& state)
{
    double watchedCpu = 0, idleCpu = 0;
    qint64 totalNotices = 0;
    for (auto _ : state) {
        QTemporaryDir watched, idle;
        QEventLoop loop;
        QTimer quiet;
        quiet.setSingleShot(true);
        quiet.setInterval(2 * kWindow);
        QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        int notices = 0;
        VnodeDirectoryWatcher watcher(kWindow, Coalescer::systemNow(), Coalescer::mainQueueSchedule());
        watcher.watch(watched.path(), [&] {
            ++notices;
            quiet.start();
        });
        const double ours = burst(watched.path(), quiet, loop);
        const double theirs = burst(idle.path(), quiet, loop);
        state.SetIterationTime(ours);
        watchedCpu += ours;
        idleCpu += theirs;
        totalNotices += notices;
    }
    const double n = double(state.iterations());
    state.counters["notices"] = benchmark::Counter(double(totalNotices) / n);
    state.counters["cpu_ms"] = benchmark::Counter(watchedCpu * 1000 / n);
    state.counters["idle_cpu_ms"] = benchmark::Counter(idleCpu * 1000 / n);
    state.counters["x_idle"] = benchmark::Counter(watchedCpu / idleCpu);
}

BENCHMARK(BurstOf10kCreations)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
