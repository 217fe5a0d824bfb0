// The copy operation against `cp -a` in the same iteration: 1,000 to 50,000 small files pasted as one selection
// (each looked up, copied, verified and reported on its own) into a fresh folder, and the same files copied by
// `cp -a -t`, their names handed over by `xargs -0` (50,000 paths exceed one command line's limit); and one folder of as many files pasted as one item, its progress told as the files are written,
// against `cp -a` of the folder. Reports cp_ms, x_cp and us_per_item (flat when the cost grows only linearly),
// and for the folder the progress reports per second. Run:
//   ExplorerCopyBench --benchmark_min_time=1
// The fixture is made in a temporary folder at first use and removed at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "Goals.h"
#include "PeerTool.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "SizedFixture.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

const QTemporaryDir& fixture(int files)
{
    return qv::bench::folderFor(files, [](const QByteArray& base, int count) {
        qv::bench::writeSmallFiles(base.toStdString() + "/small", count);
    });
}

void CopyOperationAgainstCp(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"x_cp", 1.5}});
    const int kFiles = int(state.range(0));
    const QString base = fixture(kFiles).path();
    QStringList sources;
    QByteArray names;
    for (int i = 0; i < kFiles; ++i) {
        sources << base + u"/small/f" + QString::number(i);
        names += qv::FileNameCodec::encode(sources.last()) + '\0';
    }
    // The names as xargs reads them: as few `cp` runs as the argument limit allows.
    const QString list = base + u"/sources.list";
    {
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(names) != names.size()) {
            state.SkipWithError("the list of names could not be written");
            return;
        }
    }
    const std::vector<std::string> cp{
        "xargs", "-0", "-a", qv::FileNameCodec::encode(list).toStdString(),
        "cp",    "-a", "-t", qv::FileNameCodec::encode(QString(base + u"/theirs")).toStdString()};
    const auto fs = std::make_shared<const DiskFileSystem>();
    {
        // Once untimed, with one file: what a process pays on its first copy only is no cost per item.
        const QString warm = base + u"/warm";
        ::mkdir(qv::FileNameCodec::encode(warm).constData(), 0755);
        CopyMoveOperation first(sources.mid(0, 1), warm, ClipboardMode::copy, fs, conflict::Rename{},
                                std::chrono::milliseconds(500));
        (void)first.run({}, {});
        runTool({"rm", "-rf", qv::FileNameCodec::encode(warm).toStdString()});
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::mkdir(qv::FileNameCodec::encode(QString(base + u"/ours")).constData(), 0755);
        ::mkdir(qv::FileNameCodec::encode(QString(base + u"/theirs")).constData(), 0755);
        state.ResumeTiming();
        CopyMoveOperation operation(sources, base + u"/ours", ClipboardMode::copy, fs, conflict::Rename{},
                                    std::chrono::milliseconds(500));
        const auto start = Clock::now();
        const auto report = operation.run({}, {});
        const double elapsed = seconds(Clock::now() - start);
        const double peer = runTool(cp);
        state.PauseTiming();
        runTool({"rm", "-rf", qv::FileNameCodec::encode(QString(base + u"/ours")).toStdString(),
                 qv::FileNameCodec::encode(QString(base + u"/theirs")).toStdString()});
        state.ResumeTiming();
        if (!report.isCompleteSuccess()) {
            state.SkipWithError("the copy failed");
            return;
        }
        if (peer < 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += peer;
    }
    state.counters["cp_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_cp"] = benchmark::Counter(ours / theirs);
    state.counters["us_per_item"] = benchmark::Counter(ours * 1e6 / double(state.iterations()) / kFiles);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(CopyOperationAgainstCp)->Arg(1'000)->Arg(20'000)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond);

void CopyFolderAgainstCp(benchmark::State& state)
{
    const int kFiles = int(state.range(0));
    const QString base = fixture(kFiles).path();
    const QString folder = base + u"/small";
    const std::string theirs = qv::FileNameCodec::encode(QString(base + u"/theirs")).toStdString();
    const auto fs = std::make_shared<const DiskFileSystem>();
    double ours = 0, theirsTime = 0;
    qint64 reports = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::mkdir(qv::FileNameCodec::encode(QString(base + u"/ours")).constData(), 0755);
        state.ResumeTiming();
        CopyMoveOperation operation({folder}, base + u"/ours", ClipboardMode::copy, fs, conflict::Rename{},
                                    std::chrono::milliseconds(500));
        const auto start = Clock::now();
        const auto report = operation.run([&](const OperationProgress&) { ++reports; }, {});
        const double elapsed = seconds(Clock::now() - start);
        const double peer = runTool({"cp", "-a", qv::FileNameCodec::encode(folder).toStdString(), theirs});
        state.PauseTiming();
        runTool({"rm", "-rf", qv::FileNameCodec::encode(QString(base + u"/ours")).toStdString(), theirs});
        state.ResumeTiming();
        if (!report.isCompleteSuccess()) {
            state.SkipWithError("the copy failed");
            return;
        }
        if (peer < 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirsTime += peer;
    }
    state.counters["cp_ms"] = benchmark::Counter(theirsTime * 1000 / double(state.iterations()));
    state.counters["x_cp"] = benchmark::Counter(ours / theirsTime);
    state.counters["us_per_item"] = benchmark::Counter(ours * 1e6 / double(state.iterations()) / kFiles);
    state.counters["reports_per_s"] = benchmark::Counter(double(reports) / ours);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(CopyFolderAgainstCp)->Arg(4'000)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
