// Ordering a listing by name against the system's natural sort, like with like: DirectoryListing::apply by name over
// 100,000 entries already in memory, timed in the same iteration as `sort -V` (the version order `ls -v` uses) of
// the same names from a file in the page cache, reporting sort_v_ms and x_sort_v. The peer is a whole process
// (start and reading a 2 MB file), a millisecond or so beside its sort. Reading the folder is compared with `ls` in
// ExplorerDiskBench. ApplyWhereItLies times a listing kept whole sorted where it lies beside the copying sort. Run:
//   ExplorerListingBench --benchmark_min_time=1
// The names file is made in a temporary folder at first use and removed at exit.
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/DirectoryListing.h"
#include "PeerTool.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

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

QString nameOfEntry(int i)
{
    return nameOf(i) + u'-' + QString::number(i);
}

const QTemporaryDir& fixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        QByteArray names;
        for (int i = 0; i < kEntries; ++i)
            names += nameOfEntry(i).toUtf8() + '\n';
        QFile file(d.filePath(QStringLiteral("names")));
        if (!file.open(QIODevice::WriteOnly) || file.write(names) != names.size())
            qFatal("cannot write the names");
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
        e.name = nameOfEntry(i);
        e.displayName = e.name;
        e.id = folder + u'/' + e.name;
        list.append(e);
    }
    return list;
}

void ApplyByName100k(benchmark::State& state)
{
    const QList<FileEntry> listing = entries();
    const std::string names = qv::FileNameCodec::encode(fixture().filePath(QStringLiteral("names"))).toStdString();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto sorted = DirectoryListing::apply(listing, ListingFilter{true, true}, ListingSortOrder{},
                                                    DirectoryListing::SystemFilterScope::entry);
        const double elapsed = seconds(Clock::now() - start);
        benchmark::DoNotOptimize(sorted);
        const double peer = runTool({"sort", "-V", names});
        if (peer < 0) {
            state.SkipWithError("sort failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += peer;
    }
    state.counters["sort_v_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_sort_v"] = benchmark::Counter(ours / theirs);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(ApplyByName100k)->UseManualTime()->Unit(benchmark::kMillisecond);

// A folder just read, kept whole: sorted where it lies (`applyInPlace`, timed) beside the copying `apply` of the
// same entries in the same iteration (copied_ms), both by name; the cost per entry should stay flat with the count.
void ApplyWhereItLies(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString folder = fixture().path();
    QList<FileEntry> listing;
    listing.reserve(count);
    for (int i = 0; i < count; ++i) {
        FileEntry e;
        e.name = nameOf(i) + u'-' + QString::number(i);
        e.displayName = e.name;
        e.id = folder + u'/' + e.name;
        listing.append(e);
    }
    double ours = 0, copied = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto sorted = DirectoryListing::apply(listing, ListingFilter{true, true}, ListingSortOrder{},
                                                    DirectoryListing::SystemFilterScope::entry);
        copied += seconds(Clock::now() - start);
        benchmark::DoNotOptimize(sorted);
        QList<FileEntry> given = listing;
        given.detach();
        start = Clock::now();
        const auto inPlace = DirectoryListing::applyInPlace(given, ListingFilter{true, true}, ListingSortOrder{},
                                                            DirectoryListing::SystemFilterScope::entry, {});
        const double elapsed = seconds(Clock::now() - start);
        benchmark::DoNotOptimize(inPlace);
        state.SetIterationTime(elapsed);
        ours += elapsed;
    }
    const double iterations = double(state.iterations());
    state.counters["copied_ms"] = benchmark::Counter(copied * 1000 / iterations);
    state.counters["x_copied"] = benchmark::Counter(ours / copied);
    state.counters["us_per_entry"] = benchmark::Counter(ours * 1e6 / iterations / count);
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(ApplyWhereItLies)->Arg(1'000)->Arg(100'000)->Arg(200'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
