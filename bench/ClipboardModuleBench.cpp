// The clipboard module on the display: from its hot key to the history panel's MapNotify with 10^4 items in the
// history, against mapping an empty override-redirect window (the floor); the resident memory the module holds for
// 10^4 items of 10 KB, against the store's count of them (UTF-16, two bytes a character) and against the bytes
// copied (UTF-8, half that for these ASCII texts); and the resident memory of capturing large texts through the X11
// clipboard end to end (qv-clipowner serving each text, the module's own reader, watcher and store): one 140 MB text
// under the default 300 MiB budget, ten 10 MiB texts under a 100 MiB budget, and twelve of 6 to 14 MiB under it. A capture case reports the peak
// and the resident memory held after the copies, both over what the process held before the first copy, each also
// divided by the bytes captured and by the budget, the items kept, the copies lost (none is the goal), and how much the resident memory still grew per
// copy once the history stopped growing. Every memory case runs in a process of its own (this program again), since
// heap an earlier case freed would hide what the history takes. Needs a display:
//
//   scripts/test-session build/bench/ClipboardModuleBench
//
// DrivenBurst (ClipboardModuleBench+Burst.cpp): a burst of copies through the module as the agent builds it.
//
// The hot key reaches the module as the coordinator hands it over (the key grab itself is left out), and the copies
// of the 10^4 items come through an in-memory clipboard, so only the module, its store and the panel are measured.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "Clipboard/PasteboardReading.h"
#include "ClipboardModuleBench.h"
#include "ClipboardX11/ClipboardModule.h"
#include "ClipboardX11/ClipboardPanel.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "ClipboardX11BenchOwner.h"
#include "Goals.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace {

using namespace qv;
using namespace qv::clipboard;
using qv::bench::clipboardmodule::NoKeystroke;
using qv::bench::clipboardmodule::NoWriter;
using qv::bench::clipboardmodule::waitFor;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 10'000;
constexpr int kItemBytes = 10'240;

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
// Given with the capture case's arguments in its own process: the budget, then the files to copy, one a copy.
constexpr auto kCaptureCaseArgument = "--capture-memory";

/// The resident growth while the module fills its history, the history's count of it (UTF-16) and the bytes copied
/// (UTF-8), as "resident stored copied".
QByteArray measureHistoryMemory()
{
    Module m;
    const qint64 before = residentBytes();
    if (!m.fill(kItems))
        return {};
    const qint64 after = residentBytes();
    qint64 copied = 0;
    for (const ClipboardItem& item : m.module->store()->items()) {
        if (const auto* text = std::get_if<payload::Text>(&item.payload()))
            copied += text->text.toUtf8().size();
    }
    return QByteArray::number(after - before) + ' ' + QByteArray::number(m.module->store()->usedBytes()) + ' '
           + QByteArray::number(copied);
}

/// This program again with `arguments` and `environment` added; its standard output split at blanks, empty when it
/// failed.
QList<QByteArray> runOwnProcess(const QStringList& arguments, const QString& variable = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!variable.isEmpty())
        environment.insert(variable, QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().simplified().split(' ');
}

void BM_ResidentMemoryOfTheHistory(benchmark::State& state)
{
    for (auto _ : state) {
        const QList<QByteArray> fields = runOwnProcess({}, QString::fromLatin1(kMemoryCaseVariable));
        if (fields.size() != 3) {
            state.SkipWithError("the history did not fill in a process of its own");
            return;
        }
        const double resident = fields[0].toDouble();
        const double stored = fields[1].toDouble();
        const double copied = fields[2].toDouble();
        state.counters["resident_MB"] = resident / 1e6;
        state.counters["payload_MB"] = stored / 1e6;
        state.counters["copied_MB"] = copied / 1e6;
        // Against what the store counts (two bytes a character), and against the bytes the user copied.
        state.counters["stored_ratio"] = stored > 0 ? resident / stored : 0;
        state.counters["copied_ratio"] = copied > 0 ? resident / copied : 0;
    }
}
BENCHMARK(BM_ResidentMemoryOfTheHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

// MARK: capturing large texts through the X11 clipboard

using qv::bench::clipownerPath;

/// The process's peak resident memory since the last reset (VmHWM), in bytes.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

/// Starts the peak over from the resident memory of the moment (Linux 4.0 on).
bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

/// A text file of `bytes` ASCII bytes whose first line names it, written a block at a time so that the writer never
/// holds the text.
bool writeText(const QString& path, qint64 bytes, int index)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block = "copy " + QByteArray::number(index) + " of a large text\n";
    const QByteArray line = "the quick brown fox jumps over the lazy dog, copy " + QByteArray::number(index) + "\n";
    qint64 written = 0;
    while (written < bytes) {
        while (block.size() < (1 << 20))
            block += line;
        const qint64 n = std::min<qint64>(block.size(), bytes - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
        block.clear();
    }
    return true;
}

/// Runs in the capture case's own process: the module with the system clipboard reader, each file copied by a
/// qv-clipowner of its own and captured in turn. Prints "base peak held kept stored copied lost", then the resident
/// memory and the items kept after each copy. A copy not captured is counted lost and the next one made.
int runCaptureCase(qint64 budget, const QStringList& files)
{
    SettingsStore settings(std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
    ClipboardSettings s;
    s.budget = MemoryBudget{ClipboardSettings::maxPercentOfPhysical, budget, ClipboardSettings::minCapBytes};
    (void)settings.save(s, ClipboardSettings::key());
    ClipboardModule::Collaborators c{settings};
    c.physicalMemory = 64ull << 30;
    c.reader = [](qint64 byteCap) -> std::optional<ClipboardModule::Reader> {
        auto options = SystemPasteboardReader::defaultOptions();
        options.byteCap = byteCap;
        // A loaded machine may take long over the largest text; the time-out is not what is measured.
        options.overallTimeout = std::chrono::minutes(5);
        options.inactivityTimeout = std::chrono::seconds(30);
        auto started = SystemPasteboardReader::start({}, options);
        if (!started)
            return std::nullopt;
        std::weak_ptr<SystemPasteboardReader> weak = *started;
        return ClipboardModule::Reader{*started, [weak](qint64 bytes) {
                                           if (const auto r = weak.lock())
                                               r->setByteCap(bytes);
                                       }};
    };
    c.writer = std::make_shared<NoWriter>();
    c.keystroke = std::make_shared<NoKeystroke>();
    ClipboardModule module(c);
    (void)module.start();
    if (!module.store() || module.store()->effectiveBudget() != budget) {
        std::fprintf(stderr, "the module did not start with a budget of %lld bytes\n", static_cast<long long>(budget));
        return 1;
    }
    const auto settle = [] {
        const QDeadlineTimer deadline(300);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    settle();
    const qint64 base = residentBytes();
    if (!resetPeakResident()) {
        std::fprintf(stderr, "the peak resident memory cannot be reset\n");
        return 1;
    }
    qint64 copied = 0;
    qint64 lost = 0;
    QList<qint64> residentAfter;
    QList<qsizetype> keptAfter;
    std::unique_ptr<QProcess> owner;
    for (const QString& path : files) {
        const QUuid before = module.store()->items().isEmpty() ? QUuid() : module.store()->items().front().id();
        auto next = std::make_unique<QProcess>();
        next->start(clipownerPath(), {QStringLiteral("--text-file"), path, QStringLiteral("--chunk"),
                                      QStringLiteral("262144"), QStringLiteral("--no-map")});
        if (!next->waitForReadyRead(30'000) || !next->readLine().startsWith("owner ")) {
            std::fprintf(stderr, "qv-clipowner did not take the clipboard with %s\n", qPrintable(path));
            return 1;
        }
        // The last copy's owner ends as it loses the selection.
        if (owner)
            owner->waitForFinished(5000);
        owner = std::move(next);
        const bool captured = waitFor(
            [&] {
                const auto& items = module.store()->items();
                return !items.isEmpty() && items.front().id() != before;
            },
            300'000);
        if (captured) {
            copied += QFileInfo(path).size();
        } else {
            std::fprintf(stderr, "%s was not captured\n", qPrintable(path));
            ++lost;
        }
        residentAfter.append(residentBytes());
        keptAfter.append(module.store()->items().size());
    }
    owner->kill();
    owner->waitForFinished(5000);
    settle();
    const qint64 held = residentBytes();
    const qint64 peak = peakResidentBytes();
    std::printf("%lld %lld %lld %lld %lld %lld %lld", static_cast<long long>(base), static_cast<long long>(peak),
                static_cast<long long>(held), static_cast<long long>(module.store()->items().size()),
                static_cast<long long>(module.store()->usedBytes()), static_cast<long long>(copied),
                static_cast<long long>(lost));
    for (qsizetype i = 0; i < residentAfter.size(); ++i)
        std::printf(" %lld %lld", static_cast<long long>(residentAfter[i]), static_cast<long long>(keptAfter[i]));
    std::printf("\n");
    return 0;
}

/// Arguments: the budget in MiB, the copies, the bytes of each, and how far the sizes spread around that, in
/// percent: texts of different sizes are what leaves holes in the allocator's arenas.
void BM_CaptureMemory(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"lost", 0}});
    const qint64 budget = state.range(0) << 20;
    const int copies = int(state.range(1));
    const qint64 bytes = state.range(2);
    const double spread = double(state.range(3)) / 100;
    static constexpr double kSpreadPattern[] = {1, -1, 0.5, -0.5, 0.75, -0.75, 0.25, -0.25};
    if (!QFileInfo(clipownerPath()).isExecutable()) {
        state.SkipWithError("qv-clipowner is not built");
        return;
    }
    QTemporaryDir dir;
    QStringList arguments{QString::fromLatin1(kCaptureCaseArgument), QString::number(budget)};
    for (int i = 0; i < copies; ++i) {
        const QString path = dir.filePath(QStringLiteral("copy-%1.txt").arg(i));
        const double factor = 1 + spread * kSpreadPattern[i % std::size(kSpreadPattern)];
        if (!writeText(path, qint64(double(bytes) * factor), i)) {
            state.SkipWithError("cannot write the texts");
            return;
        }
        arguments.append(path);
    }
    for (auto _ : state) {
        const QList<QByteArray> f = runOwnProcess(arguments);
        constexpr int kTotals = 7;
        if (f.size() != kTotals + 2 * copies) {
            state.SkipWithError(
                "the texts were not captured in a process of their own: run inside scripts/test-session");
            return;
        }
        const double base = f[0].toDouble();
        const double peak = f[1].toDouble() - base;
        const double held = f[2].toDouble() - base;
        const double copied = f[5].toDouble();
        state.counters["base_MB"] = base / 1e6;
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["held_MB"] = held / 1e6;
        state.counters["stored_MB"] = f[4].toDouble() / 1e6;
        state.counters["copied_MB"] = copied / 1e6;
        state.counters["kept"] = f[3].toDouble();
        state.counters["lost"] = f[6].toDouble();
        state.counters["peak_copied_ratio"] = copied > 0 ? peak / copied : 0;
        state.counters["peak_budget_ratio"] = peak / double(budget);
        state.counters["held_copied_ratio"] = copied > 0 ? held / copied : 0;
        state.counters["held_budget_ratio"] = held / double(budget);
        // Once the number of items kept stops growing, every copy replaces one: the resident memory should not grow.
        int settled = copies - 1;
        while (settled > 0 && f[kTotals + 2 * (settled - 1) + 1] == f[kTotals + 2 * (copies - 1) + 1])
            --settled;
        const int after = copies - 1 - settled;
        state.counters["growth_per_copy_MB"] =
            after > 0 ? (f[kTotals + 2 * (copies - 1)].toDouble() - f[kTotals + 2 * settled].toDouble()) / after / 1e6
                      : 0;
    }
}
BENCHMARK(BM_CaptureMemory)
    ->Args({300, 1, 140'000'000, 0})
    ->Args({100, 10, 10 << 20, 0})
    ->Args({100, 12, 10 << 20, 40})
    ->ArgNames({"budget_MiB", "copies", "bytes", "spread_pct"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The burst's owner, started by BM_DrivenBurst.
    if (argc == 4 && std::strcmp(argv[1], "--drive-owner") == 0)
        return qv::bench::driveOwner(std::atoi(argv[2]), std::atoi(argv[3]));
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kMemoryCaseVariable)) {
        const QByteArray measured = measureHistoryMemory();
        if (measured.isEmpty())
            return 1;
        std::fwrite(measured.constData(), 1, size_t(measured.size()), stdout);
        return 0;
    }
    if (const QStringList args = QCoreApplication::arguments();
        args.size() > 2 && args[1] == QLatin1String(kCaptureCaseArgument))
        return runCaptureCase(args[2].toLongLong(), args.mid(3));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
