// The paint document's own cost: a 2,000-event brush stroke and a whole-canvas fill on a 4000×3000 canvas, once
// through PaintDocument (routing, reports, undo commits) and once sent straight to the tools, in the same run.
// The two of each pair should be close. Runs under the offscreen platform; a Release build:
//   PaintAppBench --benchmark_min_time=1
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "Goals.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/BrushTool.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintText/QtTextRenderer.h"

namespace {

using namespace qv::paint;
using qv::paintapp::PaintDocument;
using qv::painttext::QtTextRenderer;

constexpr qint64 kWidth = 4000;
constexpr qint64 kHeight = 3000;
constexpr int kEvents = 2000;
constexpr RGBA kRed{200, 30, 30, 255};
constexpr RGBA kBlue{30, 30, 200, 255};

PixelPoint strokePoint(int i)
{
    return {100 + i * (kWidth - 200) / kEvents, kHeight / 2 + qint64(std::lround(1000 * std::sin(i / 160.0)))};
}

ToolContext brushContext(int round)
{
    ToolContext context;
    context.brushSize = 16;
    context.primary = round % 2 ? kRed : kBlue;
    return context;
}

void BM_StrokeThroughDocument(benchmark::State& state)
{
    qv::bench::declare(state, "BM_StrokeStraightToTheTool");
    const QtTextRenderer renderer;
    PaintDocument doc(Canvas(kWidth, kHeight, RGBA::white), 10, renderer);
    qint64 reports = 0;
    QObject::connect(&doc, &PaintDocument::damage, [&](const PixelRect&) { ++reports; });
    doc.selectTool(PaintToolKind::brush);
    int round = 0;
    for (auto _ : state) {
        doc.setContext(brushContext(round++));
        doc.mouseDown(strokePoint(0), false, 1);
        for (int i = 1; i < kEvents - 1; ++i)
            doc.mouseDragged(strokePoint(i));
        doc.mouseUp(strokePoint(kEvents - 1));
    }
    benchmark::DoNotOptimize(reports);
}

void BM_StrokeStraightToTheTool(benchmark::State& state)
{
    Canvas canvas(kWidth, kHeight, RGBA::white);
    PaintUndoStack undo(10);
    BrushTool brush;
    int round = 0;
    for (auto _ : state) {
        const ToolContext context = brushContext(round++);
        brush.handle(ToolEvent::down(strokePoint(0).x, strokePoint(0).y), canvas, undo, context);
        for (int i = 1; i < kEvents - 1; ++i)
            brush.handle(ToolEvent::drag(strokePoint(i).x, strokePoint(i).y), canvas, undo, context);
        brush.handle(ToolEvent::up(strokePoint(kEvents - 1).x, strokePoint(kEvents - 1).y), canvas, undo, context);
        undo.commit();
    }
    benchmark::DoNotOptimize(undo.estimatedBytes());
}

void BM_FillThroughDocument(benchmark::State& state)
{
    qv::bench::declare(state, "BM_FillStraightToTheTool");
    const QtTextRenderer renderer;
    PaintDocument doc(Canvas(kWidth, kHeight, RGBA::white), 10, renderer);
    doc.selectTool(PaintToolKind::fill);
    int round = 0;
    for (auto _ : state) {
        ToolContext context = doc.context();
        context.primary = round++ % 2 ? kRed : kBlue;
        doc.setContext(context);
        doc.mouseDown({kWidth / 2, kHeight / 2}, false, 1);
        doc.mouseUp({kWidth / 2, kHeight / 2});
    }
    benchmark::DoNotOptimize(doc.generation());
}

void BM_FillStraightToTheTool(benchmark::State& state)
{
    Canvas canvas(kWidth, kHeight, RGBA::white);
    PaintUndoStack undo(10);
    FloodFillTool fill;
    ToolContext context;
    int round = 0;
    for (auto _ : state) {
        context.primary = round++ % 2 ? kRed : kBlue;
        fill.handle(ToolEvent::down(kWidth / 2, kHeight / 2), canvas, undo, context);
        fill.handle(ToolEvent::up(kWidth / 2, kHeight / 2), canvas, undo, context);
        undo.commit();
    }
    benchmark::DoNotOptimize(undo.estimatedBytes());
}

BENCHMARK(BM_StrokeThroughDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokeStraightToTheTool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillThroughDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillStraightToTheTool)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
