// The taskbar read as a Dock against 100 managed clients that carry icon rectangles. Needs a display with an
// EWMH window manager: run it inside the test session, which builds the private server it measures against:
//
//   scripts/test-session build/bench/DockReaderBench
//
// It starts tools/qv-testwin and tools/qv-fakedock of the same build tree. Floor: one pipelined round of
// GetProperty (_NET_WM_ICON_GEOMETRY) for the same windows on a bare connection; a snapshot adds the client list,
// the window types, the owners' names and the screen layout, each batch sent whole before its first reply.

#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include "Goals.h"
#include "TestwinPath.h"

#include "PlatformX11/XcbConnection.h"
#include "WindowKitX11/EwmhDockReader.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace {

using namespace qv::windowkit;

constexpr int kClients = 100;

/// qv-testwin with `kClients` windows and a fake dock publishing a rectangle for each.
class Fixture final {
public:
    bool start(X11WindowService& service)
    {
        m_clients.start(qv::bench::testwinPath(), {QStringLiteral("--title"), QStringLiteral("DockBench"),
                                                   QStringLiteral("--count"), QString::number(kClients)});
        QByteArray pending;
        const QDeadlineTimer deadline(30000);
        while (m_windows.size() < kClients && !deadline.hasExpired() && m_clients.waitForReadyRead(1000)) {
            pending += m_clients.readAllStandardOutput();
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.startsWith("window "))
                    m_windows.append(line.mid(7).toUInt(nullptr, 16));
            }
        }
        if (m_windows.size() != kClients)
            return false;
        QStringList arguments{QStringLiteral("--geometry"), QStringLiteral("1420x48+10+852")};
        for (int i = 0; i < kClients; ++i)
            arguments << QStringLiteral("--icon") << QStringLiteral("%1=%2,4,12,40").arg(m_windows[i]).arg(14 * i);
        m_dock.start(qv::bench::testwinPath().replace(QStringLiteral("qv-testwin"), QStringLiteral("qv-fakedock")),
                     arguments);
        if (!m_dock.waitForReadyRead(30000) || !m_dock.readLine().startsWith("ready"))
            return false;
        EwmhDockReader reader(service);
        while (!deadline.hasExpired()) {
            const auto reading = reader.read();
            if (reading && reading->rootIcons.size() == kClients)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }
    ~Fixture()
    {
        m_dock.kill();
        m_clients.kill();
        m_dock.waitForFinished();
        m_clients.waitForFinished();
    }
    const QList<quint32>& windows() const { return m_windows; }

private:
    QProcess m_clients;
    QProcess m_dock;
    QList<quint32> m_windows;
};

void BM_Snapshot(benchmark::State& state)
{
    qv::bench::declare(state, "BM_IconGeometryRound");
    auto service = X11WindowService::create(PixelScale(1.0));
    if (!service) {
        state.SkipWithError("no X display: run inside scripts/test-session");
        return;
    }
    Fixture fixture;
    if (!fixture.start(*service)) {
        state.SkipWithError("the clients or the fake dock did not come up");
        return;
    }
    EwmhDockReader reader(*service);
    qsizetype fewest = kClients;
    for (auto _ : state) {
        const auto snapshot = reader.snapshot();
        fewest = std::min(fewest, snapshot ? snapshot->icons().size() : 0);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["fewestIcons"] = double(fewest);
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

/// The floor: the rectangles alone, one pipelined round on a bare connection.
void BM_IconGeometryRound(benchmark::State& state)
{
    auto service = X11WindowService::create(PixelScale(1.0));
    auto bare = X11WindowConnection::open();
    if (!service || !bare) {
        state.SkipWithError("no X display: run inside scripts/test-session");
        return;
    }
    Fixture fixture;
    if (!fixture.start(*service)) {
        state.SkipWithError("the clients or the fake dock did not come up");
        return;
    }
    const quint32 atom = bare->atom(X11Atom::NetWmIconGeometry);
    for (auto _ : state) {
        const auto values = WindowDetailsReader::cardinals(*bare, fixture.windows(), atom, 8);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_IconGeometryRound)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
