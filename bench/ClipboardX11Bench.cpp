// Reading the X11 clipboard against a floor each, in the test session (scripts/test-session): the INCR transfer of
// a 50 MB PNG through the selection reader against `xclip -o -selection clipboard -t image/png` from the same owner
// (tools/qv-clipowner, 256 KiB chunks); the capture of a 30 MB image (read, content key and previews) against
// sha256sum of the same file; and a burst of 200 distinct `xclip` copies at 20 and 100 a second, captured by the
// watcher as the agent runs it (owner changes announced, half-second timer behind), beside the timer alone. A
// burst reports what it captured and lost, the changes whose owner was gone before a read could begin or end
// (missed), captures of an earlier copy after a later one (out_of_order: on a loaded machine the copies' `xclip`
// processes may take the selection in another order than they were started), copies captured twice (repeated), how
// late the copies started against their schedule, the rate the owner changes really came at (changes_per_s: a
// process start per copy cannot keep up with 100 a second on a loaded machine), and how many copies held the
// selection less than a millisecond (their `xclip` was overtaken by the next one's: no reader could read them) or
// less than 10 ms (a process just started answers two requests in that time only when it is given the processor).
// DrivenBurst makes the same copies from one process that holds each until the next, on time; lost_owner counts the
// copies a request reached while they owned the selection but whose owner read it only after taking the next copy
// and refused it (the owner's loss, not in `lost`); DrivenBurstInOrder's owner serves what reached it before each copy first, so that its lost
// copies are the reader's alone. taken_out_of_order counts the copies
// whose process took the selection before an earlier-started one; out_of_taken_order, captures out of the order the
// selection was really taken in (the watcher's own order, which should be none). `lost`, the goal, counts only copies
// that were readable: an observer of its own asks the server for the owner as soon as each change is announced (one
// round trip, less than any read needs before it can ask the owner), and a copy whose owner had already given the
// selection away by then could be asked nothing by anyone (`unreadable`, not lost); nor is an xclip that never took
// the selection a copy (`taken` counts those that did; each xclip tells on stderr that it took it and whether it sent
// its text, `lost_served` the lost ones that did). Run by hand on a Release build: build/bench/ClipboardX11Bench.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "ClipboardX11BenchOwner.h"
#include "Goals.h"
#include "PlatformX11/X11SelectionReader.h"
#include "SideBySide.h"

namespace {

using namespace qv::clipboard;
using Clock = std::chrono::steady_clock;
using qv::bench::runTool;
using qv::bench::seconds;

using qv::bench::clipownerPath;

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

// The system reader without its announcements: the watcher then has only its timer.
class TimerOnlyReading final : public PasteboardReading {
public:
    explicit TimerOnlyReading(std::shared_ptr<SystemPasteboardReader> reader) : m_reader(std::move(reader)) {}
    qint64 changeCount() const override { return m_reader->changeCount(); }
    PasteboardSnapshot snapshot() override { return m_reader->snapshot(); }
    void readSnapshot(std::function<void(PasteboardSnapshot)> done) override
    {
        m_reader->readSnapshot(std::move(done));
    }

private:
    std::shared_ptr<SystemPasteboardReader> m_reader;
};

constexpr int kBurstCopies = 200;

// The owner changes a connection of its own hears, with the time each came: how long each copy held the
// selection, whoever reads it.
struct OwnerLog {
    std::mutex mutex;
    std::vector<Clock::time_point> times;

    static std::unique_ptr<qv::platform::X11SelectionReader> listen(const std::shared_ptr<OwnerLog>& log)
    {
        qv::platform::X11SelectionReader::Options o;
        o.threadName = QStringLiteral("bench.owner.log");
        o.ownerChanged = [log](quint64) {
            const std::lock_guard lock(log->mutex);
            log->times.push_back(Clock::now());
        };
        auto started = qv::platform::X11SelectionReader::start(std::move(o));
        return started ? std::move(*started) : nullptr;
    }
    /// Owner changes a second from the first to the last: the rate the copies really came at.
    double perSecond()
    {
        const std::lock_guard lock(mutex);
        if (times.size() < 2)
            return 0;
        return double(times.size() - 1) / seconds(times.back() - times.front());
    }
    /// Owners that held the selection less than `bound` before the next took it.
    int briefer(std::chrono::microseconds bound)
    {
        const std::lock_guard lock(mutex);
        int brief = 0;
        for (size_t i = 1; i < times.size(); ++i)
            brief += times[i] - times[i - 1] < bound ? 1 : 0;
        return brief;
    }
};

// Each owner change as an observer of its own sees it, in the order the X server made them: the owner window, its
// client's pid (X-Resource; none when the owner was already gone by then) and whether that window still owned the
// selection when the observer asked the server right after the announcement came. An owner that had given the
// selection away by then could be asked nothing by any reader: its copy was not readable.
struct ProbedOwner {
    xcb_window_t window = XCB_NONE;
    pid_t pid = 0;
    bool stillOwner = false;
};

class OwnerProbe {
public:
    OwnerProbe()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!fixes || !fixes->present)
            return;
        m_fixesEvent = fixes->first_event;
        std::free(xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 2, 0), nullptr));
        auto* interned = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD"), nullptr);
        if (!interned)
            return;
        m_clipboard = interned->atom;
        std::free(interned);
        const xcb_window_t window = xcb_generate_id(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_xfixes_select_selection_input(m_connection, window, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_thread = std::thread([this] { run(); });
    }
    ~OwnerProbe()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }
    bool listening() const { return m_thread.joinable(); }
    std::vector<ProbedOwner> stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_owners;
    }

private:
    void run()
    {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop && !xcb_connection_has_error(m_connection)) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_connection);
            if (!e) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, 20);
                continue;
            }
            if ((e->response_type & 0x7F) == quint8(m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY))
                probe(reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(e)->owner);
            std::free(e);
        }
    }
    // Both questions go out at once: one round trip, the least any reader needs before it can ask the owner.
    void probe(xcb_window_t owner)
    {
        ProbedOwner probed{owner, 0, false};
        const auto ownerCookie = xcb_get_selection_owner(m_connection, m_clipboard);
        xcb_res_client_id_spec_t spec{owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const auto idsCookie = xcb_res_query_client_ids(m_connection, 1, &spec);
        if (auto* now = xcb_get_selection_owner_reply(m_connection, ownerCookie, nullptr)) {
            probed.stillOwner = now->owner == owner;
            std::free(now);
        }
        if (auto* ids = xcb_res_query_client_ids_reply(m_connection, idsCookie, nullptr)) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids); it.rem > 0; xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                    && xcb_res_client_id_value_value_length(it.data) >= 1)
                    probed.pid = pid_t(*xcb_res_client_id_value_value(it.data));
            }
            std::free(ids);
        }
        m_owners.push_back(probed);
    }

    xcb_connection_t* m_connection = nullptr;
    quint8 m_fixesEvent = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::vector<ProbedOwner> m_owners;
};

// A burst's captures by copy number: the distinct copies, those that came after a later copy, and the repeats.
std::tuple<int, int, int> tallySeen(const QList<int>& seen)
{
    const int distinct = int(QSet<int>(seen.begin(), seen.end()).size());
    int outOfOrder = 0;
    for (qsizetype i = 1; i < seen.size(); ++i)
        outOfOrder += seen[i] < seen[i - 1] ? 1 : 0;
    return {distinct, outOfOrder, int(seen.size()) - distinct};
}

// What an `xclip -quiet` told on stderr: that it took the selection, and each data request it served (TARGETS is
// not counted: "request number 2" is printed once the first data was sent). xclip serves whatever reaches it, also a
// question asked for an earlier copy that the server passed on to it after it took the selection, which the reader
// drops (it would name the wrong copy): a copy lost though served was not necessarily read.
struct XclipTold {
    bool took = false;
    bool servedData = false;
};

XclipTold readXclipLog(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray said = file.readAll();
    return {said.contains("Waiting for selection requests"), said.contains("request number 2")};
}

// A burst's copies by whether they could be read: a copy whose xclip never took the selection was never made; one
// whose owner had given the selection away before an observer, asking the server as soon as the change was
// announced, found it still the owner could be asked nothing by any reader (unreadable). Only the readable ones
// count as lost when they were not captured.
struct XclipTally {
    int taken = 0;
    int readable = 0;
    int lost = 0;
    int unreadable = 0;
    int lostServed = 0;  // its xclip sent its text, yet it was not captured
};

XclipTally tallyXclips(const std::vector<XclipTold>& told, const std::vector<pid_t>& pids,
                       const std::vector<ProbedOwner>& probed, const QList<int>& seen)
{
    QSet<pid_t> askable;
    for (const ProbedOwner& o : probed) {
        if (o.stillOwner && o.pid > 0)
            askable.insert(o.pid);
    }
    const QSet<int> got(seen.begin(), seen.end());
    XclipTally t;
    for (size_t i = 0; i < told.size() && i < pids.size(); ++i) {
        if (!told[i].took && !got.contains(int(i)))
            continue;
        ++t.taken;
        if (!got.contains(int(i)) && !askable.contains(pids[i])) {
            ++t.unreadable;
            continue;
        }
        ++t.readable;
        if (!got.contains(int(i))) {
            ++t.lost;
            t.lostServed += told[i].servedData ? 1 : 0;
        }
    }
    return t;
}

void XclipBurst(benchmark::State& state, bool announced)
{
    // Every copy is to be captured as the agent watches; the timer alone is the comparison that shows what the
    // announcements save, not a way the agent runs.
    if (announced)
        qv::bench::declareGoals(state, {{"lost", 0}});
    const auto reader = startReader(state);
    if (!reader)
        return;
    const int perSecond = int(std::clamp<std::int64_t>(state.range(0), 1, 1000));
    QTemporaryDir dir;
    std::vector<std::string> files;
    std::vector<std::string> logs;
    for (int i = 0; i < kBurstCopies; ++i) {
        logs.push_back(dir.filePath(QStringLiteral("copy-%1.log").arg(i)).toStdString());
        const QString path = dir.filePath(QStringLiteral("copy-%1").arg(i));
        QFile file(path);
        const QByteArray text = "burst copy " + QByteArray::number(i);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            state.SkipWithError("cannot write the copies");
            return;
        }
        files.push_back(path.toStdString());
    }
    int captured = 0;
    int brief = 0;
    int outOfOrder = 0;
    int repeated = 0;
    int takenOutOfOrder = 0;
    int capturedOutOfTakenOrder = 0;
    qint64 missed = 0;
    double lateMs = 0;
    double rate = 0;
    int brief10 = 0;
    XclipTally tally;
    for (auto _ : state) {
        std::shared_ptr<PasteboardReading> reading = reader;
        if (!announced)
            reading = std::make_shared<TimerOnlyReading>(reader);
        PasteboardWatcher watcher(reading, PasteboardWatcher::defaultInterval,
                                  [] { return QDateTime::currentDateTimeUtc(); });
        QList<int> seen;
        QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& item) {
            const auto* text = std::get_if<payload::Text>(&item.payload());
            if (text && text->text.startsWith(QLatin1String("burst copy ")))
                seen.append(text->text.mid(11).toInt());
        });
        watcher.start();
        OwnerProbe probe;
        if (!probe.listening()) {
            state.SkipWithError("no X display: run inside scripts/test-session");
            return;
        }
        const auto log = std::make_shared<OwnerLog>();
        auto listener = OwnerLog::listen(log);
        if (!listener) {
            state.SkipWithError("no X display: run inside scripts/test-session");
            return;
        }
        std::vector<pid_t> pids;
        std::atomic<bool> spawned{false};
        std::atomic<bool> spawnFailed{false};
        double late = 0;
        std::thread spawner([&] {
            const auto start = Clock::now();
            const auto period = std::chrono::nanoseconds(1'000'000'000 / perSecond);
            for (int i = 0; i < kBurstCopies; ++i) {
                const auto due = start + i * period;
                std::this_thread::sleep_until(due);
                late = std::max(late, seconds(Clock::now() - due) * 1000);
                std::vector<std::string> argv{"xclip", "-quiet", "-selection", "clipboard", "-i", files[size_t(i)]};
                std::vector<char*> args;
                for (auto& a : argv)
                    args.push_back(a.data());
                args.push_back(nullptr);
                // `-quiet` tells on stderr that it took the selection, and each data request it served.
                posix_spawn_file_actions_t told;
                posix_spawn_file_actions_init(&told);
                posix_spawn_file_actions_addopen(&told, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
                posix_spawn_file_actions_addopen(&told, STDERR_FILENO, logs[size_t(i)].c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
                pid_t pid = 0;
                const bool started = posix_spawnp(&pid, args[0], &told, nullptr, args.data(), environ) == 0;
                posix_spawn_file_actions_destroy(&told);
                if (!started) {
                    spawnFailed = true;
                    break;
                }
                pids.push_back(pid);
            }
            spawned = true;
        });
        // The reads have a second after the last copy to catch up. The loop sleeps between events, as the
        // agent's does, so that the spinning of a benchmark takes no processor from the reads.
        QEventLoop loop;
        QDeadlineTimer settle(QDeadlineTimer::Forever);
        QTimer check;
        // A loaded machine starts the last xclips seconds late: the second counts from when every copy took the
        // selection (ten seconds at most).
        std::vector<bool> took(size_t(kBurstCopies), false);
        QDeadlineTimer allTaken(QDeadlineTimer::Forever);
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (spawned && allTaken.isForever())
                allTaken.setRemainingTime(10000);
            if (spawned && settle.isForever()) {
                bool all = true;
                for (int i = 0; i < kBurstCopies && all; ++i) {
                    if (!took[size_t(i)])
                        took[size_t(i)] = readXclipLog(logs[size_t(i)]).took;
                    all = took[size_t(i)];
                }
                if (all || allTaken.hasExpired())
                    settle.setRemainingTime(1000);
            }
            if (seen.size() >= kBurstCopies || settle.hasExpired())
                loop.quit();
        });
        check.start(20);
        loop.exec();
        spawner.join();
        watcher.stop();
        listener.reset();
        const std::vector<ProbedOwner> probed = probe.stop();
        std::vector<pid_t> takers;
        for (const ProbedOwner& o : probed) {
            if (o.pid > 0)
                takers.push_back(o.pid);
        }
        brief = log->briefer(std::chrono::milliseconds(1));
        brief10 = log->briefer(std::chrono::milliseconds(10));
        rate = log->perSecond();
        for (const pid_t pid : pids)
            ::kill(pid, SIGTERM);
        for (const pid_t pid : pids) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }
        if (spawnFailed) {
            state.SkipWithError("xclip did not start");
            return;
        }
        std::tie(captured, outOfOrder, repeated) = tallySeen(seen);
        std::vector<XclipTold> told;
        for (const std::string& path : logs)
            told.push_back(readXclipLog(path));
        tally = tallyXclips(told, pids, probed, seen);
        // Each copy's place in the order the selection was taken; the captures against that order.
        QHash<int, int> rank;
        for (const pid_t pid : takers) {
            const auto it = std::find(pids.begin(), pids.end(), pid);
            if (it != pids.end() && !rank.contains(int(it - pids.begin())))
                rank.insert(int(it - pids.begin()), int(rank.size()));
        }
        takenOutOfOrder = 0;
        for (size_t i = 1; i < takers.size(); ++i) {
            const auto a = std::find(pids.begin(), pids.end(), takers[i - 1]);
            const auto b = std::find(pids.begin(), pids.end(), takers[i]);
            takenOutOfOrder += a != pids.end() && b != pids.end() && b < a ? 1 : 0;
        }
        capturedOutOfTakenOrder = 0;
        for (qsizetype i = 1; i < seen.size(); ++i) {
            if (rank.contains(seen[i]) && rank.contains(seen[i - 1]))
                capturedOutOfTakenOrder += rank[seen[i]] < rank[seen[i - 1]] ? 1 : 0;
        }
        missed = watcher.missedChanges();
        lateMs = late;
    }
    state.counters["captured"] = captured;
    state.counters["taken"] = tally.taken;
    state.counters["readable"] = tally.readable;
    state.counters["lost"] = tally.lost;
    state.counters["lost_served"] = tally.lostServed;
    state.counters["unreadable"] = tally.unreadable;
    state.counters["missed"] = double(missed);
    state.counters["held_under_1ms"] = brief;
    state.counters["held_under_10ms"] = brief10;
    state.counters["out_of_order"] = outOfOrder;
    state.counters["repeated"] = repeated;
    state.counters["taken_out_of_order"] = takenOutOfOrder;
    state.counters["out_of_taken_order"] = capturedOutOfTakenOrder;
    state.counters["late_ms"] = lateMs;
    state.counters["changes_per_s"] = rate;
}

void XclipBurstAnnounced(benchmark::State& state)
{
    XclipBurst(state, true);
}

void XclipBurstTimerOnly(benchmark::State& state)
{
    XclipBurst(state, false);
}

// The burst from one process that takes the selection itself for every copy, on time, and holds it until the next
// (ClipboardX11BenchOwner.h): no process start stands between two copies, so that 100 a second is 100 a second. The
// owner tells what it was asked while it held each copy, and the copies lost are told apart by it: held less than a
// millisecond; never asked (the reads did not reach it while it held the selection); gone mid-read (asked for its
// targets, gone before its text was asked for); read whole yet not captured. As in the xclip burst, a copy whose owner
// had given the selection away before the observer's ask is unreadable and not counted as lost.
void DrivenBurstOf(benchmark::State& state, bool inOrder)
{
    qv::bench::declareGoals(state, {{"lost", 0}});
    const auto reader = startReader(state);
    if (!reader)
        return;
    const int perSecond = int(std::clamp<std::int64_t>(state.range(0), 1, 1000));
    int captured = 0;
    int outOfOrder = 0;
    int repeated = 0;
    qint64 missed = 0;
    double rate = 0;
    qv::bench::OwnerReport report;
    int readable = 0;
    int lost = 0;
    for (auto _ : state) {
        QProcess owner;
        QByteArray said;
        QObject::connect(&owner, &QProcess::readyReadStandardOutput, [&] { said += owner.readAllStandardOutput(); });
        owner.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(inOrder ? "--drive-owner-in-order" : "--drive-owner"),
                     QString::number(perSecond), QString::number(kBurstCopies)});
        const QDeadlineTimer ready(20000);
        while (!said.contains("ready\n") && !ready.hasExpired() && owner.state() != QProcess::NotRunning)
            owner.waitForReadyRead(int(std::max<qint64>(ready.remainingTime(), 1)));
        if (!said.contains("ready\n")) {
            state.SkipWithError("the owner did not start: run inside scripts/test-session");
            return;
        }
        const auto log = std::make_shared<OwnerLog>();
        auto listener = OwnerLog::listen(log);
        OwnerProbe probe;
        PasteboardWatcher watcher(reader, PasteboardWatcher::defaultInterval,
                                  [] { return QDateTime::currentDateTimeUtc(); });
        QList<int> seen;
        QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& item) {
            if (const auto* text = std::get_if<payload::Text>(&item.payload())) {
                if (const int index = qv::bench::burstCopyIndex(text->text); index >= 0)
                    seen.append(index);
            }
        });
        watcher.start();
        owner.write("go\n");
        // The reads have a second after the last copy to catch up, as in the xclip burst.
        QEventLoop loop;
        QDeadlineTimer settle(QDeadlineTimer::Forever);
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (said.contains("copied\n") && settle.isForever())
                settle.setRemainingTime(1000);
            if (seen.size() >= kBurstCopies || settle.hasExpired() || owner.state() == QProcess::NotRunning)
                loop.quit();
        });
        check.start(20);
        loop.exec();
        watcher.stop();
        listener.reset();
        const std::vector<ProbedOwner> probed = probe.stop();
        owner.write("end\n");
        owner.closeWriteChannel();
        owner.waitForFinished(10000);
        said += owner.readAllStandardOutput();
        report = qv::bench::parseOwnerReport(said, kBurstCopies);
        if (report.copies.empty()) {
            state.SkipWithError("the owner's report cannot be read");
            return;
        }
        std::tie(captured, outOfOrder, repeated) = tallySeen(seen);
        missed = watcher.missedChanges();
        rate = log ? log->perSecond() : 0;
        const QSet<int> got(seen.begin(), seen.end());
        QSet<quint32> askable;
        for (const ProbedOwner& o : probed) {
            if (o.stillOwner)
                askable.insert(o.window);
        }
        int brief = 0, neverAsked = 0, goneMidRead = 0, readNotCaptured = 0, askedAfter = 0, reachedLate = 0;
        readable = 0;
        lost = 0;
        for (int i = 0; i < kBurstCopies; ++i) {
            const qv::bench::OwnedCopy& o = report.copies[size_t(i)];
            askedAfter += o.askedAfter;
            if (!got.contains(i) && !askable.contains(o.window))
                continue;
            ++readable;
            if (got.contains(i))
                continue;
            // The server passed a request on to this copy's window, so while it still owned the selection, yet its
            // owner read it only after taking the next copy and refused it: the owner's loss, which no reader saves.
            if (!o.servedText && o.askedAfter > 0) {
                ++reachedLate;
                continue;
            }
            ++lost;
            if (o.heldMicroseconds >= 0 && o.heldMicroseconds < 1000)
                ++brief;
            else if (o.servedText)
                ++readNotCaptured;
            else if (o.askedTargets)
                ++goneMidRead;
            else
                ++neverAsked;
        }
        state.counters["lost_held_under_1ms"] = brief;
        state.counters["lost_never_asked"] = neverAsked;
        state.counters["lost_owner"] = reachedLate;
        state.counters["lost_gone_mid_read"] = goneMidRead;
        state.counters["lost_read_not_captured"] = readNotCaptured;
        state.counters["asked_after_gone"] = askedAfter;
    }
    state.counters["captured"] = captured;
    state.counters["readable"] = readable;
    state.counters["lost"] = lost;
    state.counters["unreadable"] = kBurstCopies - readable;
    state.counters["missed"] = double(missed);
    state.counters["out_of_order"] = outOfOrder;
    state.counters["repeated"] = repeated;
    state.counters["late_ms"] = report.lateMs;
    state.counters["changes_per_s"] = rate;
}

// The burst's owner makes a copy that is due before it reads what came meanwhile (a program copying on a timer):
// under load it reads a question that reached it in time only after taking its next copy, and refuses it.
void DrivenBurst(benchmark::State& state)
{
    DrivenBurstOf(state, false);
}

// The same burst from an owner that serves what reached it before each copy first, as an application copying on an
// input event does: what is lost here is lost by the reader alone.
void DrivenBurstInOrder(benchmark::State& state)
{
    DrivenBurstOf(state, true);
}

}  // namespace

BENCHMARK(DrivenBurst)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DrivenBurstInOrder)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(XclipBurstAnnounced)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(XclipBurstTimerOnly)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IncrRead50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Capture30MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // The burst's owner, started by DrivenBurst.
    if (argc == 4 && std::strcmp(argv[1], "--drive-owner") == 0)
        return qv::bench::driveOwner(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--drive-owner-in-order") == 0)
        return qv::bench::driveOwner(std::atoi(argv[2]), std::atoi(argv[3]), true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
