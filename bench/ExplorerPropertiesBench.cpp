// The properties window's folder tally of 200,000 files in 200 folders, from the window's creation up to its last
// model update (the tally's end reaching the model), against `FolderSize` alone and `du -s --apparent-size` on the
// same tree, all three in the same iteration, so that the window's own cost shows: x_tally is the window over the
// plain tally, x_du the window over du, tally_ms and du_ms the peers' times. Runs offscreen:
//   ExplorerPropertiesBench --benchmark_min_time=1
// The tree is made in a temporary folder at first use and removed at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderSize.h"
#include "ExplorerCore/NativePath.h"
#include "PeerTool.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;
using qv::explorerapp::PropertiesWindowController;

constexpr int kPropertiesTallyFiles = 200'000;

const QTemporaryDir& propertiesTallyFixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = qv::explorer::native(d.path());
        const char bytes[64] = {};
        for (int folder = 0; folder < 200; ++folder) {
            const QByteArray sub = base + "/d" + QByteArray::number(folder);
            ::mkdir(sub.constData(), 0755);
            for (int i = 0; i < kPropertiesTallyFiles / 200; ++i) {
                const QByteArray name = sub + "/f" + QByteArray::number(i);
                const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, bytes, size_t(i % 64));
                    ::close(fd);
                }
            }
        }
        return d;
    }();
    return dir;
}

void WindowTallyAgainstFolderSizeAndDu(benchmark::State& state)
{
    const QString root = propertiesTallyFixture().path();
    auto fs = std::make_shared<DiskFileSystem>();
    double window = 0, plain = 0, du = 0;
    for (auto _ : state) {
        PropertiesWindowController::Services services;
        services.fs = fs;
        services.dialogs = std::make_shared<qv::explorerapp::RecordingExplorerDialogs>();
        services.defaultApplication = [](const QString&) { return std::pair<QString, bool>{QString(), false}; };
        const auto start = Clock::now();
        PropertiesWindowController controller(root, services);
        QEventLoop loop;
        QObject::connect(&controller, &PropertiesWindowController::measured, &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = seconds(Clock::now() - start);
        if (controller.model().containsText().isEmpty()) {
            state.SkipWithError("the window's tally failed");
            return;
        }
        const auto plainStart = Clock::now();
        const auto tally = FolderSize::tally(root, *fs, {}, {});
        const double plainElapsed = seconds(Clock::now() - plainStart);
        if (!tally || tally->files != kPropertiesTallyFiles) {
            state.SkipWithError("the tally failed");
            return;
        }
        const double peer = runTool({"du", "-s", "--apparent-size", qv::explorer::native(root).toStdString()});
        if (peer < 0) {
            state.SkipWithError("du failed");
            return;
        }
        state.SetIterationTime(elapsed);
        window += elapsed;
        plain += plainElapsed;
        du += peer;
    }
    const double n = double(state.iterations());
    state.counters["tally_ms"] = benchmark::Counter(plain * 1000 / n);
    state.counters["du_ms"] = benchmark::Counter(du * 1000 / n);
    state.counters["x_tally"] = benchmark::Counter(window / plain);
    state.counters["x_du"] = benchmark::Counter(window / du);
}

BENCHMARK(WindowTallyAgainstFolderSizeAndDu)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
