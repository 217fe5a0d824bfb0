// The operation runner copying against `cp -r` of the same data and against `CopyMoveOperation` run alone, all
// three in the same iteration: a tree of 10,000 small files, and one large file. The runner's own cost is the queue,
// the progress relay, the sheet's timer and the report. While the small files copy, the window's thread is probed
// with a 1 ms timer that starts the next as it fires: how late each fires, p50 and p99, is reported (lat_p50_us,
// lat_p99_us). Reports cp_ms, alone_ms, x_cp and x_alone. Run:
//   ExplorerRunnerBench --benchmark_min_time=1
// The fixture is made in a temporary folder at first use and removed at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/UndoStack.h"
#include "PeerTool.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

constexpr int kRunnerBenchFiles = 10'000;
constexpr qint64 kRunnerBenchLargeBytes = qint64(256) << 20;

std::string runnerBenchBytes(const QString& path)
{
    return qv::FileNameCodec::encode(path).toStdString();
}

const QTemporaryDir& runnerBenchFixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const std::string base = runnerBenchBytes(d.path());
        qv::bench::writeSmallFiles(base + "/small", kRunnerBenchFiles);
        const int fd = ::open((base + "/large.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        const std::vector<char> block(1 << 20, 'L');
        for (qint64 written = 0; fd >= 0 && written < kRunnerBenchLargeBytes; written += qint64(block.size()))
            (void)!::write(fd, block.data(), block.size());
        if (fd >= 0)
            ::close(fd);
        return d;
    }();
    return dir;
}

/// Probes the window's thread: each queued call notes how long it waited and posts the next.
class RunnerBenchProbe final {
public:
    void start()
    {
        m_running = true;
        post();
    }
    void stop() { m_running = false; }
    std::vector<double>& latencies() { return m_latencies; }

private:
    void post()
    {
        const auto due = Clock::now() + std::chrono::milliseconds(1);
        QTimer::singleShot(std::chrono::milliseconds(1), Qt::PreciseTimer, &m_context, [this, due] {
            // A tick left over from a stopped probe fires during the peers' runs: it measures them, not the runner.
            if (!m_running)
                return;
            m_latencies.push_back(std::max(0.0, seconds(Clock::now() - due) * 1e6));
            post();
        });
    }

    /// Ends the ticks still waiting when the probe goes.
    QObject m_context;
    bool m_running = false;
    std::vector<double> m_latencies;
};

double runnerBenchPercentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1)))];
}

void runnerBenchCopy(benchmark::State& state, const QString& item)
{
    const QString base = runnerBenchFixture().path();
    const auto fs = std::make_shared<const DiskFileSystem>();
    const QString ours = base + u"/ours";
    const QString alone = base + u"/alone";
    const QString theirs = base + u"/theirs";
    double runnerTotal = 0, aloneTotal = 0, cpTotal = 0;
    std::vector<double> latencies;
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& folder : {ours, alone, theirs})
            ::mkdir(runnerBenchBytes(folder).c_str(), 0755);
        QObject owner;
        auto* undo = new UndoStack(UndoStack::defaultLimit, fs, {}, &owner);
        qv::explorerapp::OperationRunner runner(
            {fs, undo, std::make_shared<qv::explorerapp::RecordingExplorerDialogs>(), {}, {}, [] {}, {}});
        RunnerBenchProbe probe;
        std::optional<OperationReport> report;
        QObject::connect(&runner, &qv::explorerapp::OperationRunner::finished,
                         [&](const OperationReport& r) { report = r; });
        state.ResumeTiming();

        const auto start = Clock::now();
        probe.start();
        runner.transfer({item}, ours, ClipboardMode::copy);
        while (qv::explorerapp::PendingOperations::count() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probe.stop();
        const double runnerTime = seconds(Clock::now() - start);

        CopyMoveOperation operation({item}, alone, ClipboardMode::copy, fs, conflict::Rename{},
                                    std::chrono::milliseconds(500));
        const auto aloneStart = Clock::now();
        const OperationReport aloneReport = operation.run({}, {});
        const double aloneTime = seconds(Clock::now() - aloneStart);
        const double cpTime = runTool({"cp", "-r", runnerBenchBytes(item), runnerBenchBytes(theirs)});

        state.PauseTiming();
        QCoreApplication::processEvents();
        runTool({"rm", "-rf", runnerBenchBytes(ours), runnerBenchBytes(alone), runnerBenchBytes(theirs)});
        state.ResumeTiming();
        if (!report || !report->isCompleteSuccess() || !aloneReport.isCompleteSuccess() || cpTime < 0) {
            state.SkipWithError("a copy failed");
            return;
        }
        state.SetIterationTime(runnerTime);
        runnerTotal += runnerTime;
        aloneTotal += aloneTime;
        cpTotal += cpTime;
        latencies.insert(latencies.end(), probe.latencies().begin(), probe.latencies().end());
    }
    const double n = double(state.iterations());
    state.counters["cp_ms"] = benchmark::Counter(cpTotal * 1000 / n);
    state.counters["alone_ms"] = benchmark::Counter(aloneTotal * 1000 / n);
    state.counters["x_cp"] = benchmark::Counter(runnerTotal / cpTotal);
    state.counters["x_alone"] = benchmark::Counter(runnerTotal / aloneTotal);
    state.counters["lat_p50_us"] = benchmark::Counter(runnerBenchPercentile(latencies, 0.5));
    state.counters["lat_p99_us"] = benchmark::Counter(runnerBenchPercentile(latencies, 0.99));
}

void RunnerSmallFiles(benchmark::State& state)
{
    runnerBenchCopy(state, runnerBenchFixture().path() + u"/small");
    state.SetItemsProcessed(state.iterations() * kRunnerBenchFiles);
}

void RunnerLargeFile(benchmark::State& state)
{
    runnerBenchCopy(state, runnerBenchFixture().path() + u"/large.bin");
    state.SetBytesProcessed(state.iterations() * kRunnerBenchLargeBytes);
}

BENCHMARK(RunnerSmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RunnerLargeFile)->UseManualTime()->Unit(benchmark::kMillisecond);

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
