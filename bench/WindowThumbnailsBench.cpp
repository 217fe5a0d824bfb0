// Window thumbnails: capture, scaling and the cache. The capture benchmarks need a display with an EWMH window
// manager: run them inside the test session (the cache ones run anywhere):
//
//   scripts/test-session build/bench/WindowThumbnailsBench
//
// It starts tools/qv-testwin of the same build tree ($QV_TESTWIN overrides the path).
// Floors: a 1440x900 window captured and scaled to a 320x240 box in a few times the cost of copying its bytes once
// (MIT-SHM), since the switcher captures what is out of date while its panel opens; a batch of 20 windows well
// inside the 0.4 s between passing-capture batches; cache operations at hash-map speed, within a small factor of
// plain lookups (the agent's cache holds 512 entries).

#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <random>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QProcess>

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "TestwinPath.h"

#include "PlatformX11/PixelScale.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowCapturer.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace {

using namespace qv::windowkit;

using qv::bench::testwinPath;

/// A qv-testwin process whose windows are all managed, and the service that sees them; skips without a display.
struct Desktop {
    Desktop(benchmark::State& state, const QStringList& arguments, int count)
    {
        service = X11WindowService::create(PixelScale(1.0));
        if (!service) {
            state.SkipWithError("no X display: run inside scripts/test-session");
            return;
        }
        process.start(testwinPath(), arguments + QStringList{QStringLiteral("--count"), QString::number(count)});
        const QDeadlineTimer deadline(30000);
        QByteArray pending;
        while (windows.size() < count && !deadline.hasExpired() && process.waitForReadyRead(1000)) {
            pending += process.readAllStandardOutput();
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.startsWith("window "))
                    windows.append(line.mid(7).toUInt(nullptr, 16));
            }
        }
        X11WindowConnection& connection = service->connection();
        while (!deadline.hasExpired()) {
            const auto clients = WindowDetailsReader::cardinals(connection, connection.root(),
                                                                connection.atom(X11Atom::NetClientList), 65536);
            if (windows.size() == count && clients && std::all_of(windows.cbegin(), windows.cend(), [&](quint32 w) {
                    return clients->contains(w)
                           && WindowDetailsReader::cardinals(connection, w, connection.atom(X11Atom::NetFrameExtents),
                                                             4);
                }))
                return;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        state.SkipWithError("the test windows did not come up");
        service.reset();
    }
    ~Desktop()
    {
        process.kill();
        process.waitForFinished();
    }

    std::unique_ptr<X11WindowService> service;
    QProcess process;
    QList<quint32> windows;
};

const QStringList kFullScreen{QStringLiteral("--geometry"), QStringLiteral("1440x900+0+0"),
                              QStringLiteral("--split-fill"), QStringLiteral("c08040")};

/// Capture and scale of one 1440x900 window (with its frame) to a 320x240 box, on this thread.
template <bool sharedMemory>
void BM_CaptureAndScale(benchmark::State& state)
{
    qv::bench::declare(state, "BM_CopyWindowBytes");
    Desktop desktop(state, kFullScreen, 1);
    if (!desktop.service)
        return;
    const auto frame = desktop.service->topLevelOf(desktop.windows.first());
    X11WindowCapturer capturer({}, sharedMemory);
    QImage image;
    for (auto _ : state) {
        image = capturer.capture(*frame, QSizeF(320, 240), 1.0);
        benchmark::DoNotOptimize(image);
    }
    if (image.isNull())
        state.SkipWithError("nothing was captured");
    state.counters["width"] = image.width();
    state.counters["height"] = image.height();
}
BENCHMARK(BM_CaptureAndScale<true>)->Name("CaptureAndScale/shm")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureAndScale<false>)->Name("CaptureAndScale/GetImage")->Unit(benchmark::kMillisecond);

/// The floor of the two above: copying the bytes of a 1440x900 window once.
void BM_CopyWindowBytes(benchmark::State& state)
{
    const std::size_t bytes = 1440 * 900 * 4;
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(bytes));
}
BENCHMARK(BM_CopyWindowBytes)->Unit(benchmark::kMillisecond);

/// What a passing-capture batch costs: one refresh and 20 captures through the provider's own thread.
void BM_CaptureBatch(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"time_ms", 400}});
    Desktop desktop(state, {QStringLiteral("--geometry"), QStringLiteral("640x480")}, 20);
    if (!desktop.service)
        return;
    ScreenCaptureThumbnails provider(*desktop.service);
    int captured = 0;
    for (auto _ : state) {
        (void)provider.refreshShareableWindows();
        captured = 0;
        for (const quint32 window : std::as_const(desktop.windows)) {
            auto done = std::make_shared<std::promise<QImage>>();
            auto result = done->get_future();
            (void)provider.thumbnail(WindowHandle(window, 0), QSizeF(200, 150)).then([done](const QImage& image) {
                done->set_value(image);
            });
            // One at a time, as the passing capture asks.
            if (!result.get().isNull())
                ++captured;
        }
    }
    state.counters["captured"] = captured;
}
BENCHMARK(BM_CaptureBatch)->Unit(benchmark::kMillisecond);

/// 100,000 operations over 1024 windows: half stores, half fresh reads, in a fixed random order.
struct CacheScript {
    CacheScript()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<quint32> id(0, 1023);
        for (int i = 0; i < 100000; ++i)
            operations.append({id(random), (random() & 1) != 0});
    }
    struct Operation {
        quint32 id;
        bool store;
    };
    QList<Operation> operations;
};

void BM_CacheMixed(benchmark::State& state)
{
    qv::bench::declare(state, "BM_HashMapMixed");
    const CacheScript script;
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    int hits = 0;
    for (auto _ : state) {
        ThumbnailCache cache(30, std::numeric_limits<double>::infinity(), 512, ThumbnailCache::defaultMaxBytes);
        hits = 0;
        double now = 0;
        for (const auto& op : script.operations) {
            now += 0.001;
            if (op.store)
                cache.store(image, WindowHandle(op.id, 1), now);
            else if (!cache.fresh(WindowHandle(op.id, 1), now).isNull())
                ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_CacheMixed)->Unit(benchmark::kMillisecond);

/// The floor: the same keys stored into and looked up in a plain hash map.
void BM_HashMapMixed(benchmark::State& state)
{
    const CacheScript script;
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    int hits = 0;
    for (auto _ : state) {
        QHash<quint32, QImage> map;
        hits = 0;
        for (const auto& op : script.operations) {
            if (op.store)
                map.insert(op.id, image);
            else if (map.contains(op.id))
                ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_HashMapMixed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
