// The clipboard module on the display: from its hot key to the history panel's MapNotify with 10^4 items in the
// history, against mapping an empty override-redirect window (the floor); and the resident memory the module holds
// for 10^4 items of 10 KB against their payload bytes, measured in a process of its own (this program again), since
// heap an earlier case freed would hide what the history takes. Needs a display:
//
//   scripts/test-session build/bench/ClipboardModuleBench
//
// The hot key reaches the module as the coordinator hands it over (the key grab itself is left out), and the copies
// come through an in-memory clipboard, so only the module, its store and the panel are measured.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "Clipboard/PasteboardReading.h"
#include "ClipboardX11/ClipboardModule.h"
#include "ClipboardX11/ClipboardPanel.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace {

using namespace qv;
using namespace qv::clipboard;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 10'000;
constexpr int kItemBytes = 10'240;

bool waitFor(const std::function<bool()>& condition, int ms = 60'000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

/// Every read finds the next of a numbered series of distinct texts.
class SeriesReader final : public PasteboardReading {
public:
    qint64 changeCount() const override { return count; }
    PasteboardSnapshot snapshot() override
    {
        PasteboardSnapshot s;
        s.changeCount = count;
        s.types = {QStringLiteral("UTF8_STRING")};
        QString text = QString::number(count).rightJustified(12, u'0');
        text.append(QString(kItemBytes - text.size(), u'x'));
        s.string = text;
        return s;
    }
    qint64 count = 0;
};

class NoWriter final : public PasteboardWriting {
public:
    qint64 write(const ClipboardItem&, bool) override { return 0; }
};

class NoKeystroke final : public KeystrokeSynthesizing {
public:
    bool sendPasteShortcut() override { return false; }
};

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

/// A connection of its own that hears the map and unmap of one window.
class MapWatch {
public:
    MapWatch() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~MapWatch() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection); }

    void watch(quint32 window)
    {
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_aux_sync();
    }
    /// Waits, turning Qt's loop, until the server reports `type` for `window`.
    bool waitFor(quint32 window, quint8 type)
    {
        const QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const quint8 kind = event->response_type & 0x7f;
                quint32 subject = 0;
                if (kind == XCB_MAP_NOTIFY)
                    subject = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
                else if (kind == XCB_UNMAP_NOTIFY)
                    subject = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
                free(event);
                if (kind == type && subject == window)
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return false;
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_connection_t* m_connection;
};

struct Module {
    Module()
        : settings(std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                   SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())),
          reader(std::make_shared<SeriesReader>())
    {
        ClipboardSettings s;
        s.budget = MemoryBudget{0.1, ClipboardSettings::maxCapBytes, ClipboardSettings::minCapBytes};
        s.panelOpening = PanelOpening::atCursor;
        (void)settings.save(s, ClipboardSettings::key());
        ClipboardModule::Collaborators c{settings};
        c.physicalMemory = 64ull << 30;
        c.reader = [this](qint64) -> std::optional<ClipboardModule::Reader> {
            return ClipboardModule::Reader{reader, nullptr};
        };
        c.writer = std::make_shared<NoWriter>();
        c.keystroke = std::make_shared<NoKeystroke>();
        c.panelFactory = [] { return std::make_unique<ClipboardPanel>(); };
        c.pointer = [] { return QPointF(200, 800); };
        c.pollInterval = std::chrono::milliseconds(0);
        module = std::make_unique<ClipboardModule>(c);
    }

    /// Copies until the history holds `count` items.
    bool fill(int count)
    {
        (void)module->start();
        return waitFor([&] {
            if (module->store()->items().size() >= count)
                return true;
            ++reader->count;
            return false;
        });
    }

    SettingsStore settings;
    std::shared_ptr<SeriesReader> reader;
    std::unique_ptr<ClipboardModule> module;
};

void record(benchmark::State& state, std::vector<double>& samples)
{
    std::ranges::sort(samples);
    if (samples.empty())
        return;
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

void BM_HotkeyToPanelMapped(benchmark::State& state)
{
    MapWatch watch;
    if (!watch.ok() || QGuiApplication::platformName() != u"xcb") {
        state.SkipWithError("no X display: run inside scripts/test-session");
        return;
    }
    Module m;
    if (!m.fill(kItems)) {
        state.SkipWithError("the history did not fill");
        return;
    }
    const HotkeyClaim claim = m.module->hotkeys().value(0);
    m.module->hotkeyFired(claim);
    ClipboardPanel* panel = m.module->panel();
    const quint32 window = quint32(panel->winId());
    watch.watch(window);
    m.module->hotkeyFired(claim);
    (void)watch.waitFor(window, XCB_UNMAP_NOTIFY);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        m.module->hotkeyFired(claim);
        if (!watch.waitFor(window, XCB_MAP_NOTIFY)) {
            state.SkipWithError("the panel was not mapped");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        state.PauseTiming();
        m.module->hotkeyFired(claim);
        (void)watch.waitFor(window, XCB_UNMAP_NOTIFY);
        state.ResumeTiming();
    }
    record(state, samples);
}
BENCHMARK(BM_HotkeyToPanelMapped)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_EmptyOverrideRedirectMapped(benchmark::State& state)
{
    MapWatch watch;
    if (!watch.ok() || QGuiApplication::platformName() != u"xcb") {
        state.SkipWithError("no X display: run inside scripts/test-session");
        return;
    }
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.resize(420, 520);
    window.show();
    const quint32 id = quint32(window.winId());
    watch.watch(id);
    window.hide();
    (void)watch.waitFor(id, XCB_UNMAP_NOTIFY);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        window.show();
        if (!watch.waitFor(id, XCB_MAP_NOTIFY)) {
            state.SkipWithError("the window was not mapped");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        state.PauseTiming();
        window.hide();
        (void)watch.waitFor(id, XCB_UNMAP_NOTIFY);
        state.ResumeTiming();
    }
    record(state, samples);
}
BENCHMARK(BM_EmptyOverrideRedirectMapped)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Set in the process that measures the history's memory alone: its heap holds nothing freed by an earlier case.
constexpr auto kMemoryCaseVariable = "QV_CLIPBOARD_MEMORY_CASE";

/// The resident growth while the module fills its history, and the history's payload, as "resident payload".
QByteArray measureHistoryMemory()
{
    Module m;
    const qint64 before = residentBytes();
    if (!m.fill(kItems))
        return {};
    const qint64 after = residentBytes();
    return QByteArray::number(after - before) + ' ' + QByteArray::number(m.module->store()->usedBytes());
}

void BM_ResidentMemoryOfTheHistory(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kMemoryCaseVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(600'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the history did not fill in a process of its own");
            return;
        }
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        const qint64 resident = fields.size() == 2 ? fields[0].toLongLong() : 0;
        const qint64 payload = fields.size() == 2 ? fields[1].toLongLong() : 0;
        state.counters["resident_MB"] = double(resident) / 1e6;
        state.counters["payload_MB"] = double(payload) / 1e6;
        state.counters["ratio"] = payload > 0 ? double(resident) / double(payload) : 0;
    }
}
BENCHMARK(BM_ResidentMemoryOfTheHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kMemoryCaseVariable)) {
        const QByteArray measured = measureHistoryMemory();
        if (measured.isEmpty())
            return 1;
        std::fwrite(measured.constData(), 1, size_t(measured.size()), stdout);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
