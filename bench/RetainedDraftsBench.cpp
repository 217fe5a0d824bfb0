// The agent's reload of the editor's kept drafts (DraftStore::retainedDrafts over the drafts folder's file storage:
// list, read, decode every record and sort) against reading the same files' bytes, in the same iteration. Fifty
// closed drafts of 1 MiB of text each, written once by the editor's own storage in a temporary folder. Reports
// peer_ms and x_peer.
//   RetainedDraftsBench --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "NotesCore/DraftRecord.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "SideBySide.h"

namespace {

using namespace qv::notes;

constexpr int kDrafts = 50;
constexpr qsizetype kTextUnits = 1024 * 1024;

QString folder()
{
    static QTemporaryDir root;
    static const QString drafts = [] {
        const QString path = root.path() + QStringLiteral("/Notes");
        FileDraftStorage editor(path);
        const auto closed = qv::WallClock::now();
        for (int i = 0; i < kDrafts; ++i) {
            QString text(kTextUnits, QChar(u'a' + i % 26));
            for (qsizetype at = 79; at < text.size(); at += 80)
                text[at] = u'\n';
            (void)editor.write(DraftRecord(QUuid::createUuid(), text, std::nullopt, TextEncoding::utf8, LineEnding::lf,
                                           false, closed, i, std::nullopt, true, closed, std::nullopt));
        }
        editor.drain();
        return path;
    }();
    return drafts;
}

qint64 readBytes(const QString& path)
{
    qint64 total = 0;
    for (const QFileInfo& file : QDir(path).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().size();
    }
    return total;
}

void BM_ReloadOfKeptDrafts(benchmark::State& state)
{
    const QString path = folder();
    auto storage = std::make_shared<FileDraftStorage>(path);
    DraftStore store(storage, 30, true);
    qv::bench::sideBySide(
        state,
        [&] {
            const auto listed = store.retainedDrafts();
            benchmark::DoNotOptimize(listed);
            return listed.size() == kDrafts;
        },
        [&] {
            const auto start = qv::bench::Clock::now();
            benchmark::DoNotOptimize(readBytes(path));
            return qv::bench::seconds(qv::bench::Clock::now() - start);
        });
}
BENCHMARK(BM_ReloadOfKeptDrafts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
