// The paint engine's heavy operations on a 4096 × 4096 canvas, each set against a memcpy of the canvas in the
// same run (the memory-bandwidth floor). "vs_memcpy" is the time of one operation over the time of one memcpy.
//
// Run a Release build: PaintCoreBench --benchmark_min_time=1
//
// The heap keeps freed memory for reuse (mallopt below), as a long-running paint program's heap does after its
// first strokes; otherwise every iteration would also pay the kernel for fresh pages, which on some virtual
// machines costs more than the painting itself. Pass --cold to measure with the default heap.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/ToolContext.h"
#include "PaintCore/Transforms.h"

using namespace qv::paint;

namespace {

constexpr qint64 kSide = 4096;
constexpr size_t kBytes = size_t(kSide * kSide * 4);

using Clock = std::chrono::steady_clock;

/// Seconds of one memcpy of the canvas, the best of several, measured once per run.
double memcpySeconds()
{
    static const double seconds = [] {
        std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 0);
        double best = 1e9;
        for (int i = 0; i < 15; ++i) {
            const auto start = Clock::now();
            std::memcpy(to.data(), from.data(), kBytes);
            benchmark::DoNotOptimize(to.data());
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

/// Times each iteration's work and reports its mean against the memcpy floor.
template <class Work>
void measure(benchmark::State& state, Work work)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work(state);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["vs_memcpy"] = total / double(state.iterations()) / memcpySeconds();
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 0);
    measure(state, [&](benchmark::State&) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(kBytes));
}

/// A 1,000-point stroke across the canvas: a sine wave, four pixels between points.
void strokeBenchmark(benchmark::State& state, AntialiasLevel smoothing)
{
    Canvas canvas(kSide, kSide, RGBA::white);
    ToolContext context;
    context.brushSize = 16;
    context.brushTip = BrushTip::round;
    context.antialiasing = smoothing;
    int round = 0;
    measure(state, [&](benchmark::State&) {
        context.primary = (round++ % 2) ? RGBA{200, 30, 30, 255} : RGBA{30, 30, 200, 255};
        PaintUndoStack undo(10);
        BrushTool brush;
        brush.handle(ToolEvent::down(48, 2048), canvas, undo, context);
        for (int i = 1; i < 999; ++i)
            brush.handle(ToolEvent::drag(48 + 4 * i, 2048 + qint64(std::lround(1500 * std::sin(i / 80.0)))), canvas,
                         undo, context);
        brush.handle(ToolEvent::up(48 + 4 * 999, 2048), canvas, undo, context);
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
    measure(state, [&](benchmark::State&) {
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
    Canvas canvas(kSide, kSide, RGBA::white);
    fillBenchmark(state, canvas, {2000, 2000}, RGBA::white, RGBA::black);
}

/// A random maze of three-pixel corridors between one-pixel walls (a spanning tree of 1024 × 1024 cells).
Canvas maze()
{
    constexpr qint64 cells = kSide / 4;
    Canvas canvas(kSide, kSide, RGBA::black);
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
    Canvas canvas = maze();
    fillBenchmark(state, canvas, {0, 0}, RGBA::white, RGBA{0, 128, 255, 255});
}

void BM_SmoothScaleToHalf(benchmark::State& state)
{
    Canvas canvas(kSide, kSide, RGBA::clear);
    for (qint64 y = 0; y < kSide; y += 1)
        canvas.fill({0, y, kSide, 1}, {std::uint8_t(y), std::uint8_t(y >> 4), 90, std::uint8_t(128 + (y & 127))});
    measure(state, [&](benchmark::State&) {
        Canvas half = Transforms::scale(canvas, {kSide / 2, kSide / 2}, true);
        benchmark::DoNotOptimize(half.width());
    });
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStroke1000Hard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushStroke1000Smooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillUniform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillMaze)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothScaleToHalf)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bool cold = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--cold") == 0) {
            cold = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    if (!cold) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
