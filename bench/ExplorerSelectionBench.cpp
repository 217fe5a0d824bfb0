// withoutDescendants over a select-all of 50,000 items (folders with their files and nested folders, a few repeats),
// against a plain sort of the same paths in the same iteration. Reports sort_ms and x_sort. Run:
//   ExplorerSelectionBench
#include <algorithm>
#include <chrono>
#include <random>

#include <QStringList>

#include <benchmark/benchmark.h>

#include "ExplorerCore/NestedItems.h"

namespace {

constexpr int kItems = 50'000;

QStringList selection()
{
    std::mt19937 random(50000);
    QStringList paths;
    while (paths.size() < kItems) {
        const QString folder = QStringLiteral("/home/user/Pictures/%1").arg(random() % 5000);
        paths.append(folder);
        for (int i = 0, n = int(random() % 12); i < n; ++i)
            paths.append(folder + QStringLiteral("/IMG_%1.jpg").arg(random() % 100000));
        if (random() % 10 == 0)
            paths.append(folder + QStringLiteral("/sub/deeper"));
    }
    paths = paths.mid(0, kItems);
    std::shuffle(paths.begin(), paths.end(), random);
    return paths;
}

void WithoutDescendants50k(benchmark::State& state)
{
    const QStringList paths = selection();
    double ours = 0;
    double sortTotal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(qv::explorer::withoutDescendants(paths));
        const auto middle = std::chrono::steady_clock::now();
        QStringList sorted = paths;
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        ours += std::chrono::duration<double>(middle - start).count();
        sortTotal += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["sort_ms"] = benchmark::Counter(sortTotal * 1000 / double(state.iterations()));
    state.counters["x_sort"] = benchmark::Counter(ours / sortTotal);
}

BENCHMARK(WithoutDescendants50k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
