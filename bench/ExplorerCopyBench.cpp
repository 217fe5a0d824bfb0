// The copy operation against `cp -a` in the same iteration: 20,000 small files pasted as one selection (each
// looked up, copied, verified and reported on its own) into a fresh folder, and the same files copied by
// `cp -a -t`. Reports cp_ms and x_cp. Run:
//   ExplorerCopyBench --benchmark_min_time=1
// The fixture is made in a temporary folder at first use and removed at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "PeerTool.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

constexpr int kFiles = 20'000;

const QTemporaryDir& fixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = QFile::encodeName(d.path());
        ::mkdir(QByteArray(base + "/small").constData(), 0755);
        std::vector<char> block(4096, 's');
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name = base + "/small/f" + QByteArray::number(i);
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!::write(fd, block.data(), size_t(i % 4096));
                ::close(fd);
            }
        }
        return d;
    }();
    return dir;
}

void CopyOperationAgainstCp(benchmark::State& state)
{
    const QString base = fixture().path();
    QStringList sources;
    std::vector<std::string> cp{"cp", "-a", "-t", QFile::encodeName(base + u"/theirs").toStdString()};
    for (int i = 0; i < kFiles; ++i) {
        sources << base + u"/small/f" + QString::number(i);
        cp.push_back(QFile::encodeName(sources.last()).toStdString());
    }
    const auto fs = std::make_shared<const DiskFileSystem>();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::mkdir(QFile::encodeName(base + u"/ours").constData(), 0755);
        ::mkdir(QFile::encodeName(base + u"/theirs").constData(), 0755);
        state.ResumeTiming();
        CopyMoveOperation operation(sources, base + u"/ours", ClipboardMode::copy, fs, conflict::Rename{},
                                    std::chrono::milliseconds(500));
        const auto start = Clock::now();
        const auto report = operation.run({}, {});
        const double elapsed = seconds(Clock::now() - start);
        const double peer = runTool(cp);
        state.PauseTiming();
        runTool({"rm", "-rf", QFile::encodeName(base + u"/ours").toStdString(),
                 QFile::encodeName(base + u"/theirs").toStdString()});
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
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(CopyOperationAgainstCp)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
