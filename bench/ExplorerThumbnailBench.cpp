// 200 twelve-megapixel JPEGs (4000 × 3000) through the thumbnail store at 128 points over the production generator
// (eight generations at once, as the views make it), against a plain scaled QImageReader read of the same files
// (the same 256-pixel box, eight at once on the same pool) in the same iteration. Reports per_file_ms, the reader's
// reader_ms (the whole batch) and x_reader. The files are made once, before timing. Run:
//   ExplorerThumbnailBench --benchmark_min_time=1
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include "ExplorerImageIO/QuickLookThumbnails.h"
#include "ExplorerImageIO/ThumbnailStore.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace {

using namespace qv::explorer;

constexpr int kFiles = 200;
constexpr int kSize = 128;

struct Files {
    QTemporaryDir dir;
    QStringList paths;

    Files()
    {
        // A photograph-like picture: smooth gradients with detail, so the encoder has real work.
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x / 16) & 0xFF, (y / 12) & 0xFF, ((x * y) >> 10) & 0xFF);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "jpeg", 85);
        for (int i = 0; i < kFiles; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo-%1.jpg").arg(i));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            paths.append(path);
        }
    }
};

Files& files()
{
    static Files made;
    return made;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void TwoHundredPhotosThroughTheStore(benchmark::State& state)
{
    const QStringList& paths = files().paths;
    double storeTotal = 0;
    double readerTotal = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            ThumbnailStore store(std::make_shared<QuickLookThumbnails>(), 500, 64 << 20, 8);
            std::vector<QFuture<QImage>> requests;
            for (const QString& path : paths) {
                FileEntry entry;
                entry.id = path;
                requests.push_back(store.request(entry, kSize));
            }
            for (auto& request : requests)
                benchmark::DoNotOptimize(request.result());
        }
        const auto middle = std::chrono::steady_clock::now();
        QThreadPool pool;
        pool.setMaxThreadCount(8);
        QtConcurrent::blockingMap(&pool, paths, [](const QString& path) {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            reader.setScaledSize(size.scaled(2 * kSize, 2 * kSize, Qt::KeepAspectRatio));
            benchmark::DoNotOptimize(reader.read());
        });
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(seconds(middle - start));
        storeTotal += seconds(middle - start);
        readerTotal += seconds(end - middle);
    }
    const double n = double(state.iterations());
    state.counters["per_file_ms"] = benchmark::Counter(storeTotal * 1000 / n / kFiles);
    state.counters["reader_ms"] = benchmark::Counter(readerTotal * 1000 / n);
    state.counters["x_reader"] = benchmark::Counter(storeTotal / readerTotal);
}

BENCHMARK(TwoHundredPhotosThroughTheStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
