// A ruler's paint of its whole length against the paint of one pointer-marker strip, at the lowest and the
// highest zoom, and the scroll view's handling of one zooming wheel event. Runs offscreen; compare against the
// 16.7 ms of one frame at 60 Hz, and the marker strip against the whole ruler.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include "Goals.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintScrollView.h"
#include "PaintApp/RulerView.h"
#include "PaintCore/Canvas.h"
#include "PaintText/QtTextRenderer.h"

namespace {

using namespace qv::paint;
using qv::paintapp::CanvasView;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintScrollView;
using qv::paintapp::RulerView;

/// A 4096 × 4096 canvas in a 1440 × 900 scroll view with both rulers.
struct Window {
    explicit Window(int permille)
        : document(Canvas(4096, 4096, RGBA::white), 50, renderer), horizontal(new RulerView(Qt::Horizontal)),
          vertical(new RulerView(Qt::Vertical))
    {
        view.resize(1440, 900);
        view.setRulers(horizontal, vertical);
        view.setRulersVisible(true);
        canvas = new CanvasView(&document);
        canvas->setZoom(ZoomLevel{permille});
        view.setWidget(canvas);
        horizontal->setClientView(canvas);
        vertical->setClientView(canvas);
        view.show();
        QCoreApplication::processEvents();
    }
    qv::painttext::QtTextRenderer renderer;
    PaintDocument document;
    PaintScrollView view;
    RulerView* horizontal;
    RulerView* vertical;
    CanvasView* canvas = nullptr;
};

void paintRuler(benchmark::State& state, bool stripOnly)
{
    Window window(int(state.range(0)));
    RulerView* ruler = window.horizontal;
    ruler->setCursorPixel(100);
    QImage target(ruler->size(), QImage::Format_ARGB32_Premultiplied);
    const QRegion area = stripOnly ? QRegion(ruler->markerStrip(100).toAlignedRect()) : QRegion(ruler->rect());
    for (auto _ : state)
        ruler->render(&target, QPoint(), area);
}

void BM_RulerWholeLength(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"time_ms", qv::bench::kFrameMs}});
    paintRuler(state, false);
}

void BM_RulerMarkerStrip(benchmark::State& state)
{
    qv::bench::declare(state, "BM_RulerWholeLength/" + std::to_string(state.range(0)));
    paintRuler(state, true);
}

void BM_ZoomingWheelEvent(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"time_ms", qv::bench::kFrameMs}});
    Window window(1000);
    QWidget* viewport = window.view.viewport();
    qint64 steps = 0;
    QObject::connect(&window.view, &PaintScrollView::zoomStepsRequested, [&](int n, QPointF) { steps += n; });
    const QPointF at(200, 200);
    const QPointF global = viewport->mapToGlobal(at);
    for (auto _ : state) {
        QWheelEvent event(at, global, QPoint(0, 7), QPoint(0, 7), Qt::NoButton, Qt::ControlModifier, Qt::ScrollUpdate,
                          false);
        QApplication::sendEvent(viewport, &event);
    }
    benchmark::DoNotOptimize(steps);
}

BENCHMARK(BM_RulerWholeLength)->Arg(100)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RulerMarkerStrip)->Arg(100)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomingWheelEvent)->Unit(benchmark::kMicrosecond);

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
