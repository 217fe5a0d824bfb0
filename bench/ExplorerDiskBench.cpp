// The disk gateway against the system's tools, each timed in the same iteration as its peer on the same files, so
// that the ratios hold on a noisy machine: listing and describing folders of 1,000 to 200,000 files against `ls -f`
// (names only) and `ls -l` (names and facts), reporting ls_f_ms, ls_l_ms, x_ls_f, x_ls_l and us_per_entry (flat
// when the cost grows with the folder only linearly); measuring the same folders and a tree of 200,000 files in
// 200 folders with FolderSize against `du -s -b` (apparent sizes, as the tally sums), reporting du_ms, x_du and
// us_per_entry; copying a 1 GiB file and a folder of 20,000 small files against `cp -a`, reporting cp_ms and x_cp;
// looking into a folder of 100,000 files for folders, as an unread tree row does, against `ls -f` and the full listing.
// Run:
//   ExplorerDiskBench --benchmark_min_time=1
// The fixtures are made in temporary folders at first use and removed at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderSize.h"
#include "ListingFolders.h"
#include "PeerTool.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

void ListAndDescribe(benchmark::State& state)
{
    const int kFiles = int(state.range(0));
    const QString folder = qv::bench::kindsFolder(kFiles).path();
    const std::string native = qv::FileNameCodec::encode(folder).toStdString();
    const DiskFileSystem fs;
    // Once untimed: what a process pays on its first listing only (the MIME database, the mount table) is no cost
    // per entry.
    (void)fs.contents(folder, {});
    double ours = 0, lsF = 0, lsL = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto listing = fs.contents(folder, {});
        const double elapsed = seconds(Clock::now() - start);
        if (!listing || listing->size() != kFiles) {
            state.SkipWithError("the listing failed");
            return;
        }
        const double f = runTool({"ls", "-f", native});
        const double l = runTool({"ls", "-l", native});
        if (f < 0 || l < 0) {
            state.SkipWithError("ls failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        lsF += f;
        lsL += l;
    }
    const double n = double(state.iterations());
    state.counters["ls_f_ms"] = benchmark::Counter(lsF * 1000 / n);
    state.counters["ls_l_ms"] = benchmark::Counter(lsL * 1000 / n);
    state.counters["x_ls_f"] = benchmark::Counter(ours / lsF);
    state.counters["x_ls_l"] = benchmark::Counter(ours / lsL);
    state.counters["us_per_entry"] = benchmark::Counter(ours * 1e6 / n / kFiles);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

BENCHMARK(ListAndDescribe)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An unread tree row's look into a folder of files: arg 1 leaves it with no folder (the link count answers where the
// file system keeps it), arg 2 adds one hidden folder among the files (every name is walked). Timed against `ls -f`
// on the same folder, with the full listing that opening the row reads, reporting ls_f_ms, contents_ms, x_ls_f and
// us_per_entry.
void SubfoldersOfAFolderOfFiles(benchmark::State& state)
{
    const int kFiles = int(state.range(0));
    const bool withHiddenFolder = state.range(1) == 2;
    const QTemporaryDir& dir =
        qv::bench::folderFor(kFiles * (withHiddenFolder ? -1 : 1), [&](const QByteArray& base, int) {
            qv::bench::writeListingFiles(
                base, kFiles, [](int i) -> QByteArray { return "file-" + QByteArray::number(i) + ".txt"; },
                [](int) { return 0; });
            if (withHiddenFolder)
                (void)::mkdir(QByteArray(base + "/.oculta").constData(), 0755);
        });
    const QString folder = dir.path();
    const std::string native = qv::FileNameCodec::encode(folder).toStdString();
    const DiskFileSystem fs;
    double ours = 0, lsF = 0, contents = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto found = fs.subfolders(folder, {});
        const double elapsed = seconds(Clock::now() - start);
        if (!found || found->plain || found->hidden != withHiddenFolder) {
            state.SkipWithError("the look found the wrong folders");
            return;
        }
        const auto listingStart = Clock::now();
        const auto listing = fs.contents(folder, {});
        const double listed = seconds(Clock::now() - listingStart);
        const double f = runTool({"ls", "-f", native});
        if (!listing || f < 0) {
            state.SkipWithError("the listing failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        lsF += f;
        contents += listed;
    }
    const double n = double(state.iterations());
    state.counters["ls_f_ms"] = benchmark::Counter(lsF * 1000 / n);
    state.counters["contents_ms"] = benchmark::Counter(contents * 1000 / n);
    state.counters["x_ls_f"] = benchmark::Counter(ours / lsF);
    state.counters["us_per_entry"] = benchmark::Counter(ours * 1e6 / n / kFiles);
}

// A fixed count: each iteration also lists the whole folder and runs `ls -f`, a thousand times the look's cost.
BENCHMARK(SubfoldersOfAFolderOfFiles)
    ->Args({100'000, 1})
    ->Args({100'000, 2})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 200,000 files of 0 to 63 bytes in 200 folders.
const QTemporaryDir& treeFixture()
{
    return qv::bench::folderFor(200'000, [](const QByteArray& base, int count) {
        const char bytes[64] = {};
        for (int folder = 0; folder < 200; ++folder) {
            const QByteArray sub = base + "/d" + QByteArray::number(folder);
            ::mkdir(sub.constData(), 0755);
            for (int i = 0; i < count / 200; ++i) {
                const QByteArray name = sub + "/f" + QByteArray::number(i);
                const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    (void)!::write(fd, bytes, size_t(i % 64));
                    ::close(fd);
                }
            }
        }
    });
}

// The folder's tally against du's total of the same apparent sizes, in the same iteration.
void TallyAgainstDu(benchmark::State& state, const QTemporaryDir& dir, qint64 entries)
{
    const QString folder = dir.path();
    const std::string native = qv::FileNameCodec::encode(folder).toStdString();
    const DiskFileSystem fs;
    (void)FolderSize::tally(folder, fs, {}, {});
    double ours = 0, du = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto tally = FolderSize::tally(folder, fs, {}, {});
        const double elapsed = seconds(Clock::now() - start);
        if (!tally || !tally->complete || tally->files + tally->folders != entries) {
            state.SkipWithError("the tally failed");
            return;
        }
        const double peer = runTool({"du", "-s", "-b", native});
        if (peer < 0) {
            state.SkipWithError("du failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        du += peer;
    }
    const double n = double(state.iterations());
    state.counters["du_ms"] = benchmark::Counter(du * 1000 / n);
    state.counters["x_du"] = benchmark::Counter(ours / du);
    state.counters["us_per_entry"] = benchmark::Counter(ours * 1e6 / n / double(entries));
    state.SetItemsProcessed(state.iterations() * entries);
}

void TallyFolder(benchmark::State& state)
{
    const int files = int(state.range(0));
    TallyAgainstDu(state, qv::bench::kindsFolder(files), files);
}

void TallyTree200k(benchmark::State& state)
{
    TallyAgainstDu(state, treeFixture(), 200'000 + 200);
}

BENCHMARK(TallyFolder)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TallyTree200k)->UseManualTime()->Unit(benchmark::kMillisecond);

// Copying through the gateway against `cp -a` of the same trees in the same iteration: one file of 1 GiB and a
// folder of 20,000 small files. Each copy goes to a fresh name and is removed after the iteration, untimed.
const QTemporaryDir& copyFixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = qv::FileNameCodec::encode(d.path());
        const int big = ::open(QByteArray(base + "/big").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        std::vector<char> block(1 << 20, 'b');
        for (int i = 0; big >= 0 && i < 1024; ++i)
            (void)!::write(big, block.data(), block.size());
        if (big >= 0)
            ::close(big);
        qv::bench::writeSmallFiles(base.toStdString() + "/small", 20'000);
        return d;
    }();
    return dir;
}

void CopyAgainstCp(benchmark::State& state, const char* item)
{
    const QString base = copyFixture().path();
    const QString source = base + u'/' + QString::fromLatin1(item);
    const DiskFileSystem fs;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const QString ourCopy = base + u"/ours";
        const std::string theirCopy = qv::FileNameCodec::encode(QString(base + u"/theirs")).toStdString();
        const auto start = Clock::now();
        const auto copied = fs.copyItem(source, ourCopy, {});
        const double elapsed = seconds(Clock::now() - start);
        if (!copied) {
            state.SkipWithError("the copy failed");
            return;
        }
        const double cp = runTool({"cp", "-a", qv::FileNameCodec::encode(source).toStdString(), theirCopy});
        state.PauseTiming();
        (void)fs.removeItem(ourCopy, {});
        runTool({"rm", "-rf", theirCopy});
        state.ResumeTiming();
        if (cp < 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += cp;
    }
    state.counters["cp_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_cp"] = benchmark::Counter(ours / theirs);
}

BENCHMARK_CAPTURE(CopyAgainstCp, oneGiBFile, "big")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyAgainstCp, twentyThousandSmallFiles, "small")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
