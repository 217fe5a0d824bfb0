// The canvas view's cost per pointer event of a brush stroke (document event, composite patch, paint of the
// dirty rectangle) against a bare drawImage of the same rectangle, and one deep-zoom frame of a large canvas.
// Runs offscreen; compare against the 16.7 ms of one frame at 60 Hz.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "Goals.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintCore/Canvas.h"
#include "PaintText/QtTextRenderer.h"

namespace {

using namespace qv::paint;
using qv::paintapp::CanvasView;
using qv::paintapp::PaintDocument;

constexpr qint64 kCanvasSide = 4096;

long maxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

ZoomLevel zoomFor(int arg)
{
    // 0 stands for zoom to fit a 1440 × 900 window.
    return arg ? ZoomLevel{arg} : ZoomLevel::fitting({kCanvasSide, kCanvasSide}, QSizeF(1440, 900), 1);
}

void BM_BrushEventPatchAndPaint(benchmark::State& state)
{
    qv::bench::declare(state, "BM_DrawImageOfTheSameRectangle/" + std::to_string(state.range(0)),
                       {{"time_ms", qv::bench::kFrameMs}});
    const qv::painttext::QtTextRenderer renderer;
    PaintDocument doc(Canvas(kCanvasSide, kCanvasSide, RGBA::white), 50, renderer);
    doc.selectTool(PaintToolKind::brush);
    ToolContext context = doc.context();
    context.brushSize = 10;
    doc.setContext(context);
    CanvasView view(&doc);
    view.setZoom(zoomFor(int(state.range(0))));
    PixelRect damage;
    QObject::connect(&doc, &PaintDocument::damage, &view, [&damage](const PixelRect& r) { damage = r; });
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&target);  // the first frame builds the composite
    qint64 x = 100;
    doc.mouseDown({x, 2000}, false, 1);
    for (auto _ : state) {
        x = x < kCanvasSide - 100 ? x + 3 : 100;
        doc.mouseDragged({x, 2000 + (x % 7)});
        const QRect dirty =
            view.scale().viewRect(damage, {}).adjusted(-2, -2, 2, 2).toAlignedRect().intersected(view.rect());
        view.render(&target, dirty.topLeft(), QRegion(dirty));
    }
    doc.mouseUp({x, 2000});
}

void BM_DrawImageOfTheSameRectangle(benchmark::State& state)
{
    QImage composite{int(kCanvasSide), int(kCanvasSide), QImage::Format_ARGB32_Premultiplied};
    composite.fill(Qt::white);
    const double s = zoomFor(int(state.range(0))).factor();
    QImage target(int(kCanvasSide * s) + 8, int(kCanvasSide * s) + 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, s < 0.999999);
    qint64 x = 100;
    for (auto _ : state) {
        x = x < kCanvasSide - 100 ? x + 3 : 100;
        // A brush step of size 10 damages about 17 × 17 pixels after padding.
        const QRectF source(double(x - 8), 1990, 17, 17);
        painter.drawImage(QRectF(source.x() * s, source.y() * s, 17 * s, 17 * s), composite, source);
    }
}

void BM_DeepZoomFrameOfALargeCanvas(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"time_ms", qv::bench::kFrameMs}});
    const qv::painttext::QtTextRenderer renderer;
    PaintDocument doc(Canvas(8000, 8000, RGBA::white), 50, renderer);
    CanvasView view(&doc);
    view.setZoom(ZoomLevel{16000});
    const QRect visible(64000, 64000, 1440, 900);
    QImage target(visible.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&target, QPoint(), QRegion(visible));
    const long before = maxResidentKiB();
    for (auto _ : state)
        view.render(&target, QPoint(), QRegion(visible));
    state.counters["rssGrowthKiB"] = double(maxResidentKiB() - before);
}

BENCHMARK(BM_BrushEventPatchAndPaint)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawImageOfTheSameRectangle)->Arg(1000)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepZoomFrameOfALargeCanvas)->Unit(benchmark::kMillisecond);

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
