// The device catalogue on 100,000 snapshot items (1,000 folders of 99 files, dated): a load, one record, relocate
// and forget on the loaded catalogue, and allObjects(), each beside building a QHash of the same 100,000 paths in
// the same iteration (the floor: every operation touches each path at least once, because the catalogue rebuilds
// its derived tables wholesale).
//
//   build-release/bench/PhonesCatalogBench
#include <benchmark/benchmark.h>

#include "Phones/DeviceCatalog.h"
#include "SideBySide.h"

namespace {

using qv::phones::CameraItemSnapshot;
using qv::phones::DeviceCatalog;
using qv::phonescore::PhoneObject;
using qv::phonescore::PhonePath;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 99;

const QString kStorageName = QStringLiteral("Armazenamento interno");

const QList<CameraItemSnapshot>& benchItems()
{
    static const QList<CameraItemSnapshot> items = [] {
        QList<CameraItemSnapshot> out;
        out.reserve(kFolders * (kFilesPerFolder + 1));
        qint64 id = 1;
        for (int f = 0; f < kFolders; ++f) {
            const QStringList folder{QStringLiteral("DCIM"), QStringLiteral("Pasta %1").arg(f)};
            out.append({id++, folder, true, std::nullopt, std::nullopt, std::nullopt, 0});
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const auto when = qv::WallClock::time_point(std::chrono::seconds(1'700'000'000 + f * 100 + i));
                out.append({id, folder + QStringList{QStringLiteral("IMG_%1.JPG").arg(i)}, false, 4'000'000 + i, when,
                            when, quint32(id)});
                ++id;
            }
        }
        return out;
    }();
    return items;
}

const QList<PhonePath>& benchPaths()
{
    static const QList<PhonePath> paths = [] {
        QList<PhonePath> out;
        out.reserve(benchItems().size());
        for (const CameraItemSnapshot& item : benchItems())
            out.append(PhonePath(QStringList{kStorageName} + item.components));
        return out;
    }();
    return paths;
}

const DeviceCatalog& benchLoaded()
{
    static const DeviceCatalog catalog = [] {
        DeviceCatalog c({DeviceCatalog::Storage{0x10001, kStorageName, {}, {}}}, {});
        c.load(benchItems(), qv::WallClock::now());
        return c;
    }();
    return catalog;
}

// The floor: a QHash of the same paths, built in the same iteration.
double benchFloor()
{
    const auto start = qv::bench::Clock::now();
    QHash<PhonePath, int> table;
    table.reserve(benchPaths().size());
    int n = 0;
    for (const PhonePath& p : benchPaths())
        table.insert(p, n++);
    benchmark::DoNotOptimize(table);
    return qv::bench::seconds(qv::bench::Clock::now() - start);
}

// Times `change` on a freshly loaded catalogue, whose tables nothing else shares (a copy would pay for detaching
// them inside the change); the load is not timed.
template <class Change>
void benchMutation(benchmark::State& state, Change change)
{
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        DeviceCatalog copy({DeviceCatalog::Storage{0x10001, kStorageName, {}, {}}}, {});
        copy.load(benchItems(), qv::WallClock::now());
        const auto start = qv::bench::Clock::now();
        change(copy);
        const double elapsed = qv::bench::seconds(qv::bench::Clock::now() - start);
        benchmark::DoNotOptimize(copy);
        const double floor = benchFloor();
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += floor;
    }
    state.counters["peer_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_peer"] = benchmark::Counter(ours / theirs);
}

void BM_Load(benchmark::State& state)
{
    qv::bench::sideBySide(
        state,
        [] {
            DeviceCatalog c({DeviceCatalog::Storage{0x10001, kStorageName, {}, {}}}, {});
            c.load(benchItems(), qv::WallClock::now());
            benchmark::DoNotOptimize(c);
        },
        benchFloor);
}

void BM_Record(benchmark::State& state)
{
    const PhonePath folder({kStorageName, QStringLiteral("DCIM"), QStringLiteral("Pasta 500")});
    benchMutation(state, [&folder](DeviceCatalog& c) {
        c.record(PhoneObject{folder.appending(QStringLiteral("enviado.mov")), false, 1, qv::WallClock::now(), {}});
    });
}

void BM_Relocate(benchmark::State& state)
{
    const PhonePath from({kStorageName, QStringLiteral("DCIM"), QStringLiteral("Pasta 500")});
    const PhonePath to({kStorageName, QStringLiteral("DCIM"), QStringLiteral("Renomeada")});
    benchMutation(state, [&](DeviceCatalog& c) { c.relocate(from, to); });
}

void BM_Forget(benchmark::State& state)
{
    const PhonePath gone({kStorageName, QStringLiteral("DCIM"), QStringLiteral("Pasta 500")});
    benchMutation(state, [&gone](DeviceCatalog& c) { c.forget(gone); });
}

void BM_AllObjects(benchmark::State& state)
{
    qv::bench::sideBySide(
        state, [] { benchmark::DoNotOptimize(benchLoaded().allObjects()); }, benchFloor);
}

}  // namespace

BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relocate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Forget)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllObjects)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
