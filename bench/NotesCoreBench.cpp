// Opening (read, detection, decoding, line index), find-all and replace-all of the text model, each timed next to
// a system tool on the same file in the same iteration, so that the ratio holds on a noisy machine: iconv to
// UTF-8 followed by wc -l for opening, grep -c -F (-i for caseless) for finding. The tools' output goes to a pipe
// that this process drains, as a real reader would; to /dev/null GNU grep stops at its first match.
//
// Sizes are 1x, 4x and 16x a base of QV_NOTES_BENCH_MIB MiB (6.25 unless set: 16x is 100 MiB), to show growth.
// Each case reports its own time, the peer's (peer_ms) and the ratio (x_peer). Run a release build:
//   NotesCoreBench --benchmark_min_time=1
// The files are generated in a temporary folder at first use and removed at exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "SideBySide.h"

#include <QFile>
#include <QTemporaryDir>

#include "NotesCore/FindReplace.h"
#include "NotesCore/LineIndex.h"
#include "NotesCore/TextFile.h"

extern char** environ;

namespace {

using namespace qv::notes;
using Clock = std::chrono::steady_clock;

const char* const kNeedle = "the";
constexpr qsizetype kReplaceMatches = 100'000;

enum class Kind { utf8, windows1252, utf16 };

qsizetype baseBytes()
{
    bool ok = false;
    const double mib = qEnvironmentVariable("QV_NOTES_BENCH_MIB").toDouble(&ok);
    // Bounded so that 16x stays below the reader's 512 MiB limit.
    if (!ok || mib <= 0 || mib > 32)
        return qsizetype(6.25 * 1024 * 1024);
    return qsizetype(mib * 1024 * 1024);
}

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

// A corpus that cannot be written (a full disk) skips the cases that need it; no half file stays behind.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush())
        return true;
    qWarning("cannot write %s: %s", qPrintable(path), qPrintable(f.errorString()));
    f.close();
    QFile::remove(path);
    return false;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One file per kind and size, made at first use; empty when it could not be written.
QString corpusFile(Kind kind, qsizetype bytes)
{
    static std::map<std::pair<Kind, qsizetype>, QString> files;
    const auto key = std::make_pair(kind, bytes);
    if (auto it = files.find(key); it != files.end())
        return it->second;
    const char* names[] = {"utf8", "windows1252", "utf16"};
    const QString path = folder().filePath(QStringLiteral("%1-%2.txt").arg(QLatin1String(names[int(kind)])).arg(bytes));
    if (kind == Kind::utf8) {
        QByteArray out = sampleText(bytes, kind).toUtf8();
        out.truncate(bytes);
        while (!out.isEmpty() && (uchar(out.back()) & 0xC0) == 0x80)
            out.chop(1);
        if (!out.isEmpty() && uchar(out.back()) >= 0xC0)
            out.chop(1);
        if (!writeFile(path, out))
            return {};
    } else if (kind == Kind::windows1252) {
        // Only assigned bytes, so that iconv converts it too.
        const QString latin = sampleText(bytes, kind).left(bytes);
        QByteArray single(latin.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < latin.size(); ++i) {
            const char16_t u = latin[i].unicode();
            single[i] = char(u == 0x20AC ? 0x80 : u == 0x201C ? 0x93 : u == 0x201D ? 0x94 : u < 0x100 ? u : '?');
        }
        if (!writeFile(path, single))
            return {};
    } else {
        const QString wideText = sampleText(bytes / 2 - 1, kind).left(bytes / 2 - 1);
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char*>(wideText.utf16()), wideText.size() * 2);
        if (!writeFile(path, out))
            return {};
    }
    files.emplace(key, path);
    return path;
}

// Null when the corpus could not be written or read.
const QString* decodedUtf8(qsizetype bytes)
{
    static std::map<qsizetype, QString> texts;
    auto it = texts.find(bytes);
    if (it == texts.end()) {
        QFile f(corpusFile(Kind::utf8, bytes));
        if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
            return nullptr;
        it = texts.emplace(bytes, QString::fromUtf8(f.readAll())).first;
    }
    return &it->second;
}

const char* iconvName(Kind kind)
{
    return kind == Kind::utf8 ? "UTF-8" : kind == Kind::windows1252 ? "WINDOWS-1252" : "UTF-16";
}

using qv::bench::runTool;
using qv::bench::seconds;

using qv::bench::sideBySide;

qsizetype sizeArg(const benchmark::State& state)
{
    return baseBytes() * state.range(0);
}

void NotesOpen(benchmark::State& state, Kind kind)
{
    qv::bench::declare(state, "FreshTextBuffer/" + std::to_string(state.range(0)));
    const QString path = corpusFile(kind, sizeArg(state));
    if (path.isEmpty()) {
        state.SkipWithError("the corpus could not be written");
        return;
    }
    const std::string file = path.toStdString();
    sideBySide(
        state, QFile(path).size(),
        [&] {
            auto read = TextFile::readIndexed(path, QUuid());
            benchmark::DoNotOptimize(read ? read->lines.lineCount() : 0);
            return bool(read);
        },
        [&] {
            const double iconv = runTool({"iconv", "-f", iconvName(kind), "-t", "UTF-8", file});
            const double wc = runTool({"wc", "-l", file});
            return iconv < 0 || wc < 0 ? -1 : iconv + wc;
        });
}

enum class Find { countCaseless, allCaseless, countCaseSensitive };

// Counting is what grep -c does; listing every range (the find bar's whole-text passes) also holds them all.
void NotesFind(benchmark::State& state, Find mode)
{
    const qsizetype bytes = sizeArg(state);
    const QString* decoded = decodedUtf8(bytes);
    if (!decoded) {
        state.SkipWithError("the corpus could not be written");
        return;
    }
    const QString& text = *decoded;
    const std::string file = corpusFile(Kind::utf8, bytes).toStdString();
    const QString needle = QString::fromLatin1(kNeedle);
    const bool caseSensitive = mode == Find::countCaseSensitive;
    const FindOptions options{caseSensitive, false, true};
    sideBySide(
        state, QFile(QString::fromStdString(file)).size(),
        [&] {
            if (mode == Find::allCaseless)
                benchmark::DoNotOptimize(FindReplace::allMatches(text, needle, options).size());
            else
                benchmark::DoNotOptimize(FindReplace::count(text, needle, options, text.size()));
            return true;
        },
        [&] {
            return caseSensitive ? runTool({"grep", "-c", "-F", kNeedle, file})
                                 : runTool({"grep", "-c", "-i", "-F", kNeedle, file});
        });
}

// Replace-all of 100,000 caseless matches spread over the text; the goal is a second at most.
void NotesReplaceAll(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"time_ms", 1000}});
    const QString* decoded = decodedUtf8(sizeArg(state));
    if (!decoded) {
        state.SkipWithError("the corpus could not be written");
        return;
    }
    const QString& base = *decoded;
    QString text;
    text.reserve(base.size() + kReplaceMatches * 4);
    const qsizetype step = base.size() / kReplaceMatches;
    for (qsizetype i = 0; i < kReplaceMatches; ++i) {
        text += QStringView(base).sliced(i * step, step);
        text += u" Zq ";
    }
    const FindOptions options{false, false, true};
    for (auto _ : state) {
        const auto replaced = FindReplace::replaceAll(text, u"zq", u"xyz", options);
        if (replaced.count != kReplaceMatches) {
            state.SkipWithError("unexpected number of matches");
            return;
        }
        benchmark::DoNotOptimize(replaced.text.size());
    }
    state.counters["matches"] = benchmark::Counter(double(kReplaceMatches));
}

// The floor of holding a text at all: a fresh buffer of the decoded size, written once; on a machine where
// first-touch page faults are dear this alone outweighs decoding.
void FreshTextBuffer(benchmark::State& state)
{
    const qsizetype units = sizeArg(state);
    for (auto _ : state) {
        QString text(units, Qt::Uninitialized);
        std::memset(static_cast<void*>(text.data()), 0x20, size_t(units) * 2);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * units);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(NotesOpen, utf8, Kind::utf8)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(NotesOpen, windows1252, Kind::windows1252)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(NotesOpen, utf16, Kind::utf16)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(NotesFind, countCaseless, Find::countCaseless)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(NotesFind, allCaseless, Find::allCaseless)->Apply(sizes)->UseManualTime();
BENCHMARK_CAPTURE(NotesFind, countCaseSensitive, Find::countCaseSensitive)->Apply(sizes)->UseManualTime();
BENCHMARK(NotesReplaceAll)->Apply(sizes)->UseRealTime();
BENCHMARK(FreshTextBuffer)->Apply(sizes)->UseRealTime();

BENCHMARK_MAIN();
