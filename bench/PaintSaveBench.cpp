// Saving a 24-megapixel image through the paint window's save routine (questions, snapshot, encode and write on the
// I/O pool, the document's updates) against PaintImageIO::encode plus a plain file write of the same pixels in the
// same run, with the longest time the window's thread went without turning its event loop (longest_wait_ms: a
// JPEG or BMP save scans for transparency first); and the every-pixel transparency scan of an opaque 10000 × 10000 canvas against a memcpy of it.

#include <benchmark/benchmark.h>

#include <cstring>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>

#include "Goals.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PixelImage.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/TransparencyScan.h"
#include "PaintCore/Canvas.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWaitMeter.h"

namespace {

using namespace qv::paint;
using qv::image::PixelImage;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintWindowController;

const ImageFormat kFormats[] = {ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp};

/// An opaque 6000 × 4000 gradient with some structure, so that neither codec meets a flat image.
Canvas photo()
{
    Canvas canvas(6000, 4000, RGBA::white);
    for (qint64 y = 0; y < canvas.height(); ++y)
        for (qint64 x = 0; x < canvas.width(); ++x)
            canvas.setPixel(
                x, y,
                RGBA{std::uint8_t(x * 255 / 6000), std::uint8_t(y * 255 / 4000), std::uint8_t((x ^ y) & 0xff), 255});
    return canvas;
}

QString target(ImageFormat format)
{
    static QTemporaryDir dir;
    switch (format) {
    case ImageFormat::png:
        return dir.filePath(QStringLiteral("saved.png"));
    case ImageFormat::bmp:
        return dir.filePath(QStringLiteral("saved.bmp"));
    default:
        return dir.filePath(QStringLiteral("saved.jpg"));
    }
}

void BM_SaveThroughTheWindow(benchmark::State& state)
{
    qv::bench::declare(state, "BM_EncodeAndWrite/" + std::to_string(state.range(0)),
                       {{"longest_wait_ms", qv::bench::kWindowWaitMs}});
    const ImageFormat format = kFormats[state.range(0)];
    const qv::painttext::QtTextRenderer renderer;
    PaintWindowController controller(std::make_unique<PaintDocument>(photo(), 50, renderer), PaintSettings{});
    controller.setProgressDelay(std::nullopt);
    const PaintWindowController::SaveDestination destination{QUrl::fromLocalFile(target(format)), format};
    qv::bench::PaintWaitMeter meter;
    for (auto _ : state) {
        meter.start();
        bool done = false;
        bool saved = false;
        (void)[](PaintWindowController * c, PaintWindowController::SaveDestination d, bool* s, bool* f)->QCoro::Task<>
        {
            *s = co_await c->performSave(d);
            *f = true;
        }
        (&controller, destination, &saved, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        meter.stop();
        if (!saved)
            state.SkipWithError("the image was not saved");
    }
    state.counters["longest_wait_ms"] = benchmark::Counter(meter.longestMs());
}

void BM_EncodeAndWrite(benchmark::State& state)
{
    const ImageFormat format = kFormats[state.range(0)];
    const PixelImage image = PixelImage::snapshot(photo());
    for (auto _ : state) {
        auto bytes = qv::image::PaintImageIO::encode(image, format, 0.9, std::nullopt);
        QFile file(target(format));
        if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
            state.SkipWithError("not written");
    }
}

void BM_TransparencyScan(benchmark::State& state)
{
    qv::bench::declare(state, "BM_CopyTheCanvas");
    const PixelImage image = PixelImage::snapshot(Canvas(10000, 10000, RGBA::white));
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::paintapp::TransparencyScan::hasTransparency(image));
}

void BM_CopyTheCanvas(benchmark::State& state)
{
    const PixelImage image = PixelImage::snapshot(Canvas(10000, 10000, RGBA::white));
    std::vector<std::uint8_t> copy(image.bytes().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.bytes().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_SaveThroughTheWindow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeAndWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransparencyScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTheCanvas)->Unit(benchmark::kMillisecond);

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
