// A whole-canvas transform of a 10000×10000 image through the paint window's `run` (busy state, progress panel,
// snapshot to a worker, canvas replacement and its undo step) against `Transforms` alone, in the same run: a
// quarter turn and a smooth scaling to 7000×7000. The pairs should stay close; what `run` adds is two copies of
// the picture and the undo record. Widgets offscreen; a Release build, several GB of memory:
//   PaintTransformBench --benchmark_min_time=1
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>

#include "Goals.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintCore/Transforms.h"
#include "PaintText/QtTextRenderer.h"

namespace {

using namespace qv::paint;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintWindowController;

constexpr qint64 kSide = 10000;
constexpr PixelSize kScaled{7000, 7000};

Canvas picture()
{
    Canvas canvas(kSide, kSide, RGBA::white);
    for (qint64 y = 0; y < kSide; y += 97)
        for (qint64 x = 0; x < kSide; ++x)
            canvas.setPixel(x, y, RGBA{30, 60, 200, 255});
    return canvas;
}

void throughRun(benchmark::State& state, const std::function<Canvas(const Canvas&)>& transform,
                std::optional<PixelSize> target)
{
    const qv::painttext::QtTextRenderer renderer;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh window each round, so every run starts from the same picture with an empty history.
        auto controller = std::make_unique<PaintWindowController>(
            std::make_unique<PaintDocument>(picture(), 1, renderer), PaintSettings{});
        state.ResumeTiming();
        controller->run(QStringLiteral("Bench"), target, transform);
        while (controller->isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        benchmark::DoNotOptimize(controller->document().canvas().width());
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
}

void alone(benchmark::State& state, const std::function<Canvas(const Canvas&)>& transform)
{
    const Canvas canvas = picture();
    for (auto _ : state) {
        const Canvas result = transform(canvas);
        benchmark::DoNotOptimize(result.width());
    }
}

Canvas rotate(const Canvas& c)
{
    return Transforms::rotate(c, 90);
}

Canvas scale(const Canvas& c)
{
    return Transforms::scale(c, kScaled, true);
}

void BM_RotateThroughRun(benchmark::State& state)
{
    qv::bench::declare(state, "BM_RotateTransformsAlone");
    throughRun(state, rotate, std::nullopt);
}
void BM_RotateTransformsAlone(benchmark::State& state)
{
    alone(state, rotate);
}
void BM_SmoothScaleThroughRun(benchmark::State& state)
{
    qv::bench::declare(state, "BM_SmoothScaleTransformsAlone");
    throughRun(state, scale, kScaled);
}
void BM_SmoothScaleTransformsAlone(benchmark::State& state)
{
    alone(state, scale);
}

BENCHMARK(BM_RotateThroughRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RotateTransformsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmoothScaleThroughRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmoothScaleTransformsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
