// Listing and describing a folder of 100,000 files through the disk gateway, timed in the same iteration as
// `ls -f` (names only) and `ls -l` (names and facts) on the same folder, so that the ratios hold on a noisy
// machine. Reports its own time, each peer's (ls_f_ms, ls_l_ms) and the ratios (x_ls_f, x_ls_l). Run:
//   ExplorerDiskBench --benchmark_min_time=1
// The folder is made in a temporary folder at first use and removed at exit.
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "PeerTool.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

constexpr int kFiles = 100'000;

const QTemporaryDir& fixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = QFile::encodeName(d.path());
        const char* extensions[] = {".txt", ".jpg", ".pdf", ".c", ""};
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray name = base + "/file-" + QByteArray::number(i) + extensions[i % 5];
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)!::write(fd, "x", size_t(i % 3));
                ::close(fd);
            }
        }
        return d;
    }();
    return dir;
}

void ListAndDescribe100k(benchmark::State& state)
{
    const QString folder = fixture().path();
    const std::string native = QFile::encodeName(folder).toStdString();
    const DiskFileSystem fs;
    double ours = 0, lsF = 0, lsL = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto listing = fs.contents(folder, {});
        const double elapsed = seconds(Clock::now() - start);
        if (!listing || listing->size() != kFiles) {
            state.SkipWithError("the listing failed");
            return;
        }
        const double f = runTool({"ls", "-f", native});
        const double l = runTool({"ls", "-l", native});
        if (f < 0 || l < 0) {
            state.SkipWithError("ls failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        lsF += f;
        lsL += l;
    }
    const double n = double(state.iterations());
    state.counters["ls_f_ms"] = benchmark::Counter(lsF * 1000 / n);
    state.counters["ls_l_ms"] = benchmark::Counter(lsL * 1000 / n);
    state.counters["x_ls_f"] = benchmark::Counter(ours / lsF);
    state.counters["x_ls_l"] = benchmark::Counter(ours / lsL);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(ListAndDescribe100k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
