// Ordering a listing by name against the system's natural sort: DirectoryListing::apply by name over 100,000
// entries, timed in the same iteration as `ls -1v` of a folder holding the same names, reporting ls_v_ms and
// x_ls_v. ls also reads the folder, so the ratio is an upper bound of the sort's share. Run:
//   ExplorerListingBench --benchmark_min_time=1
// The folder is made in a temporary folder at first use and removed at exit.
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/DirectoryListing.h"
#include "PeerTool.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

constexpr int kEntries = 100'000;

QString nameOf(int i)
{
    // Mixed case and digit runs, so that the natural number order and the case folding both work.
    const char* stems[] = {"Photo ", "photo-", "Report v", "notes", "IMG_"};
    return QString::fromLatin1(stems[i % 5]) + QString::number((i * 7919) % kEntries) + QStringLiteral(".txt");
}

const QTemporaryDir& fixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = QFile::encodeName(d.path());
        for (int i = 0; i < kEntries; ++i) {
            const int fd = ::open(QByteArray(base + '/' + nameOf(i).toUtf8() + '-' + QByteArray::number(i)).constData(),
                                  O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        return d;
    }();
    return dir;
}

QList<FileEntry> entries()
{
    QList<FileEntry> list;
    list.reserve(kEntries);
    const QString folder = fixture().path();
    for (int i = 0; i < kEntries; ++i) {
        FileEntry e;
        e.name = nameOf(i) + u'-' + QString::number(i);
        e.displayName = e.name;
        e.id = folder + u'/' + e.name;
        list.append(e);
    }
    return list;
}

void ApplyByName100k(benchmark::State& state)
{
    const QList<FileEntry> listing = entries();
    const std::string native = QFile::encodeName(fixture().path()).toStdString();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto sorted = DirectoryListing::apply(listing, ListingFilter{true, true}, ListingSortOrder{},
                                                    DirectoryListing::SystemFilterScope::entry);
        const double elapsed = seconds(Clock::now() - start);
        benchmark::DoNotOptimize(sorted);
        const double ls = runTool({"ls", "-1v", native});
        if (ls < 0) {
            state.SkipWithError("ls failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += ls;
    }
    state.counters["ls_v_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_ls_v"] = benchmark::Counter(ours / theirs);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(ApplyByName100k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
