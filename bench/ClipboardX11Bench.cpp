// Reading the X11 clipboard against a floor each, in the test session (scripts/test-session): the INCR transfer of
// a 50 MB PNG through the selection reader against `xclip -o -selection clipboard -t image/png` from the same owner
// (tools/qv-clipowner, 256 KiB chunks); the capture of a 30 MB image (read, content key and previews) against
// sha256sum of the same file. Run by hand on a Release build: build/bench/ClipboardX11Bench.

#include <random>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "SideBySide.h"

namespace {

using namespace qv::clipboard;
using Clock = std::chrono::steady_clock;
using qv::bench::runTool;
using qv::bench::seconds;

QString clipownerPath()
{
    const QString override = qEnvironmentVariable("QV_CLIPOWNER");
    return override.isEmpty()
               ? QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/qv-clipowner/qv-clipowner")
               : override;
}

// A file of `size` bytes that starts like a PNG (the reader does not decode it) and an owner serving it.
struct Served {
    explicit Served(qint64 size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        std::mt19937 random(5);
        for (char& b : bytes)
            b = char(random());
        bytes.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
        path = dir.filePath(QStringLiteral("image.png"));
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        file.close();
        owner.start(clipownerPath(), {QStringLiteral("--png"), path, QStringLiteral("--chunk"),
                                      QStringLiteral("262144"), QStringLiteral("--no-map")});
        ok = ok && owner.waitForReadyRead(10000) && owner.readLine().startsWith("owner ");
    }
    ~Served()
    {
        owner.kill();
        owner.waitForFinished(5000);
    }
    QTemporaryDir dir;
    QString path;
    QProcess owner;
    bool ok = false;
};

PasteboardSnapshot readOffMainThread(SystemPasteboardReader& reader)
{
    PasteboardSnapshot s;
    std::thread worker([&] { s = reader.snapshot(); });
    worker.join();
    return s;
}

using qv::bench::sideBySide;

std::shared_ptr<SystemPasteboardReader> startReader(benchmark::State& state)
{
    auto reader = SystemPasteboardReader::start({});
    if (!reader) {
        state.SkipWithError("no X display: run inside scripts/test-session");
        return nullptr;
    }
    return *reader;
}

void IncrRead50MB(benchmark::State& state)
{
    const auto reader = startReader(state);
    if (!reader)
        return;
    Served served(50'000'000);
    if (!served.ok) {
        state.SkipWithError("qv-clipowner did not start");
        return;
    }
    sideBySide(
        state, [&] { return readOffMainThread(*reader).imageData.has_value(); },
        [] {
            return runTool({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"});
        });
    state.SetBytesProcessed(state.iterations() * 50'000'000);
}

void Capture30MB(benchmark::State& state)
{
    const auto reader = startReader(state);
    if (!reader)
        return;
    Served served(30'000'000);
    if (!served.ok) {
        state.SkipWithError("qv-clipowner did not start");
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    sideBySide(
        state,
        [&] {
            const auto item = PasteboardWatcher::item(readOffMainThread(*reader), CaptureRules{}, now);
            benchmark::DoNotOptimize(item);
            return item.has_value();
        },
        [&] {
            return runTool({"sha256sum", served.path.toStdString()});
        });
    state.SetBytesProcessed(state.iterations() * 30'000'000);
}

}  // namespace

BENCHMARK(IncrRead50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Capture30MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
