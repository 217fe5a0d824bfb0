#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/KeptLanguage.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/SearchReplay.h"
#include "ExplorerApp/SearchSession.h"
#include "ExplorerApp/SearchStatusView.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace {

using qv::explorerapp::SearchReplay;

struct ReplayCase {
    const char* name;
    const char* script;
    QStringList lines;
};

// The session's edge cases over scripted engines on the simulated clock: requests and stops are in simulated
// seconds, an engine step's time counts from that engine's start.
const ReplayCase kCases[] = {
    {"aBlankTextOnlySupersedes", R"({"events": [{"at": 0, "request": " \t "}]})", {}},
    {"threeQuickRequestsStartOneSearchAfterTheLast",
     R"({"events": [{"at": 0, "request": "a"}, {"at": 0.1, "request": "ab"}, {"at": 0.2, "request": "abc"}],
         "engines": [[{"at": 0, "end": "done"}]]})",
     {"0.500 begin scan(spotlightUnavailable)", "0.500 results 0", "0.500 finished completed(0)",
      "engine 1 scan(spotlightUnavailable) ended"}},
    {"aStopDuringTheWaitStartsNothing", R"({"events": [{"at": 0, "request": "a"}, {"at": 0.29, "stop": true}]})", {}},
    {"aStopDuringTheSearchSilencesIt",
     R"({"events": [{"at": 0, "request": "a"}, {"at": 0.6, "stop": true}],
         "engines": [[{"at": 0.1, "hits": 1}, {"at": 0.2, "progress": {"scanned": 5, "found": 1}},
                      {"at": 0.5, "hits": 1}, {"at": 1, "end": "done"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "engine 1 scan(spotlightUnavailable) cancelled"}},
    {"fastHitsAreDeliveredAtMostEveryFifthOfASecondAndOnceAtTheEnd",
     R"({"events": [{"at": 0, "request": "a"}],
         "engines": [[{"at": 0.05, "hits": 1}, {"at": 0.1, "hits": 1}, {"at": 0.15, "hits": 1}, {"at": 0.2, "hits": 1},
                      {"at": 0.25, "hits": 1}, {"at": 0.3, "hits": 1}, {"at": 0.35, "hits": 1}, {"at": 0.4, "hits": 1},
                      {"at": 0.45, "hits": 1}, {"at": 0.5, "hits": 1}, {"at": 0.5, "end": "done"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.500 results 4", "0.700 results 8", "0.800 results 10",
      "0.800 finished completed(10)", "engine 1 scan(spotlightUnavailable) ended"}},
    {"aLoneEarlyHitWaitsForTheEndWhileProgressFlows",
     R"({"events": [{"at": 0, "request": "a"}],
         "engines": [[{"at": 0, "hits": 1}, {"at": 0.1, "progress": {"scanned": 10, "found": 1, "path": "/a/b"}},
                      {"at": 0.3, "progress": {"scanned": 20, "found": 1}},
                      {"at": 0.45, "progress": {"scanned": 30, "found": 1}},
                      {"at": 0.5, "progress": {"scanned": 40, "found": 1}}, {"at": 1, "end": "done"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.500 progress scanned=10 found=1 path=/a/b",
      "0.700 progress scanned=20 found=1", "0.900 progress scanned=40 found=1", "1.300 results 1",
      "1.300 finished completed(1)", "engine 1 scan(spotlightUnavailable) ended"}},
    {"aLastHitAlreadyDeliveredIsNotDeliveredAgain",
     R"({"events": [{"at": 0, "request": "a"}],
         "engines": [[{"at": 0.2, "hits": 1}, {"at": 0.5, "end": "done"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.500 results 1", "0.800 finished completed(1)",
      "engine 1 scan(spotlightUnavailable) ended"}},
    {"readingStopsAtTheTwoThousandthHit",
     R"({"events": [{"at": 0, "request": "a"}], "engines": [[{"at": 0.5, "hits": 2500}, {"at": 0.6, "end": "done"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.800 results 1", "0.800 results 2000",
      "0.800 finished truncated(2000)", "engine 1 scan(spotlightUnavailable) cancelled"}},
    {"theIndexUnavailableAfterSomeHitsFallsBackToTheScan",
     R"({"spotlightAvailable": true, "events": [{"at": 0, "request": "a"}],
         "engines": [[{"at": 0.2, "hits": 2}, {"at": 0.3, "end": "unavailable"}],
                     [{"at": 0.1, "hits": 1}, {"at": 0.2, "end": "done"}]]})",
     {"0.300 begin spotlight", "0.500 results 1", "0.600 results 0", "0.600 begin scan(spotlightUnavailable)",
      "0.800 results 1", "0.800 finished completed(1)", "engine 1 spotlight ended",
      "engine 2 scan(spotlightUnavailable) ended"}},
    {"hiddenItemsChooseTheScanAndTheIndexIsNeverTried",
     R"({"spotlightAvailable": true, "events": [{"at": 0, "request": "a", "hidden": true, "system": true}]})",
     {"0.300 begin scan(hiddenRequested)", "0.300 results 0", "0.300 finished completed(0)",
      "engine 1 scan(hiddenRequested) ended"}},
    {"systemItemsChooseTheScan",
     R"({"spotlightAvailable": true, "events": [{"at": 0, "request": "a", "system": true, "scope": "/x"}]})",
     {"0.300 begin scan(systemRequested)", "0.300 results 0", "0.300 finished completed(0)",
      "engine 1 scan(systemRequested) ended"}},
    {"withoutTheIndexTheFirstBeginNamesTheScan",
     R"({"events": [{"at": 0, "request": "a"}]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.300 results 0", "0.300 finished completed(0)",
      "engine 1 scan(spotlightUnavailable) ended"}},
    {"aScanReportingTheIndexUnavailableFails",
     R"({"events": [{"at": 0, "request": "a"}], "engines": [[{"at": 0.1, "end": "unavailable"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.400 finished failed", "engine 1 scan(spotlightUnavailable) ended"}},
    {"aFailureAfterHitsDeliversNothingMore",
     R"({"events": [{"at": 0, "request": "a"}],
         "engines": [[{"at": 0.2, "hits": 1}, {"at": 0.3, "hits": 1}, {"at": 0.35, "end": "failed"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.500 results 1", "0.650 finished failed",
      "engine 1 scan(spotlightUnavailable) ended"}},
    {"aCancellationOfACurrentSearchIsReported",
     R"({"events": [{"at": 0, "request": "a"}], "engines": [[{"at": 0.1, "hits": 1}, {"at": 0.4, "end": "cancelled"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.700 finished cancelled",
      "engine 1 scan(spotlightUnavailable) ended"}},
    {"progressWithinOneIntervalIsCoalescedAndNoneFollowsTheEnd",
     R"({"events": [{"at": 0, "request": "a"}],
         "engines": [[{"at": 0.05, "progress": {"scanned": 1, "found": 0}},
                      {"at": 0.1, "progress": {"scanned": 2, "found": 0}},
                      {"at": 0.15, "progress": {"scanned": 3, "found": 0}},
                      {"at": 0.25, "progress": {"scanned": 4, "found": 0}}, {"at": 0.3, "end": "done"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.500 progress scanned=3 found=0", "0.600 results 0",
      "0.600 finished completed(0)", "engine 1 scan(spotlightUnavailable) ended"}},
    {"aNewRequestSupersedesTheRunningSearch",
     R"({"events": [{"at": 0, "request": "a"}, {"at": 0.55, "request": "b"}],
         "engines": [[{"at": 0.1, "hits": 1}, {"at": 0.2, "hits": 1}, {"at": 2, "end": "done"}],
                     [{"at": 0.1, "end": "done"}]]})",
     {"0.300 begin scan(spotlightUnavailable)", "0.500 results 2", "0.850 begin scan(spotlightUnavailable)",
      "0.950 results 0", "0.950 finished completed(0)", "engine 1 scan(spotlightUnavailable) cancelled",
      "engine 2 scan(spotlightUnavailable) ended"}},
};

class ExplorerSearchSessionReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ExplorerSearchSessionReplayTest, printsTheCallbacksOnTheSimulatedClock)
{
    const auto lines = SearchReplay::run(QByteArray(GetParam().script));
    ASSERT_TRUE(lines.has_value()) << qPrintable(lines.error());
    EXPECT_EQ(*lines, GetParam().lines) << qPrintable(lines->join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplorerSearchSessionReplayTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExplorerSearchReplayTest, refusesScriptsOutsideItsBounds)
{
    for (const char* script :
         {"[]", R"({"events": [{"at": -1, "request": "a"}]})", R"({"events": [{"at": 1e300, "request": "a"}]})",
          R"({"events": [{"at": 0}]})", R"({"events": [{"at": 0, "request": 5}]})",
          R"({"engines": [[{"at": 0, "hits": 1.5}]]})", R"({"engines": [[{"at": 0, "hits": 1e9}]]})",
          R"({"engines": [[{"at": 0, "end": "exploded"}]]})", R"({"until": "soon"})"}) {
        const auto lines = SearchReplay::run(QByteArray(script));
        EXPECT_FALSE(lines.has_value()) << script;
    }
}

TEST(ExplorerSearchReplayTest, qvctlPrintsTheReplayAndRefusesABadScript)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ReplayCase& fallback = kCases[8];
    ASSERT_EQ(std::string(fallback.name), "theIndexUnavailableAfterSomeHitsFallsBackToTheScan");
    const auto run = [&](const QByteArray& script) {
        QFile file(dir.path() + QStringLiteral("/script.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(script);
        file.close();
        QProcess p;
        p.start(QVCTL_PATH, {QStringLiteral("explorer"), QStringLiteral("search-replay"), file.fileName()});
        EXPECT_TRUE(p.waitForFinished(30000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    };
    const auto [code, out] = run(fallback.script);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, fallback.lines.join(u'\n') + u'\n');
    const auto [badCode, badOut] = run(R"({"events": [{"at": -3, "request": "a"}]})");
    EXPECT_EQ(badCode, 2);
    EXPECT_TRUE(badOut.isEmpty());
}

// The production session over the disk: the scan finds a file by name, in a folder whose name is not UTF-8.
TEST(ExplorerSearchSessionDiskTest, theScanFindsAFileBelowAFolderWithANameThatIsNotUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = qv::FileNameCodec::encode(dir.path()) + "/caf\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray target = folder + "/relat\xc3\xb3rio\nfinal.txt";
    FILE* f = ::fopen(target.constData(), "w");
    ASSERT_NE(f, nullptr);
    ::fclose(f);

    auto fs = std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
    qv::explorerapp::SearchSession session(fs);
    QSignalSpy finished(&session, &qv::explorerapp::SearchSession::finished);
    QSignalSpy results(&session, &qv::explorerapp::SearchSession::resultsDelivered);
    qv::explorer::SearchQuery query;
    query.text = QStringLiteral("relatório");
    query.scope = qv::explorer::SearchScope::folder(dir.path());
    session.request(query);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_EQ(finished.at(0).at(0).value<qv::explorerapp::SearchOutcome>(),
              qv::explorerapp::SearchOutcome::completed(1));
    ASSERT_FALSE(results.isEmpty());
    const auto hits = results.last().at(0).value<QList<qv::explorer::SearchHit>>();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_TRUE(hits[0].entry.name.contains(u'\n'));
    // QTemporaryDir cannot remove a name that is not UTF-8.
    EXPECT_EQ(::unlink(target.constData()), 0);
    EXPECT_EQ(::rmdir(folder.constData()), 0);
}

/// Finds matches under the query's start folder one after another, with as much work between two as `pace` asks
/// (a walk stats each item), and ends as soon as nobody reads.
class FloodEngine final : public qv::explorer::SearchEngine {
public:
    static constexpr int matches = 2500;

    explicit FloodEngine(int pace) : m_pace(pace) {}

    [[nodiscard]] qv::Expected<void, qv::explorer::SearchFailure> run(const qv::explorer::SearchQuery& query,
                                                                      const HitHandler& onHit, const ProgressHandler&,
                                                                      std::stop_token stop) const override
    {
        QString start = query.scope.startPath();
        if (!start.endsWith(u'/'))
            start += u'/';
        for (int i = 0; i < matches; ++i) {
            if (stop.stop_requested())
                return qv::Unexpected<qv::explorer::SearchFailure>(qv::Cancelled{});
            qv::explorer::FileEntry entry;
            entry.name = QStringLiteral("needle %1").arg(i, 4, 10, QChar(u'0'));
            entry.id = start + entry.name;
            if (!onHit({entry, std::nullopt}))
                return {};
            for (volatile int work = 0; work < m_pace; work = work + 1) {}
        }
        return {};
    }

private:
    int m_pace;
};

// Reading stops at the limit while the engine is still pushing hits, and a change of scope starts the next search.
// Wake-ups meant for the stopped reader may still be queued then; they must not reach it. Engines of several paces,
// since how many are queued at the end depends on it.
TEST(ExplorerSearchSessionLimitTest, aSearchStoppedAtTheLimitThenAnotherScopeRunsToItsOwnLimit)
{
    using qv::explorerapp::SearchOutcome;
    using qv::explorerapp::SearchSession;
    const int paces[] = {0, 64, 128, 256, 384, 512, 1024, 2048};
    int round = 0;
    SearchSession::Engines engines{[&round, &paces](const qv::explorer::SearchEngineKind&) {
                                       return std::make_shared<const FloodEngine>(paces[round % std::size(paces)]);
                                   },
                                   false};
    SearchSession::Timing timing;
    timing.debounce = std::chrono::nanoseconds(0);
    SearchSession session(std::move(engines), std::move(timing));
    QSignalSpy finished(&session, &SearchSession::finished);
    QList<qv::explorer::SearchHit> shown;
    QObject::connect(&session, &SearchSession::resultsDelivered,
                     [&shown](const QList<qv::explorer::SearchHit>& hits) { shown = hits; });

    qv::explorer::SearchQuery query;
    query.text = QStringLiteral("needle");
    for (; round < 3 * int(std::size(paces)); ++round) {
        SCOPED_TRACE(round);
        const bool wholeComputer = round % 2 == 1;
        const QString folder = wholeComputer ? QStringLiteral("/") : QStringLiteral("/srv/relatórios\nantigos/");
        query.scope = wholeComputer ? qv::explorer::SearchScope::wholeMac()
                                    : qv::explorer::SearchScope::folder(folder.chopped(1));
        session.request(query);
        ASSERT_TRUE(qv::test::waitUntil([&] { return finished.size() == round + 1; }));
        EXPECT_EQ(finished.last().at(0).value<SearchOutcome>(), SearchOutcome::truncated(SearchSession::hitLimit));
        ASSERT_EQ(shown.size(), SearchSession::hitLimit);
        for (const qv::explorer::SearchHit& hit : std::as_const(shown))
            ASSERT_TRUE(hit.entry.id.startsWith(folder + QStringLiteral("needle "))) << hit.entry.id.toStdString();
    }
}

struct EndedStatusCase {
    const char* language;
    qv::explorer::SearchEngineKind kind;
    qv::explorerapp::SearchOutcome outcome;
    QString text;
};

// Once a search has ended, however it ended, its status line names the engine that found the hits but no longer
// says that it is searching.
TEST(ExplorerSearchStatusTextTest, anEndedSearchNoLongerSaysThatItSearches)
{
    using qv::explorer::ScanReason;
    using qv::explorer::SearchEngineKind;
    using qv::explorerapp::SearchOutcome;
    const auto scan = SearchEngineKind::scan(ScanReason::spotlightUnavailable);
    const EndedStatusCase cases[] = {
        {"en", scan, SearchOutcome::completed(3), QStringLiteral("Folder-by-folder search · 3 results")},
        {"en", scan, SearchOutcome::truncated(2000), QStringLiteral("Folder-by-folder search · first 2,000 results")},
        {"en", SearchEngineKind::scan(ScanReason::hiddenRequested), SearchOutcome::completed(0),
         QStringLiteral("Folder-by-folder search, hidden items included · 0 results")},
        {"en", SearchEngineKind::spotlight(), SearchOutcome::truncated(2000),
         QStringLiteral("Index search · first 2,000 results")},
        {"en", scan, SearchOutcome::cancelled(), QStringLiteral("Search cancelled.")},
        {"en", scan, SearchOutcome::failed(), QStringLiteral("The search failed.")},
        {"pt-BR", scan, SearchOutcome::truncated(2000),
         QStringLiteral("Pesquisa pasta por pasta · primeiros 2.000 resultados")},
        {"pt-BR", SearchEngineKind::scan(ScanReason::systemRequested), SearchOutcome::completed(5),
         QStringLiteral("Pesquisa pasta por pasta, com itens do sistema · 5 resultados")},
        {"pt-BR", SearchEngineKind::spotlight(), SearchOutcome::completed(12),
         QStringLiteral("Pesquisa no índice · 12 resultados")},
        {"pt-BR", scan, SearchOutcome::cancelled(), QStringLiteral("Pesquisa cancelada.")},
        {"pt-BR", scan, SearchOutcome::failed(), QStringLiteral("A pesquisa falhou.")},
    };
    qv::test::KeptLanguage language;
    for (const EndedStatusCase& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.outcome.text().toStdString());
        language.choose(c.language);
        EXPECT_EQ(qv::explorerapp::SearchStatusText::finished(c.kind, c.outcome), c.text);
    }
}

TEST(ExplorerSearchStatusTextTest, wordsTheEngineTheProgressAndTheOutcome)
{
    using qv::explorer::ScanReason;
    using qv::explorer::SearchEngineKind;
    using qv::explorerapp::SearchOutcome;
    using qv::explorerapp::SearchStatusText;
    const auto scan = SearchEngineKind::scan(ScanReason::spotlightUnavailable);
    const QString engine = qv::L::text("explorer.search.status.scan.spotlightUnavailable");
    const QString found = qv::L::text("explorer.search.progress.found").arg(3);
    EXPECT_EQ(SearchStatusText::progress(scan, {10, 3, std::nullopt, 0}), engine + u" · " + found);
    const QString longName(60, u'x');
    qv::explorer::SearchProgress progress{10, 3, QStringLiteral("/a/") + longName + QStringLiteral("/item"), 0};
    EXPECT_EQ(SearchStatusText::progress(scan, progress),
              engine + u" · " + found + u" · "
                  + qv::L::text("explorer.search.progress.folder").arg(QString(39, u'x') + u'…'));
    EXPECT_EQ(SearchStatusText::finished(scan, SearchOutcome::completed(4)),
              engine + u" · " + qv::L::count("explorer.search.results", 4));
    EXPECT_EQ(SearchStatusText::finished(scan, SearchOutcome::truncated(2000)),
              engine + u" · " + qv::L::count("explorer.search.truncated", 2000));
    EXPECT_EQ(SearchStatusText::finished(scan, SearchOutcome::failed()), qv::L::text("explorer.search.failed"));
    EXPECT_EQ(SearchStatusText::finished(scan, SearchOutcome::cancelled()), qv::L::text("explorer.search.cancelled"));
}

}  // namespace
