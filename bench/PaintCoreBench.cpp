// The paint engine's heavy operations on canvases of 1024, 2048 and 4096 pixels a side (the maze fill up to 8192),
// each set against a memcpy of the canvas in the same run (the memory-bandwidth floor). "vs_memcpy" is the time of
// one operation over the time of one memcpy of the same canvas.
//
// Run a Release build: PaintCoreBench --benchmark_min_time=1
//
// Every case runs twice. fresh:0 measures on a warm heap: freed memory is kept for reuse (mallopt below) and
// one untimed round runs first, as in a paint program after its first strokes. fresh:1 measures what the
// program meets with large blocks, which the C library hands back to the kernel when freed: every iteration
// gets its memory as new pages (the undo capture's kept pages are given back to the kernel too, as at a program's
// first stroke). Its floor is timed in every iteration, right after the operation: a memcpy of the canvas's bytes
// into new pages taken as the program takes its large blocks (PixelPages, huge pages where the kernel has them).
// Before each side every kept page goes back to the kernel, after as many new pages as the canvas has bytes were
// touched (untimed), so both sides pay the same faults for the same kind of pages and neither pays a virtual
// machine's host for memory the guest gave back a while ago; where the machine turns slow or fast during the run,
// both sides see it. A fresh iteration of a canvas up to 4096 pixels a side takes three such rounds, so that a
// figure is never one sample. "vs_fresh_floor" is the sum of the
// operation's times over the sum of the floor's, "fresh_floor_ms" the floor's mean and "fresh_floor" that mean
// over the warm memcpy. "ns_per_px" is the time per canvas pixel, which a linear cost keeps across sides.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "Goals.h"
#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PixelPages.h"
#include "PaintCore/ToolContext.h"
#include "PaintCore/Transforms.h"

using namespace qv::paint;

namespace {

using Clock = std::chrono::steady_clock;

size_t canvasBytes(qint64 side)
{
    return size_t(side * side * 4);
}

/// Settings of the C library's heap: blocks above 128 KiB from and back to the kernel (its defaults before it
/// adapts), or everything kept for reuse.
void useFreshHeap(bool fresh)
{
    mallopt(M_MMAP_THRESHOLD, fresh ? 128 * 1024 : 1 << 30);
    mallopt(M_TRIM_THRESHOLD, fresh ? 128 * 1024 : 1 << 30);
    if (fresh)
        malloc_trim(0);
}

/// Seconds of one memcpy of a canvas into a warm buffer, the best of several, measured once per side and run.
double memcpySeconds(qint64 side)
{
    static std::map<qint64, double> cache;
    if (const auto it = cache.find(side); it != cache.end())
        return it->second;
    const size_t bytes = canvasBytes(side);
    std::vector<std::uint8_t> from(bytes, 1), warm(bytes, 0);
    double best = 1e9;
    for (int i = 0; i < 15; ++i) {
        const auto start = Clock::now();
        std::memcpy(warm.data(), from.data(), bytes);
        benchmark::DoNotOptimize(warm.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return cache[side] = best;
}

qint64 sideOf(const benchmark::State& state)
{
    return state.range(0);
}

bool freshOf(const benchmark::State& state)
{
    return state.range(1) != 0;
}

/// Gives every kept page back to the kernel, after touching as many new pages as the canvas has bytes (untimed).
/// What is measured is the process's own cost of new pages (faults, clearing): a virtual machine's host may take
/// memory the guest freed back after a while and charge its next use, far more than the faults themselves,
/// whichever side of a comparison happens to come first; pages the kernel has just freed are backed again.
void freshPages(size_t bytes)
{
    PixelPages::releaseIdle();
    malloc_trim(0);
    {
        PixelPages touched(bytes, false);
        std::memset(touched.data(), 0, bytes);
        benchmark::DoNotOptimize(touched.data());
    }
    PixelPages::releaseIdle();
}

/// Seconds of one memcpy of the canvas's bytes into new pages, taken as the program takes its large blocks after
/// every kept page went back to the kernel: the fresh floor.
/// The process's page faults so far (minor ones: new pages, no I/O).
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double freshMemcpySeconds(const std::vector<std::uint8_t>& from)
{
    freshPages(from.size());
    PixelPages to(from.size(), false);
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Times each iteration's work and reports its mean against the floors of the canvas size.
template <class Work>
void measure(benchmark::State& state, Work work)
{
    const qint64 side = sideOf(state);
    const bool fresh = freshOf(state);
    const double floor = memcpySeconds(side);
    // The floor's source: as large as the canvas, warm.
    const std::vector<std::uint8_t> from(fresh ? canvasBytes(side) : 0, 1);
    useFreshHeap(fresh);
    if (!fresh)
        work();
    // A fresh iteration takes three rounds of the operation and its floor (one past 4096 pixels a side, where a
    // round takes seconds): a large canvas's iteration would otherwise be one sample of a machine whose load comes
    // and goes.
    const int rounds = fresh ? int(std::clamp<qint64>(qint64(3) * 4096 * 4096 / (side * side), 1, 3)) : 1;
    double total = 0;
    double freshFloor = 0;
    long faults = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < rounds; ++pass) {
            if (fresh)
                freshPages(from.size());
            const long faultsBefore = pageFaults();
            const auto start = Clock::now();
            work();
            total += std::chrono::duration<double>(Clock::now() - start).count();
            faults += pageFaults() - faultsBefore;
            if (fresh)
                freshFloor += freshMemcpySeconds(from);
        }
    }
    const double samples = double(state.iterations()) * rounds;
    const double mean = total / samples;
    state.counters["vs_memcpy"] = mean / floor;
    state.counters["ns_per_px"] = mean * 1e9 / double(side * side);
    state.counters["faults"] = double(faults) / samples;
    if (fresh) {
        const double floorMean = freshFloor / samples;
        state.counters["fresh_floor_ms"] = floorMean * 1e3;
        state.counters["fresh_floor"] = floorMean / floor;
        state.counters["vs_fresh_floor"] = total / freshFloor;
    }
    useFreshHeap(false);
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = canvasBytes(sideOf(state));
    std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
    measure(state, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(bytes));
}

/// A 1,000-point stroke across the canvas: a sine wave over three quarters of its height, a thousandth of its
/// width between points.
void strokeBenchmark(benchmark::State& state, AntialiasLevel smoothing)
{
    const qint64 side = sideOf(state);
    const auto at = [side](qint64 x4096) { return x4096 * side / 4096; };
    Canvas canvas(side, side, RGBA::white);
    ToolContext context;
    context.brushSize = 16;
    context.brushTip = BrushTip::round;
    context.antialiasing = smoothing;
    int round = 0;
    measure(state, [&] {
        context.primary = (round++ % 2) ? RGBA{200, 30, 30, 255} : RGBA{30, 30, 200, 255};
        PaintUndoStack undo(10);
        BrushTool brush;
        brush.handle(ToolEvent::down(at(48), at(2048)), canvas, undo, context);
        for (int i = 1; i < 999; ++i)
            brush.handle(ToolEvent::drag(at(48 + 4 * i), at(2048 + qint64(std::lround(1500 * std::sin(i / 80.0))))),
                         canvas, undo, context);
        brush.handle(ToolEvent::up(at(48 + 4 * 999), at(2048)), canvas, undo, context);
        undo.commit();
        benchmark::DoNotOptimize(undo.estimatedBytes());
    });
}

void BM_BrushStroke1000Hard(benchmark::State& state)
{
    strokeBenchmark(state, AntialiasLevel::off);
}

void BM_BrushStroke1000Smooth(benchmark::State& state)
{
    strokeBenchmark(state, AntialiasLevel::medium);
}

/// Fills alternate between two colours so every iteration fills the same region.
void fillBenchmark(benchmark::State& state, Canvas& canvas, PixelPoint seed, RGBA a, RGBA b)
{
    ToolContext context;
    int round = 0;
    measure(state, [&] {
        context.primary = (round++ % 2) ? a : b;
        PaintUndoStack undo(10);
        FloodFillTool fill;
        fill.handle(ToolEvent::down(seed.x, seed.y), canvas, undo, context);
        undo.commit();
        benchmark::DoNotOptimize(undo.estimatedBytes());
    });
}

void BM_FloodFillUniform(benchmark::State& state)
{
    Canvas canvas(sideOf(state), sideOf(state), RGBA::white);
    fillBenchmark(state, canvas, {sideOf(state) / 2, sideOf(state) / 2}, RGBA::white, RGBA::black);
}

/// A random maze of three-pixel corridors between one-pixel walls (a spanning tree of side / 4 cells squared).
Canvas maze(qint64 side)
{
    const qint64 cells = side / 4;
    Canvas canvas(side, side, RGBA::black);
    std::vector<bool> visited(size_t(cells * cells));
    std::vector<PixelPoint> stack{{0, 0}};
    visited[0] = true;
    std::mt19937 random(2024);
    const auto open = [&](qint64 cx, qint64 cy) { canvas.fill({cx * 4, cy * 4, 3, 3}, RGBA::white); };
    open(0, 0);
    while (!stack.empty()) {
        const PixelPoint c = stack.back();
        PixelPoint options[4];
        int count = 0;
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const qint64 nx = c.x + dx, ny = c.y + dy;
            if (nx >= 0 && ny >= 0 && nx < cells && ny < cells && !visited[size_t(ny * cells + nx)])
                options[count++] = {nx, ny};
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const PixelPoint n = options[random() % unsigned(count)];
        visited[size_t(n.y * cells + n.x)] = true;
        open(n.x, n.y);
        // Knock out the wall between the two cells.
        canvas.fill({std::min(c.x, n.x) * 4 + (n.x != c.x ? 3 : 0), std::min(c.y, n.y) * 4 + (n.y != c.y ? 3 : 0),
                     n.x != c.x ? 1 : 3, n.y != c.y ? 1 : 3},
                    RGBA::white);
        stack.push_back(n);
    }
    return canvas;
}

void BM_FloodFillMaze(benchmark::State& state)
{
    if (freshOf(state))
        qv::bench::declare(state, "BM_FloodFillMazeBlocksOnly/*", {{"vs_fresh_floor", 2}});
    else
        qv::bench::declare(state, "BM_FloodFillMazeBlocksOnly/*");
    Canvas canvas = maze(sideOf(state));
    fillBenchmark(state, canvas, {0, 0}, RGBA::white, RGBA{0, 128, 255, 255});
}

/// The floor of the maze fill: the same blocks, in the order the fill makes them, each copied into one buffer
/// (the pixels an undo step must keep) and filled, with no bookkeeping per block.
void BM_FloodFillMazeBlocksOnly(benchmark::State& state)
{
    Canvas canvas = maze(sideOf(state));
    // The fill's blocks, as the undo stack's patches show them before merging: one per record.
    std::vector<PixelRect> blocks;
    {
        Canvas copy = canvas.clone();
        PaintUndoStack undo(1);
        FloodFillTool fill;
        ToolContext context;
        context.primary = RGBA{0, 128, 255, 255};
        fill.handle(ToolEvent::down(0, 0), copy, undo, context);
        undo.commit();
        for (const UndoPatch& p : undo.nextUndoPatches())
            blocks.push_back(p.rect);
    }
    qint64 pixels = 0;
    for (const PixelRect& b : blocks)
        pixels += b.area();
    int round = 0;
    measure(state, [&] {
        const RGBA color = (round++ % 2) ? RGBA::white : RGBA{0, 128, 255, 255};
        // Allocated here, as the undo capture allocates: on a fresh heap, these are new pages every time.
        std::unique_ptr<std::uint8_t[]> saved = std::make_unique_for_overwrite<std::uint8_t[]>(size_t(pixels) * 4);
        std::uint8_t* out = saved.get();
        for (const PixelRect& b : blocks) {
            out += canvas.copyBytes(b, {out, size_t(b.area()) * 4});
            canvas.fill(b, color);
        }
        benchmark::DoNotOptimize(saved.get());
    });
}

void BM_SmoothScaleToHalf(benchmark::State& state)
{
    const qint64 side = sideOf(state);
    Canvas canvas(side, side, RGBA::clear);
    for (qint64 y = 0; y < side; y += 1)
        canvas.fill({0, y, side, 1}, {std::uint8_t(y), std::uint8_t(y >> 4), 90, std::uint8_t(128 + (y & 127))});
    measure(state, [&] {
        Canvas half = Transforms::scale(canvas, {side / 2, side / 2}, true);
        benchmark::DoNotOptimize(half.width());
    });
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "fresh"})->ArgsProduct({{1024, 2048, 4096}, {0, 1}})->Unit(benchmark::kMillisecond);
}

/// The maze fill's sides: up to 8192, where a cost that is not linear shows.
void mazeSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "fresh"})->ArgsProduct({{1024, 2048, 4096, 8192}, {0, 1}})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_BrushStroke1000Hard)->Apply(sizes);
BENCHMARK(BM_BrushStroke1000Smooth)->Apply(sizes);
BENCHMARK(BM_FloodFillUniform)->Apply(sizes);
BENCHMARK(BM_FloodFillMaze)->Apply(mazeSizes);
BENCHMARK(BM_FloodFillMazeBlocksOnly)->Apply(mazeSizes);
BENCHMARK(BM_SmoothScaleToHalf)->Apply(sizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
