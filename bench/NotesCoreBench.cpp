// Reading, detection, decoding and line indexing of 100 MiB files, and find-all of a short needle, each next to
// the system tools on the same file in the same run: iconv to UTF-8, wc -l and grep -c -F. The tools stream
// through small buffers; the editor holds the whole text, so FreshTextBuffer gives the cost of that memory
// alone. Run a Release build:
//   NotesCoreBench --benchmark_min_time=1
// The files are generated in a temporary folder at the first use and removed at exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "NotesCore/FindReplace.h"
#include "NotesCore/LineIndex.h"
#include "NotesCore/TextFile.h"

extern char** environ;

namespace {

using namespace qv::notes;

constexpr qsizetype kFileBytes = 100 * 1024 * 1024;
const char* const kNeedle = "the";

enum class Kind { utf8, windows1252, utf16 };

// Words of a small English-like vocabulary with accented and other non-ASCII words mixed in.
QString sampleText(qsizetype units, Kind kind)
{
    static const char16_t* const words[] = {u"the",    u"quick",  u"brown", u"fox",      u"jumps", u"over",
                                            u"lazy",   u"dog",    u"and",   u"then",     u"café",  u"naïve",
                                            u"résumé", u"façade", u"€",     u"“quoted”", u"Ærø",   u"line"};
    static const char16_t* const wide[] = {u"中文", u"日本語", u"한국어", u"😀"};
    std::mt19937 rng(1);
    QString text;
    text.reserve(units + 64);
    int column = 0;
    while (text.size() < units) {
        const bool useWide = kind != Kind::windows1252 && rng() % 20 == 0;
        const QString word =
            QString::fromUtf16(useWide ? wide[rng() % std::size(wide)] : words[rng() % std::size(words)]);
        text += word;
        column += int(word.size()) + 1;
        if (column > 70) {
            text += u'\n';
            column = 0;
        } else {
            text += u' ';
        }
    }
    return text;
}

struct Corpus {
    QTemporaryDir dir;
    QString utf8;
    QString windows1252;
    QString utf16;
    QString decodedUtf8;

    Corpus()
    {
        utf8 = dir.filePath(QStringLiteral("utf8.txt"));
        windows1252 = dir.filePath(QStringLiteral("windows1252.txt"));
        utf16 = dir.filePath(QStringLiteral("utf16.txt"));
        QByteArray bytes = sampleText(kFileBytes, Kind::utf8).toUtf8();
        bytes.truncate(kFileBytes);
        while (!bytes.isEmpty() && (uchar(bytes.back()) & 0xC0) == 0x80)
            bytes.chop(1);
        if (!bytes.isEmpty() && uchar(bytes.back()) >= 0xC0)
            bytes.chop(1);
        write(utf8, bytes);
        decodedUtf8 = QString::fromUtf8(bytes);
        // Windows-1252 with only assigned bytes, so that iconv converts it too.
        const QString latin = sampleText(kFileBytes, Kind::windows1252).left(kFileBytes);
        QByteArray single(latin.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < latin.size(); ++i) {
            const char16_t u = latin[i].unicode();
            single[i] = char(u == 0x20AC ? 0x80 : u == 0x201C ? 0x93 : u == 0x201D ? 0x94 : u < 0x100 ? u : '?');
        }
        write(windows1252, single);
        const QString wideText = sampleText(kFileBytes / 2 - 1, Kind::utf16).left(kFileBytes / 2 - 1);
        QByteArray utf16Bytes("\xFF\xFE", 2);
        utf16Bytes.append(reinterpret_cast<const char*>(wideText.utf16()), wideText.size() * 2);
        write(utf16, utf16Bytes);
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    const QString& path(Kind kind) const
    {
        return kind == Kind::utf8 ? utf8 : kind == Kind::windows1252 ? windows1252 : utf16;
    }
};

Corpus& corpus()
{
    static Corpus c;
    return c;
}

const char* iconvName(Kind kind)
{
    return kind == Kind::utf8 ? "UTF-8" : kind == Kind::windows1252 ? "WINDOWS-1252" : "UTF-16";
}

// Runs a program with stdout to /dev/null, no shell; fails the benchmark on a bad exit.
void runTool(benchmark::State& state, std::vector<std::string> argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        state.SkipWithError("cannot start the tool");
    } else {
        int status = 0;
        waitpid(pid, &status, 0);
        // grep -c exits 1 when nothing matches; anything above is a failure.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
            state.SkipWithError("the tool failed");
    }
    posix_spawn_file_actions_destroy(&actions);
}

void NotesReadDetectIndex(benchmark::State& state, Kind kind)
{
    const QString path = corpus().path(kind);
    for (auto _ : state) {
        auto doc = TextFile::read(path, QUuid());
        if (!doc) {
            state.SkipWithError("read failed");
            break;
        }
        LineIndex index(doc->text);
        benchmark::DoNotOptimize(index.lineCount());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void IconvToUtf8(benchmark::State& state, Kind kind)
{
    const std::string path = corpus().path(kind).toStdString();
    for (auto _ : state)
        runTool(state, {"iconv", "-f", iconvName(kind), "-t", "UTF-8", path});
    state.SetBytesProcessed(state.iterations() * QFile(QString::fromStdString(path)).size());
}

void WcLines(benchmark::State& state, Kind kind)
{
    const std::string path = corpus().path(kind).toStdString();
    for (auto _ : state)
        runTool(state, {"wc", "-l", path});
    state.SetBytesProcessed(state.iterations() * QFile(QString::fromStdString(path)).size());
}

// The floor of holding the text at all: a fresh buffer of the decoded size, written once. On machines where
// first-touch page faults are expensive (virtual machines) this dominates reading.
void FreshTextBuffer(benchmark::State& state, Kind kind)
{
    const qsizetype units = kind == Kind::utf16 ? kFileBytes / 2 : kFileBytes;
    for (auto _ : state) {
        QString text(units, Qt::Uninitialized);
        std::memset(text.data(), 0x20, size_t(units) * 2);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void NotesCountAll(benchmark::State& state)
{
    const QString& text = corpus().decodedUtf8;
    const FindOptions options{true, false, false};
    for (auto _ : state)
        benchmark::DoNotOptimize(FindReplace::count(text, QString::fromLatin1(kNeedle), options, text.size()));
    state.SetBytesProcessed(state.iterations() * QFile(corpus().utf8).size());
}

void NotesFindAll(benchmark::State& state)
{
    const QString& text = corpus().decodedUtf8;
    const FindOptions options{true, false, false};
    for (auto _ : state)
        benchmark::DoNotOptimize(FindReplace::allMatches(text, QString::fromLatin1(kNeedle), options).size());
    state.SetBytesProcessed(state.iterations() * QFile(corpus().utf8).size());
}

void GrepCount(benchmark::State& state)
{
    const std::string path = corpus().utf8.toStdString();
    for (auto _ : state)
        runTool(state, {"grep", "-c", "-F", kNeedle, path});
    state.SetBytesProcessed(state.iterations() * QFile(corpus().utf8).size());
}

}  // namespace

BENCHMARK_CAPTURE(FreshTextBuffer, utf8, Kind::utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(NotesReadDetectIndex, utf8, Kind::utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(IconvToUtf8, utf8, Kind::utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WcLines, utf8, Kind::utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(NotesReadDetectIndex, windows1252, Kind::windows1252)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(IconvToUtf8, windows1252, Kind::windows1252)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WcLines, windows1252, Kind::windows1252)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(NotesReadDetectIndex, utf16, Kind::utf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(IconvToUtf8, utf16, Kind::utf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WcLines, utf16, Kind::utf16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NotesCountAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NotesFindAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GrepCount)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
