// The clipboard history's costs against a floor each: filtering 10^5 short texts and 10^4 texts of 100 KB against
// grep -c -F over the same search texts in a file; filling a store of the settings' largest history (the largest
// budget, which holds every item) with 10^4 and 3·10^4 small items against what any store must do per copy, a look-up of
// its content key in a hash and the item put in front of a list (per_item_us shows whether the fill is linear); creating an item from a 30 MB image against sha256sum of the same bytes. The tools' output goes to a
// pipe that this process drains. Run by hand on a Release build: build/bench/ClipboardBench.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "SideBySide.h"

#include "Clipboard/ClipboardSettings.h"
#include "Clipboard/ClipboardStore.h"
#include "Clipboard/PanelFilter.h"

namespace {

using namespace qv::clipboard;
using Clock = std::chrono::steady_clock;

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

using qv::bench::runTool;
using qv::bench::seconds;

using qv::bench::sideBySide;

QString words(std::mt19937& random, qsizetype length)
{
    static const char* vocabulary[] = {"café",   "Relatório", "senha",  "https://example.com/a",
                                       "ação",   "lista",     "Straße", "merge",
                                       "commit", "zé",        "ÁRVORE", "texto"};
    QString s;
    while (s.size() < length) {
        s += QString::fromUtf8(vocabulary[random() % std::size(vocabulary)]);
        s += QLatin1Char(' ');
    }
    return s;
}

void PanelFilterQuery(benchmark::State& state)
{
    const int count = int(state.range(0));
    const qsizetype length = state.range(1);
    std::mt19937 random(42);
    QList<ClipboardItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(ClipboardItem(QUuid::createUuid(), payload::Text{words(random, length)}, std::nullopt,
                                   QStringLiteral("Editor"), kNow, false));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("search.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no temporary file");
        return;
    }
    for (const ClipboardItem& item : items)
        file.write(item.searchableText().toUtf8() + '\n');
    file.close();
    qsizetype matches = 0;
    sideBySide(
        state, [&] { matches = PanelFilter::apply(items, QStringLiteral("  Relatorio ")).size(); },
        [&] {
            return runTool({"grep", "-c", "-F", "relatorio", path.toStdString()});
        });
    state.counters["matches"] = double(matches);
}

void StoreInsertAndPrune(benchmark::State& state)
{
    const int count = int(state.range(0));
    QList<ClipboardItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(ClipboardItem(QUuid::createUuid(), payload::Text{QString::number(i)}, std::nullopt, std::nullopt,
                                   kNow, false));
    // The largest history the settings allow: nothing is pruned by size, so every copy meets the whole history.
    const MemoryBudget budget{ClipboardSettings::maxPercentOfPhysical, ClipboardSettings::maxCapBytes,
                              ClipboardSettings::maxCapBytes};
    sideBySide(
        state,
        [&] {
            ClipboardStore store(budget, RetentionPolicy::oneDay, 8ull << 30);
            for (const ClipboardItem& item : items)
                store.insert(item, kNow);
            benchmark::DoNotOptimize(store.usedBytes());
            return store.items().size() == items.size();
        },
        [&] {
            const auto start = Clock::now();
            QHash<QString, qsizetype> keys;
            std::deque<ClipboardItem> history;
            for (const ClipboardItem& item : items) {
                if (!keys.contains(item.contentKey()))
                    keys.insert(item.contentKey(), qsizetype(history.size()));
                history.push_front(item);
            }
            benchmark::DoNotOptimize(history.size());
            return seconds(Clock::now() - start);
        });
    state.counters["per_item_us"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ImageItem(benchmark::State& state)
{
    QByteArray bytes(30'000'000, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& b : bytes)
        b = char(random());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("no temporary file");
        return;
    }
    file.close();
    sideBySide(
        state,
        [&] {
            const ClipboardItem item(QUuid::createUuid(), payload::Image{bytes, {4000, 2500}}, std::nullopt,
                                     std::nullopt, kNow, false);
            benchmark::DoNotOptimize(item.contentKey());
        },
        [&] {
            return runTool({"sha256sum", path.toStdString()});
        });
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

}  // namespace

BENCHMARK(PanelFilterQuery)
    ->Args({100'000, 40})
    ->Args({10'000, 100'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StoreInsertAndPrune)->Arg(10'000)->Arg(30'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ImageItem)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
