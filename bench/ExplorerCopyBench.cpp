// The copy operation against `cp -a` in the same iteration. Three kinds of paste into a fresh folder:
//   Selection  1,000 to 50,000 small files pasted as one selection (each looked up, copied, verified and reported on
//              its own), against `cp -a -t` of the same files, their names handed over by `xargs -0` (50,000 paths
//              exceed one command line's limit);
//   Process    the same selection of 20,000 files through `qvctl explorer op copy` started as a process, its report
//              lines read to the end, against the same `xargs -0 cp -a -t`;
//   Folder     one folder of as many files pasted as one item, its progress told as the files are written, against
//              `cp -a` of the folder.
// Reports cp_ms, x_cp and us_per_item (flat when the cost grows only linearly), and for the folder the progress
// reports per second. Run:
//   ExplorerCopyBench --benchmark_min_time=1
// The fixture is made in a temporary folder at first use and removed at exit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

enum class Paste { selection, process, folder };

const QTemporaryDir& fixture(int files)
{
    return qv::bench::folderFor(files, [](const QByteArray& base, int count) {
        qv::bench::writeSmallFiles(base.toStdString() + "/small", count);
    });
}

std::string native(const QString& path)
{
    return qv::FileNameCodec::encode(path).toStdString();
}

// The qvctl of the same build tree.
std::string qvctlPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../tools/qvctl/qvctl").string();
}

qsizetype entriesIn(const QString& folder)
{
    DIR* dir = ::opendir(native(folder).c_str());
    if (!dir)
        return -1;
    qsizetype count = 0;
    while (const dirent* d = ::readdir(dir))
        count += d->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

// `kFiles` files pasted into `ours` as `paste` says, and the same copy made by cp into `theirs`, in every iteration.
void copyAgainstCp(benchmark::State& state, Paste paste)
{
    if (paste != Paste::folder)
        qv::bench::declareGoals(state, {{"x_cp", 1.5}});
    const int kFiles = int(state.range(0));
    const QString base = fixture(kFiles).path();
    const QString ours = base + u"/ours";
    const QString theirs = base + u"/theirs";
    QStringList sources;
    std::vector<std::string> peer;
    if (paste == Paste::folder) {
        sources << base + u"/small";
        peer = {"cp", "-a", native(sources.first()), native(theirs)};
    } else {
        QByteArray names;
        for (int i = 0; i < kFiles; ++i) {
            sources << base + u"/small/f" + QString::number(i);
            names += qv::FileNameCodec::encode(sources.last()) + '\0';
        }
        // The names as xargs reads them: as few `cp` runs as the argument limit allows.
        const QString list = base + u"/sources.list";
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly) || file.write(names) != names.size()) {
            state.SkipWithError("the list of names could not be written");
            return;
        }
        peer = {"xargs", "-0", "-a", native(list), "cp", "-a", "-t", native(theirs)};
    }
    // One process for the whole selection, as the user's one paste: its names on its command line.
    std::vector<std::string> process{qvctlPath(), "explorer", "op", "copy", "--into", native(ours)};
    for (const QString& source : std::as_const(sources))
        process.push_back(native(source));

    const auto fs = std::make_shared<const DiskFileSystem>();
    if (paste == Paste::selection) {
        // Once untimed, with one file: what a process pays on its first copy only is no cost per item.
        const QString warm = base + u"/warm";
        ::mkdir(native(warm).c_str(), 0755);
        CopyMoveOperation first(sources.mid(0, 1), warm, ClipboardMode::copy, fs, conflict::Rename{},
                                std::chrono::milliseconds(500));
        (void)first.run({}, {});
        runTool({"rm", "-rf", native(warm)});
    }
    double oursTime = 0;
    double theirsTime = 0;
    qint64 reports = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::mkdir(native(ours).c_str(), 0755);
        if (paste != Paste::folder)
            ::mkdir(native(theirs).c_str(), 0755);
        state.ResumeTiming();
        bool copied = false;
        double elapsed = 0;
        if (paste == Paste::process) {
            elapsed = runTool(process);
            copied = elapsed >= 0 && entriesIn(ours) == kFiles;
        } else {
            CopyMoveOperation operation(sources, ours, ClipboardMode::copy, fs, conflict::Rename{},
                                        std::chrono::milliseconds(500));
            ProgressCallback counted;
            if (paste == Paste::folder)
                counted = [&](const OperationProgress&) { ++reports; };
            const auto start = Clock::now();
            const auto report = operation.run(counted, {});
            elapsed = seconds(Clock::now() - start);
            copied = report.isCompleteSuccess();
        }
        const double peerTime = runTool(peer);
        state.PauseTiming();
        runTool({"rm", "-rf", native(ours), native(theirs)});
        state.ResumeTiming();
        if (!copied) {
            state.SkipWithError("the copy failed");
            return;
        }
        if (peerTime < 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.SetIterationTime(elapsed);
        oursTime += elapsed;
        theirsTime += peerTime;
    }
    state.counters["cp_ms"] = benchmark::Counter(theirsTime * 1000 / double(state.iterations()));
    state.counters["x_cp"] = benchmark::Counter(oursTime / theirsTime);
    state.counters["us_per_item"] = benchmark::Counter(oursTime * 1e6 / double(state.iterations()) / kFiles);
    if (paste == Paste::folder)
        state.counters["reports_per_s"] = benchmark::Counter(double(reports) / oursTime);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void CopyOperationAgainstCp(benchmark::State& state)
{
    copyAgainstCp(state, Paste::selection);
}

void CopyProcessAgainstCp(benchmark::State& state)
{
    copyAgainstCp(state, Paste::process);
}

void CopyFolderAgainstCp(benchmark::State& state)
{
    copyAgainstCp(state, Paste::folder);
}

BENCHMARK(CopyOperationAgainstCp)->Arg(1'000)->Arg(20'000)->Arg(50'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CopyProcessAgainstCp)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CopyFolderAgainstCp)->Arg(4'000)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
