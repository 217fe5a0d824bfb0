// A name search of a 100,000- and a 200,000-file tree: the scan engine over the disk gateway against
// `find DIR -iname '*report*'` on the same tree, timed in the same iteration, reporting find_ms and x_find, and
// first_hit_share, the part of the walk that had passed when the first hit reached the consumer (hits are passed on
// as they are found, not at the end). The engine also folds every name (case and accents) and keeps a walk order
// that does not depend on the disk, which find does not. Run:
//   ExplorerSearchBench --benchmark_min_time=1
// SearchProcess100k and SearchProcess200k run the same search as `qvctl explorer search` started as a process, its
// lines read to the end, against the same find: the whole process, its start included (x_find). Its first_hit_share
// is the part of its walk that had passed when its first hit line arrived, the walk being the process's time less
// the search's start (start_ms, the same search in an empty folder, timed in the same iteration); first_line_ms is
// when that line arrived. QvctlStart times a qvctl command that does next to nothing (`explorer engine-kind`, which
// runs in qvctl-core) against find of one folder alone, both the start of a process; QvctlSearchStart does the same
// with a search in an empty folder (qvctl-search).
// The tree is made in a temporary folder at first use and removed at exit. FileTypeTableFirstUse times a fresh
// process's first file type of a name, with the table's patterns read from the globs2 files as the explorer does
// (ours) and from every type of the database as before (database_ms, x_database).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/NameMimeTypes.h"
#include "ExplorerCore/ScanEngine.h"
#include "Goals.h"
#include "PeerTool.h"
#include "Platform/FileNameCodec.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

constexpr int kHalves = 2;
constexpr int kTop = 100;
constexpr int kMiddle = 5;
constexpr int kFiles = 200;  // 2 × 100 × 5 × 200 = 200,000 files, 100,000 in each half
constexpr int kEvery = 997;  // one "Report" in about a thousand names

const QTemporaryDir& fixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = qv::FileNameCodec::encode(d.path());
        int n = 0;
        for (int h = 0; h < kHalves * kTop; ++h) {
            const QByteArray half = QByteArray(base + "/half" + QByteArray::number(h / kTop));
            ::mkdir(half.constData(), 0755);
            const QByteArray top = QByteArray(half + "/dir" + QByteArray::number(h));
            ::mkdir(top.constData(), 0755);
            for (int m = 0; m < kMiddle; ++m) {
                const QByteArray middle = QByteArray(top + "/sub" + QByteArray::number(m));
                ::mkdir(middle.constData(), 0755);
                for (int f = 0; f < kFiles; ++f, ++n) {
                    const QByteArray name = n % kEvery == 0
                                                ? QByteArray("Quarterly Report " + QByteArray::number(n) + ".txt")
                                                : QByteArray("file-" + QByteArray::number(n) + ".dat");
                    const QByteArray path = middle + '/' + name;
                    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                    if (fd >= 0)
                        ::close(fd);
                }
            }
        }
        return d;
    }();
    return dir;
}

void nameScan(benchmark::State& state, const QString& root)
{
    const std::string native = qv::FileNameCodec::encode(root).toStdString();
    const auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    const SearchQuery query{QStringLiteral("report"), SearchScope::folder(root), {}};
    double ours = 0, theirs = 0, firstHits = 0;
    qint64 hits = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::optional<Clock::time_point> firstHit;
        // The disk is read off the main thread, as in the application.
        std::thread([&] {
            hits = 0;
            const auto ran = ScanEngine(fs).run(query,
                                                [&](const SearchHit&) {
                                                    if (!firstHit)
                                                        firstHit = Clock::now();
                                                    ++hits;
                                                    return true;
                                                },
                                                {}, {});
            if (!ran)
                hits = -1;
        }).join();
        const double elapsed = seconds(Clock::now() - start);
        const double find = runTool({"find", native, "-iname", "*report*"});
        if (hits <= 0 || !firstHit || find < 0) {
            state.SkipWithError("the scan or find failed");
            return;
        }
        ours += elapsed;
        theirs += find;
        firstHits += seconds(*firstHit - start);
        state.SetIterationTime(elapsed);
    }
    state.counters["hits"] = benchmark::Counter(double(hits));
    state.counters["find_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_find"] = benchmark::Counter(ours / theirs);
    state.counters["first_hit_share"] = benchmark::Counter(firstHits / ours);
}

void NameScan100k(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"x_find", 1.5}, {"first_hit_share", 0.5}});
    nameScan(state, fixture().path() + QStringLiteral("/half0"));
}

BENCHMARK(NameScan100k)->UseManualTime()->Unit(benchmark::kMillisecond);

void NameScan200k(benchmark::State& state)
{
    qv::bench::declare(state, "GatewayListing200k", {{"x_find", 1.5}, {"first_hit_share", 0.5}});
    nameScan(state, fixture().path());
}

BENCHMARK(NameScan200k)->UseManualTime()->Unit(benchmark::kMillisecond);

// The gateway's share of the scan: listing every folder of the tree, breadth first, and nothing else.
void GatewayListing200k(benchmark::State& state)
{
    const QString root = fixture().path();
    const auto fs = std::make_shared<const DiskFileSystem>(DiskFileSystem::Environment::system());
    qint64 entries = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::thread([&] {
            entries = 0;
            QStringList folders{root};
            while (!folders.isEmpty()) {
                const auto listed = fs->contents(folders.takeFirst(), {});
                for (const FileEntry& e : listed.value_or(QList<FileEntry>())) {
                    ++entries;
                    if (e.isDirectory && !e.isSymbolicLink)
                        folders.append(e.id);
                }
            }
        }).join();
        state.SetIterationTime(seconds(Clock::now() - start));
    }
    state.counters["entries"] = benchmark::Counter(double(entries));
}

BENCHMARK(GatewayListing200k)->UseManualTime()->Unit(benchmark::kMillisecond);

// A process's time varies with the machine's load far more than a walk's: a few runs at least, whatever the time.
constexpr int kProcessRuns = 5;

// The qvctl of the same build tree.
std::string qvctlPath()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../tools/qvctl/qvctl").string();
}

struct ProcessRun {
    double elapsed = -1;  // negative when it could not run or failed
    double firstLine = -1;
    qint64 lines = 0;
};

// A program run as runTool runs it, its output read to the end and its lines counted, and when its first line
// arrived; it counts only when it exits with 0.
ProcessRun runCounted(std::vector<std::string> argv)
{
    ProcessRun run;
    run.elapsed = qv::bench::runToolReading(
        std::move(argv),
        [&run](std::string_view piece, double at) {
            if (run.firstLine < 0 && piece.find('\n') != std::string_view::npos)
                run.firstLine = at;
            run.lines += std::ranges::count(piece, '\n');
        },
        0);
    return run;
}

// An empty folder: a search there is the search's start and next to nothing else.
const std::string& emptyFolder()
{
    static const QTemporaryDir dir;
    static const std::string native = qv::FileNameCodec::encode(dir.path()).toStdString();
    return native;
}

void processScan(benchmark::State& state, const QString& root)
{
    qv::bench::declareGoals(state, {{"x_find", 1.5}, {"first_hit_share", 0.5}});
    const std::string native = qv::FileNameCodec::encode(root).toStdString();
    const std::vector<std::string> command{qvctlPath(), "explorer", "search", "--in", native, "--text", "report"};
    double ours = 0, theirs = 0, firstHits = 0, starts = 0;
    qint64 hits = 0;
    for (auto _ : state) {
        const ProcessRun run = runCounted(command);
        const double find = runTool({"find", native, "-iname", "*report*"});
        const ProcessRun start =
            runCounted({qvctlPath(), "explorer", "search", "--in", emptyFolder(), "--text", "report"});
        // A hit a line, then the last progress and the outcome.
        hits = run.lines - 2;
        if (run.elapsed < 0 || hits <= 0 || find < 0 || start.elapsed < 0) {
            state.SkipWithError("qvctl's search or find failed");
            return;
        }
        ours += run.elapsed;
        theirs += find;
        firstHits += run.firstLine;
        starts += start.elapsed;
        state.SetIterationTime(run.elapsed);
    }
    const double n = double(state.iterations());
    state.counters["hits"] = benchmark::Counter(double(hits));
    state.counters["find_ms"] = benchmark::Counter(theirs * 1000 / n);
    state.counters["x_find"] = benchmark::Counter(ours / theirs);
    state.counters["start_ms"] = benchmark::Counter(starts * 1000 / n);
    state.counters["first_line_ms"] = benchmark::Counter(firstHits * 1000 / n);
    // Bounded: on a loaded machine one start may take longer than another.
    state.counters["first_hit_share"] =
        benchmark::Counter(std::clamp((firstHits - starts) / std::max(ours - starts, 1e-9), 0.0, 1.0));
}

void SearchProcess100k(benchmark::State& state)
{
    processScan(state, fixture().path() + QStringLiteral("/half0"));
}

BENCHMARK(SearchProcess100k)->UseManualTime()->Iterations(kProcessRuns)->Unit(benchmark::kMillisecond);

void SearchProcess200k(benchmark::State& state)
{
    processScan(state, fixture().path());
}

BENCHMARK(SearchProcess200k)->UseManualTime()->Iterations(kProcessRuns)->Unit(benchmark::kMillisecond);

/// qvctl started with `line`, beside `find FOLDER -maxdepth 0`, each run in turn: qvctl's start against a program's.
void startBesideFind(benchmark::State& state, const std::vector<std::string>& line, const std::string& folder,
                     int lines)
{
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const ProcessRun run = runCounted(line);
        const double find = runTool({"find", folder, "-maxdepth", "0"});
        if (run.elapsed < 0 || run.lines != lines || find < 0) {
            state.SkipWithError("qvctl or find failed");
            return;
        }
        ours += run.elapsed;
        theirs += find;
        state.SetIterationTime(run.elapsed);
    }
    state.counters["find_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_find"] = benchmark::Counter(ours / theirs);
}

void QvctlStart(benchmark::State& state)
{
    startBesideFind(state, {qvctlPath(), "explorer", "engine-kind"},
                    qv::FileNameCodec::encode(fixture().path()).toStdString(), 1);
}

BENCHMARK(QvctlStart)->UseManualTime()->Iterations(kProcessRuns)->Unit(benchmark::kMillisecond);

void QvctlSearchStart(benchmark::State& state)
{
    // The last progress and the outcome.
    startBesideFind(state, {qvctlPath(), "explorer", "search", "--in", emptyFolder(), "--text", "report"},
                    emptyFolder(), 2);
}

BENCHMARK(QvctlSearchStart)->UseManualTime()->Iterations(kProcessRuns)->Unit(benchmark::kMillisecond);

// The first use is once per process: each is timed in a process of its own, this program started again.
void FileTypeTableFirstUse(benchmark::State& state)
{
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double fromFiles = runTool({"/proc/self/exe", "--first-file-type=files"});
        const double fromDatabase = runTool({"/proc/self/exe", "--first-file-type=database"});
        if (fromFiles < 0 || fromDatabase < 0) {
            state.SkipWithError("cannot start the first-use process");
            return;
        }
        ours += fromFiles;
        theirs += fromDatabase;
        state.SetIterationTime(fromFiles);
    }
    state.counters["database_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_database"] = benchmark::Counter(ours / theirs);
}

BENCHMARK(FileTypeTableFirstUse)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]).starts_with("--first-file-type=")) {
        if (std::string_view(argv[1]).ends_with("=database"))
            benchmark::DoNotOptimize(NameMimeTypes::globsFromDatabase());
        return NameMimeTypes::typeOf(QStringLiteral("IMG_1.jpg")).isEmpty() ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
