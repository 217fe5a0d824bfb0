// Compress and the folder size tally against the system's tools, each timed in the same iteration as its peer on
// the same files: a ZIP of a mixed folder (2,000 small files in 20 folders, 4 files of 8 MiB, text and noise)
// against `zip -q -r`, reporting zip_ms and x_zip; a tally of 200,000 files in 200 folders against
// `du -s --apparent-size`, reporting du_ms and x_du. Run:
//   ExplorerArchiveBench --benchmark_min_time=1
// The fixtures are made in temporary folders at first use and removed at exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderSize.h"
#include "ExplorerCore/ZipArchiver.h"
#include "PeerTool.h"
#include "Platform/FileNameCodec.h"

namespace {

using namespace qv::explorer;
using qv::bench::Clock;
using qv::bench::runTool;
using qv::bench::seconds;

void writeFile(const QByteArray& name, const std::vector<char>& bytes, size_t size)
{
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, bytes.data(), std::min(size, bytes.size()));
        ::close(fd);
    }
}

const QTemporaryDir& mixedFixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = qv::FileNameCodec::encode(d.path()) + "/mixed";
        ::mkdir(base.constData(), 0755);
        std::vector<char> noise(8 << 20);
        std::mt19937 random(7);
        for (char& c : noise)
            c = char(random());
        std::vector<char> text(8 << 20);
        static const char words[] = "the quick brown fox jumps over the lazy dog ";
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = words[i % (sizeof words - 1)];
        for (int folder = 0; folder < 20; ++folder) {
            const QByteArray sub = base + "/d" + QByteArray::number(folder);
            ::mkdir(sub.constData(), 0755);
            for (int i = 0; i < 100; ++i)
                writeFile(sub + "/f" + QByteArray::number(i), i % 2 ? text : noise, size_t(i * 97 % 16384));
        }
        for (int i = 0; i < 4; ++i)
            writeFile(base + "/big" + QByteArray::number(i), i % 2 ? text : noise, 8 << 20);
        return d;
    }();
    return dir;
}

void ZipAgainstZipR(benchmark::State& state)
{
    const QString base = mixedFixture().path();
    const QString source = base + u"/mixed";
    ZipArchiver archiver;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const QString ourArchive = base + u"/ours.zip";
        const std::string theirArchive = qv::FileNameCodec::encode(QString(base + u"/theirs.zip")).toStdString();
        const auto start = Clock::now();
        const auto zipped = archiver.zip({source}, ourArchive, {});
        const double elapsed = seconds(Clock::now() - start);
        if (!zipped) {
            state.SkipWithError("the archive failed");
            return;
        }
        const double peer = runTool({"zip", "-q", "-r", theirArchive, qv::FileNameCodec::encode(source).toStdString()});
        if (peer < 0) {
            state.SkipWithError("zip failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += peer;
        ::unlink(qv::FileNameCodec::encode(ourArchive).constData());
        ::unlink(theirArchive.c_str());
    }
    const double n = double(state.iterations());
    state.counters["zip_ms"] = benchmark::Counter(theirs * 1000 / n);
    state.counters["x_zip"] = benchmark::Counter(ours / theirs);
}

BENCHMARK(ZipAgainstZipR)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kTallyFiles = 200'000;

const QTemporaryDir& tallyFixture()
{
    static const QTemporaryDir dir = [] {
        QTemporaryDir d;
        const QByteArray base = qv::FileNameCodec::encode(d.path());
        std::vector<char> bytes(64, 'x');
        for (int folder = 0; folder < 200; ++folder) {
            const QByteArray sub = base + "/d" + QByteArray::number(folder);
            ::mkdir(sub.constData(), 0755);
            for (int i = 0; i < kTallyFiles / 200; ++i)
                writeFile(sub + "/f" + QByteArray::number(i), bytes, size_t(i % 64));
        }
        return d;
    }();
    return dir;
}

void TallyAgainstDu(benchmark::State& state)
{
    const QString root = tallyFixture().path();
    const DiskFileSystem fs;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto tally = FolderSize::tally(root, fs, {}, {});
        const double elapsed = seconds(Clock::now() - start);
        if (!tally || tally->files != kTallyFiles) {
            state.SkipWithError("the tally failed");
            return;
        }
        const double peer = runTool({"du", "-s", "--apparent-size", qv::FileNameCodec::encode(root).toStdString()});
        if (peer < 0) {
            state.SkipWithError("du failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += peer;
    }
    const double n = double(state.iterations());
    state.counters["du_ms"] = benchmark::Counter(theirs * 1000 / n);
    state.counters["x_du"] = benchmark::Counter(ours / theirs);
    state.SetItemsProcessed(state.iterations() * kTallyFiles);
}

BENCHMARK(TallyAgainstDu)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
