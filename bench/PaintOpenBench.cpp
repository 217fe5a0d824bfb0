// Opening an image file in the paint window up to the adopted document and its first frame (read and decode on the
// I/O pool, the awaiting task, the new document and its canvas view) against PaintImageIO::decode of the same bytes
// in the same run: what the window adds to the decoder. A 24-megapixel JPEG and a 100-megapixel PNG; widgets
// offscreen. Each open runs beside a peer decoding the same file (djpeg, pngtopnm), and reports the longest time
// the window's thread went without turning its event loop (longest_wait_ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "Goals.h"
#include "ImageIO/PaintImageIO.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintCore/Canvas.h"
#include "PaintText/QtTextRenderer.h"
#include "PaintWaitMeter.h"
#include "SideBySide.h"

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

/// Opens the file in the window and waits for its first frame, the event loop turning meanwhile.
bool openInTheWindow(PaintWindowController& controller, const QUrl& url, qv::bench::PaintWaitMeter& meter)
{
    bool done = false;
    meter.start();
    (void)[](PaintWindowController * c, QUrl u, bool* d)->QCoro::Task<>
    {
        co_await c->open(u);
        *d = true;
    }
    (&controller, url, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The first frame draws from the composite, wherever it was made.
    QImage frame(controller.window()->size(), QImage::Format_ARGB32_Premultiplied);
    controller.window()->render(&frame);
    QCoreApplication::processEvents();
    meter.stop();
    return controller.document().fileUrl().has_value();
}

void BM_OpenInTheWindow(benchmark::State& state)
{
    // Only the JPEG has a goal against its peer (djpeg).
    const std::string decode = "BM_DecodeTheSameBytes/" + std::to_string(state.range(0));
    if (state.range(0) == 0)
        qv::bench::declare(state, decode, {{"x_peer", 2}, {"longest_wait_ms", qv::bench::kWindowWaitMs}});
    else
        qv::bench::declare(state, decode, {{"longest_wait_ms", qv::bench::kWindowWaitMs}});
    const qv::painttext::QtTextRenderer renderer;
    PaintWindowController controller(std::make_unique<PaintDocument>(Canvas(64, 64, RGBA::white), 50, renderer),
                                     PaintSettings{});
    controller.setProgressDelay(std::nullopt);
    controller.window()->show();
    const QString file = path(int(state.range(0)));
    const QUrl url = QUrl::fromLocalFile(file);
    qv::bench::PaintWaitMeter meter;
    // The peers decode the same file to pixels and throw them away.
    std::vector<std::string> peer{"djpeg", "-outfile", "/dev/null", file.toStdString()};
    if (state.range(0) == 1)
        peer = {"pngtopnm", file.toStdString()};
    qv::bench::sideBySide(
        state, [&] { return openInTheWindow(controller, url, meter); }, [&] { return qv::bench::runTool(peer); });
    state.counters["longest_wait_ms"] = benchmark::Counter(meter.longestMs());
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

BENCHMARK(BM_OpenInTheWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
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
