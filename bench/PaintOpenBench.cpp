// Opening an image file in the paint window up to the adopted document (read and decode on the I/O pool, the
// awaiting task, the new document and its canvas view) against PaintImageIO::decode of the same bytes in the same
// run: what the window adds to the decoder. A 24-megapixel JPEG and a 100-megapixel PNG; widgets offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "ImageIO/PaintImageIO.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintCore/Canvas.h"
#include "PaintText/QtTextRenderer.h"

namespace {

using namespace qv::paint;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintWindowController;

struct Sample {
    const char* name;
    int width;
    int height;
    const char* format;
};
const Sample kSamples[] = {{"photo.jpg", 6000, 4000, "JPEG"}, {"poster.png", 10000, 10000, "PNG"}};

/// The sample files, made once: a gradient with some structure, so that neither codec meets a flat image.
QString folder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        for (const Sample& s : kSamples) {
            QImage image(s.width, s.height, QImage::Format_RGB32);
            for (int y = 0; y < s.height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < s.width; ++x)
                    line[x] = qRgb(x * 255 / s.width, y * 255 / s.height, (x ^ y) & 0xff);
            }
            image.save(dir.filePath(QString::fromLatin1(s.name)), s.format, 90);
        }
        return true;
    }();
    (void)made;
    return dir.path();
}

QString path(int sample)
{
    return folder() + QLatin1Char('/') + QString::fromLatin1(kSamples[sample].name);
}

void BM_OpenInTheWindow(benchmark::State& state)
{
    const qv::painttext::QtTextRenderer renderer;
    PaintWindowController controller(std::make_unique<PaintDocument>(Canvas(64, 64, RGBA::white), 50, renderer),
                                     PaintSettings{});
    controller.setProgressDelay(std::nullopt);
    const QUrl url = QUrl::fromLocalFile(path(int(state.range(0))));
    for (auto _ : state) {
        bool done = false;
        (void)[](PaintWindowController * c, QUrl u, bool* d)->QCoro::Task<>
        {
            co_await c->open(u);
            *d = true;
        }
        (&controller, url, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!controller.document().fileUrl())
            state.SkipWithError("the file did not open");
    }
}

void BM_DecodeTheSameBytes(benchmark::State& state)
{
    QFile file(path(int(state.range(0))));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no sample");
        return;
    }
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        auto image = qv::image::PaintImageIO::decode(bytes);
        benchmark::DoNotOptimize(image);
    }
}

}  // namespace

BENCHMARK(BM_OpenInTheWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeTheSameBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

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
