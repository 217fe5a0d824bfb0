// The X11 window service against many client windows. Needs a display with an EWMH window manager: run it inside
// the test session, which builds the private server it measures against:
//
//   scripts/test-session build/bench/WindowKitX11Bench
//
// It starts tools/qv-testwin of the same build tree ($QV_TESTWIN overrides the path).
// Floors: a listing of 200 windows well under the 0.25 s bound of its one batch (it is sent whole before the
// first reply is read), and a hit test over 100 windows in a few milliseconds, since the snapping module asks
// for one on every pointer move while dragging. The hit test is measured from the stack cache (what the snapping
// module gets) and read from the server (two round trips), side by side, and from the cache again while another
// client moves a window onto the point and away between hits, which every hit must see. A frame change of a window with a
// terminal's resize increments takes the window manager's round trip like a plain window's (1.3 ms against 1.4 ms
// here; 251 ms, the whole configure bound, while the granted frame was not foreseen).

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "PeerTool.h"
#include "TestwinPath.h"

#include "PlatformX11/PixelScale.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace {

using namespace qv::windowkit;

using qv::bench::testwinPath;

/// One qv-testwin process with `count` windows, all managed by the window manager.
class Windows final {
public:
    explicit Windows(int count, const QStringList& extra = {})
    {
        m_process.start(testwinPath(), QStringList{QStringLiteral("--title"), QStringLiteral("Bench"),
                                                   QStringLiteral("--count"), QString::number(count)}
                                           + extra);
        m_process.waitForStarted();
        m_windows.reserve(count);
        const QDeadlineTimer deadline(30000);
        QByteArray pending;
        while (m_windows.size() < count && !deadline.hasExpired() && m_process.waitForReadyRead(1000)) {
            pending += m_process.readAllStandardOutput();
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.startsWith("window "))
                    m_windows.append(line.mid(7).toUInt(nullptr, 16));
            }
        }
    }
    /// Waits, bounded, until the window manager has let go of the windows, whose numbers the next client gets.
    ~Windows()
    {
        m_process.kill();
        m_process.waitForFinished();
        auto connection = X11WindowConnection::open();
        const QDeadlineTimer deadline(30000);
        while (connection && !deadline.hasExpired()) {
            const auto clients = WindowDetailsReader::cardinals(*connection, connection->root(),
                                                                connection->atom(X11Atom::NetClientList), 65536);
            if (!clients || std::none_of(m_windows.cbegin(), m_windows.cend(), [&clients](quint32 w) {
                    return clients->contains(w);
                }))
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }

    const QList<quint32>& windows() const { return m_windows; }

    /// Every window managed, bounded. X11 hands a new client the window numbers of one that just left, and the
    /// window manager may still list those old windows: only frame extents set on the new windows tell.
    bool waitUntilManaged(X11WindowConnection& connection) const
    {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const auto clients = WindowDetailsReader::cardinals(connection, connection.root(),
                                                                connection.atom(X11Atom::NetClientList), 65536);
            const bool managed = clients && std::all_of(m_windows.cbegin(), m_windows.cend(), [&](quint32 w) {
                                     return clients->contains(w)
                                            && WindowDetailsReader::cardinals(
                                                connection, w, connection.atom(X11Atom::NetFrameExtents), 4);
                                 });
            if (managed)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }

private:
    QProcess m_process;
    QList<quint32> m_windows;
};

std::unique_ptr<X11WindowService> serviceWith(benchmark::State& state, int count, std::unique_ptr<Windows>& windows,
                                              const QStringList& extra = {})
{
    auto service = X11WindowService::create(PixelScale(1.0));
    if (!service) {
        state.SkipWithError("no X display: run inside scripts/test-session");
        return nullptr;
    }
    windows = std::make_unique<Windows>(count, extra);
    if (windows->windows().size() != count || !windows->waitUntilManaged(service->connection())) {
        state.SkipWithError("the test windows did not come up");
        return nullptr;
    }
    return service;
}

void BM_Listing(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"time_ms", 250}});
    std::unique_ptr<Windows> windows;
    const auto service = serviceWith(state, int(state.range(0)), windows);
    if (!service)
        return;
    // The fewest windows a listing held: a listing that ran out of its bound lists fewer.
    qsizetype fewest = std::numeric_limits<qsizetype>::max();
    for (auto _ : state) {
        const QList<WindowInfo> listing = service->windows();
        fewest = std::min(fewest, listing.size());
        benchmark::DoNotOptimize(listing);
    }
    state.counters["fewest"] = double(fewest);
}
BENCHMARK(BM_Listing)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

/// A hit test over the back-most test window, so that the whole stack lies in front of it.
template <bool cached>
void BM_WindowFrameAt(benchmark::State& state)
{
    if (cached)
        qv::bench::declare(state, "BM_WindowFrameAt/uncached/" + std::to_string(state.range(0)));
    std::unique_ptr<Windows> windows;
    const auto service = serviceWith(state, int(state.range(0)), windows);
    if (!service)
        return;
    const auto back = service->frame(service->windows().constLast().handle);
    const QPointF point = back ? back->center() : QPointF(720, 450);
    for (auto _ : state) {
        if constexpr (cached)
            benchmark::DoNotOptimize(service->windowFrameAt(point));
        else
            benchmark::DoNotOptimize(service->freshWindowFrameAt(point));
    }
}
BENCHMARK(BM_WindowFrameAt<true>)->Name("BM_WindowFrameAt/cached")->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowFrameAt<false>)->Name("BM_WindowFrameAt/uncached")->Arg(100)->Unit(benchmark::kMicrosecond);

/// The cached hit test while another client moves the front-most test window onto the point and away between hits,
/// so that every hit has a stack change to take in: timed alone, beside the read from the server after the same
/// move (x_fresh). "stale" counts the hits that did not see the move (the cache answered for the old stack).
void BM_WindowFrameAtAfterAMove(benchmark::State& state)
{
    std::unique_ptr<Windows> windows;
    const auto service = serviceWith(state, int(state.range(0)), windows);
    if (!service)
        return;
    // The mover: a client of its own, whose moves reach the measured service only as events.
    auto mover = X11WindowService::create(PixelScale(1.0));
    if (!mover) {
        state.SkipWithError("no second connection");
        return;
    }
    const QList<WindowInfo> listing = service->windows();
    const auto back = service->frame(listing.constLast().handle);
    const QPointF point = back ? back->center() : QPointF(720, 450);
    std::optional<WindowHandle> front;
    for (const WindowInfo& info : mover->windows())
        if (info.handle.id == listing.constFirst().handle.id)
            front = info.handle;
    if (!front) {
        state.SkipWithError("the front test window is not listed");
        return;
    }
    const QRectF frames[] = {QRectF(point.x() - 150, point.y() - 100, 300, 200), QRectF(5, 5, 120, 90)};
    benchmark::DoNotOptimize(service->windowFrameAt(point));
    qint64 step = 0;
    qint64 stale = 0;
    double cached = 0;
    double fresh = 0;
    for (auto _ : state) {
        const bool onThePoint = step++ % 2 == 0;
        if (!mover->setFrame(frames[onThePoint ? 0 : 1], *front)) {
            state.SkipWithError("the window manager did not move the window");
            return;
        }
        auto start = qv::bench::Clock::now();
        const auto hit = service->windowFrameAt(point);
        const double elapsed = qv::bench::seconds(qv::bench::Clock::now() - start);
        const bool sawIt = hit && hit->handle.id == front->id;
        stale += sawIt == onThePoint ? 0 : 1;
        start = qv::bench::Clock::now();
        benchmark::DoNotOptimize(service->freshWindowFrameAt(point));
        fresh += qv::bench::seconds(qv::bench::Clock::now() - start);
        cached += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["stale"] = double(stale);
    state.counters["x_fresh"] = fresh > 0 ? cached / fresh : 0;
}
BENCHMARK(BM_WindowFrameAtAfterAMove)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

/// One snap's frame change, back and forth between two frames, for a plain window (0) and for one with a terminal's
/// resize increments (1), whose granted frame is never the one asked for: both should take the window manager's
/// round trip, never the configure bound.
void BM_SetFrame(benchmark::State& state)
{
    const bool cells = state.range(0) != 0;
    std::unique_ptr<Windows> windows;
    const auto service = serviceWith(state, 1, windows,
                                     cells ? QStringList{QStringLiteral("--resize-inc"), QStringLiteral("7x13"),
                                                         QStringLiteral("--base-size"), QStringLiteral("4x6")}
                                           : QStringList{});
    if (!service)
        return;
    std::optional<WindowHandle> handle;
    for (const WindowInfo& info : service->windows())
        if (info.handle.id == windows->windows().first())
            handle = info.handle;
    if (!handle) {
        state.SkipWithError("the test window is not listed");
        return;
    }
    const QRectF frames[] = {QRectF(100, 120, 421, 263), QRectF(520, 130, 330, 305)};
    qint64 step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(service->setFrame(frames[step++ % 2], *handle));
}
BENCHMARK(BM_SetFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
