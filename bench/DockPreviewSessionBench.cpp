// The Dock preview module on the display: from the pointer coming to rest on an icon (an XTest motion, which the
// input listener sees) to the MapNotify of the panel, minus the dwell, against mapping an empty override-redirect
// window (the floor). Needs the test session, which builds the private server it measures against:
//
//   scripts/test-session build/bench/DockPreviewSessionBench
//
// It starts tools/qv-testwin, tools/qv-fakedock and tools/qvctl of the same build tree. Reports p50 and p99, as text
// or, with --benchmark_format=json (as scripts/bench runs it), as a benchmark program's JSON whose time is the p50
// and whose "vs_floor" sets the panel's p50 against the floor's. Other --benchmark_* options are accepted and
// ignored.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDwell = 0.1;

struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    ~Connection() { xcb_disconnect(c); }
};

/// Waits for a MapNotify (or UnmapNotify) of an override-redirect top-level window; its time.
std::optional<Clock::time_point> waitForMap(Connection& x, bool mapped, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(x.c)) {
            const auto type = e->response_type & 0x7f;
            bool hit = false;
            if (mapped && type == XCB_MAP_NOTIFY)
                hit = reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
            else if (!mapped && type == XCB_UNMAP_NOTIFY)
                hit = true;
            free(e);
            if (hit)
                return Clock::now();
        }
        QCoreApplication::processEvents();
    }
    return std::nullopt;
}

void moveTo(Connection& x, int px, int py)
{
    xcb_warp_pointer(x.c, XCB_NONE, x.root, 0, 0, 0, 0, int16_t(px - 1), int16_t(py));
    xcb_test_fake_input(x.c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root, int16_t(px), int16_t(py), 0);
    xcb_flush(x.c);
}

double quantile(std::vector<double> ms, double q)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
}

void report(const char* name, const std::vector<double>& ms)
{
    if (ms.empty()) {
        std::printf("%s: no samples\n", name);
        return;
    }
    std::printf("%-28s n=%zu p50=%.2f ms p99=%.2f ms\n", name, ms.size(), quantile(ms, 0.5), quantile(ms, 0.99));
}

QJsonObject jsonCase(const char* name, const std::vector<double>& ms)
{
    const double p50 = quantile(ms, 0.5);
    return QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                       {QStringLiteral("run_name"), QString::fromLatin1(name)},
                       {QStringLiteral("run_type"), QStringLiteral("iteration")},
                       {QStringLiteral("iterations"), qint64(ms.size())},
                       {QStringLiteral("real_time"), p50},
                       {QStringLiteral("cpu_time"), p50},
                       {QStringLiteral("time_unit"), QStringLiteral("ms")},
                       {QStringLiteral("p99_ms"), quantile(ms, 0.99)}};
}

void reportJson(const std::vector<double>& floor, const std::vector<double>& panel)
{
    QJsonObject panelCase = jsonCase("DockPreviewSession/rest_to_panel_map_minus_dwell", panel);
    const double floorP50 = quantile(floor, 0.5);
    if (floorP50 > 0 && !panel.empty())
        panelCase.insert(QStringLiteral("vs_floor"), quantile(panel, 0.5) / floorP50);
    const QJsonObject document{
        {QStringLiteral("context"),
         QJsonObject{{QStringLiteral("executable"), QStringLiteral("DockPreviewSessionBench")}}},
        {QStringLiteral("benchmarks"),
         QJsonArray{jsonCase("DockPreviewSession/empty_override_redirect_map", floor), panelCase}}};
    std::fputs(QJsonDocument(document).toJson().constData(), stdout);
}

// Both lines of two windows can come in one read: the text is counted, not merely found.
bool waitForText(QProcess& p, const QByteArray& text, bool stderrChannel, int times = 1)
{
    QByteArray seen;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        p.waitForReadyRead(100);
        seen += stderrChannel ? p.readAllStandardError() : p.readAllStandardOutput();
        if (seen.count(text) >= times)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--benchmark_format=json")
            json = true;
        else if (!arg.startsWith("--benchmark_")) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/");
    Connection x;
    if (xcb_connection_has_error(x.c)) {
        std::fprintf(stderr, "no display: run inside scripts/test-session\n");
        return 1;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, x.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c);

    // The floor: an empty override-redirect window mapped and unmapped.
    std::vector<double> floor;
    const xcb_window_t w = xcb_generate_id(x.c);
    const uint32_t values[] = {1};
    xcb_create_window(x.c, XCB_COPY_FROM_PARENT, w, x.root, 100, 100, 384, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        xcb_map_window(x.c, w);
        xcb_flush(x.c);
        const auto mapped = waitForMap(x, true);
        if (!mapped)
            break;
        floor.push_back(std::chrono::duration<double, std::milli>(*mapped - start).count());
        xcb_unmap_window(x.c, w);
        xcb_flush(x.c);
        (void)waitForMap(x, false);
    }
    xcb_destroy_window(x.c, w);
    xcb_flush(x.c);

    QProcess windows;
    windows.start(dir + QStringLiteral("qv-testwin/qv-testwin"),
                  {QStringLiteral("--class"), QStringLiteral("alpha"), QStringLiteral("--title"),
                   QStringLiteral("alpha"), QStringLiteral("--count"), QStringLiteral("2")});
    if (!waitForText(windows, "mapped", false, 2)) {
        std::fprintf(stderr, "qv-testwin did not come up\n");
        return 1;
    }
    QProcess dock;
    dock.start(dir + QStringLiteral("qv-fakedock/qv-fakedock"),
               {QStringLiteral("--geometry"), QStringLiteral("600x60+420+840"), QStringLiteral("--icon"),
                QStringLiteral("alpha 1=20,2,56,56"), QStringLiteral("--icon"), QStringLiteral("alpha 2=20,2,56,56")});
    if (!waitForText(dock, "ready", false)) {
        std::fprintf(stderr, "qv-fakedock did not come up\n");
        return 1;
    }
    QProcess live;
    live.start(dir + QStringLiteral("qvctl/qvctl"),
               {QStringLiteral("dock"), QStringLiteral("live"), QStringLiteral("--settings"),
                QStringLiteral(R"({"openDwell":0.1})")});
    if (!waitForText(live, "running", true)) {
        std::fprintf(stderr, "qvctl dock live did not start\n");
        return 1;
    }
    std::vector<double> panel;
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        moveTo(x, 468, 870);
        const auto mapped = waitForMap(x, true);
        if (!mapped)
            break;
        panel.push_back(std::chrono::duration<double, std::milli>(*mapped - start).count() - kDwell * 1000);
        moveTo(x, 1300, 150);
        (void)waitForMap(x, false);
    }
    if (json) {
        reportJson(floor, panel);
    } else {
        report("empty override-redirect map", floor);
        report("rest to panel map - dwell", panel);
    }
    live.kill();
    dock.kill();
    windows.kill();
    live.waitForFinished();
    dock.waitForFinished();
    windows.waitForFinished();
    return panel.empty() ? 1 : 0;
}
