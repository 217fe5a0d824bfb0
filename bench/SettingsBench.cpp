// The settings domain against raw SQLite on the same file, and how long a saved record takes to reach
// another process (save, signed announcement over the session bus, verification, reread).
//
//   scripts/test-session build-release/bench/SettingsBench      (the latency case needs a session bus)
#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/stat.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Goals.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace {

constexpr int kKeys = 1000;

/// The other process, from the same build tree (or QV_SETTINGS_PEER).
QString peerProgram()
{
    const QString given = qEnvironmentVariable("QV_SETTINGS_PEER");
    if (!given.isEmpty())
        return given;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/settings-peer/qv-settings-peer");
}

QString keyName(int i)
{
    return QStringLiteral("bench.%1").arg(i);
}

/// A record of a typical size (the "rerur" record is about 300 bytes).
QByteArray recordBytes(int i)
{
    qv::RerurPreferences p;
    p.language = QStringLiteral("pt-BR");
    p.enabledModuleIDs = {QStringLiteral("snap"), QStringLiteral("clipboard"), QStringLiteral("n%1").arg(i)};
    return qv::json::toBytes(p.toJson());
}

std::shared_ptr<qv::UserDefaults> filledDefaults()
{
    static const auto defaults = [] {
        auto d = qv::UserDefaults::open(qv::UserDefaults::rerurDomain);
        for (int i = 0; i < kKeys; ++i)
            if (!d->set(recordBytes(i), keyName(i)))
                qFatal("the settings domain refused a write");
        return d;
    }();
    return defaults;
}

/// A second connection to the same file, configured as the settings domain configures its own.
class RawSqlite {
public:
    explicit RawSqlite(const QString& path)
    {
        sqlite3_open_v2(qv::FileNameCodec::encode(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_busy_timeout(m_db, 10'000);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, "SELECT kind, value FROM defaults WHERE key = ?1", -1, &m_select, nullptr);
        sqlite3_prepare_v2(m_db,
                           "INSERT INTO defaults(key, kind, value) VALUES(?1, 0, ?2)"
                           " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &m_upsert, nullptr);
    }
    ~RawSqlite()
    {
        sqlite3_finalize(m_select);
        sqlite3_finalize(m_upsert);
        sqlite3_close_v2(m_db);
    }
    QByteArray get(const QByteArray& key)
    {
        sqlite3_bind_text(m_select, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        QByteArray out;
        if (sqlite3_step(m_select) == SQLITE_ROW)
            out = QByteArray(static_cast<const char*>(sqlite3_column_blob(m_select, 1)),
                             sqlite3_column_bytes(m_select, 1));
        sqlite3_reset(m_select);
        return out;
    }
    bool set(const QByteArray& key, const QByteArray& value)
    {
        sqlite3_bind_text(m_upsert, 1, key.constData(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(m_upsert, 2, value.constData(), int(value.size()), SQLITE_STATIC);
        const bool ok = sqlite3_step(m_upsert) == SQLITE_DONE;
        sqlite3_reset(m_upsert);
        return ok;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
};

void BM_SettingsGet(benchmark::State& state)
{
    qv::bench::declare(state, "BM_RawSqliteGet");
    auto defaults = filledDefaults();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(defaults->data(keyName(i++ % kKeys)));
}
BENCHMARK(BM_SettingsGet);

void BM_RawSqliteGet(benchmark::State& state)
{
    RawSqlite raw(filledDefaults()->filePath());
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.get(keyName(i++ % kKeys).toUtf8()));
}
BENCHMARK(BM_RawSqliteGet);

void BM_SettingsSet(benchmark::State& state)
{
    qv::bench::declare(state, "BM_RawSqliteSet");
    auto defaults = filledDefaults();
    int i = 0;
    const QByteArray value = recordBytes(0);
    for (auto _ : state) {
        if (!defaults->set(value, keyName(i++ % kKeys))) {
            state.SkipWithError("the settings domain refused a write");
            break;
        }
    }
}
BENCHMARK(BM_SettingsSet);

void BM_RawSqliteSet(benchmark::State& state)
{
    RawSqlite raw(filledDefaults()->filePath());
    int i = 0;
    const QByteArray value = recordBytes(0);
    for (auto _ : state)
        raw.set(keyName(i++ % kKeys).toUtf8(), value);
}
BENCHMARK(BM_RawSqliteSet);

/// The typed layer on top: decoding and validating the suite record, encoding and storing it.
void BM_SettingsStoreLoadRerur(benchmark::State& state)
{
    const auto store = qv::RerurSettings::settingsStore(filledDefaults());
    if (!filledDefaults()->set(recordBytes(1), qv::RerurPreferences::key)) {
        state.SkipWithError("the settings domain refused a write");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(store->load(qv::RerurPreferences::key, qv::RerurPreferences{}).validated());
}
BENCHMARK(BM_SettingsStoreLoadRerur);

void BM_SaveToObservedInAnotherProcess(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"p99_us", 100'000}});
    if (!qv::BusNotificationCenter::session()->sync()) {
        state.SkipWithError("needs a session bus: run inside scripts/test-session");
        return;
    }
    if (!qv::SessionKeychain::rotate()) {
        state.SkipWithError("no session key");
        return;
    }
    const QString key = QStringLiteral("bench.latency");
    QProcess peer;
    // Ended on every way out, the error paths included, so that no observer outlives the run.
    const auto endPeer = qScopeGuard([&peer] {
        if (peer.state() != QProcess::NotRunning) {
            peer.kill();
            peer.waitForFinished();
        }
    });
    peer.start(peerProgram(), {QStringLiteral("observe-latency"), key});
    peer.setReadChannel(QProcess::StandardError);
    if (!peer.waitForReadyRead(20'000) || !peer.readLine().startsWith("ready")) {
        state.SkipWithError("the observing process did not start");
        return;
    }
    peer.setReadChannel(QProcess::StandardOutput);

    const auto store = qv::RerurSettings::settingsStore(filledDefaults());
    std::vector<double> micros;
    for (auto _ : state) {
        const qint64 sent =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        if (!store->saveJson(QJsonObject{{QStringLiteral("t"), sent}}, key)) {
            state.SkipWithError("the settings domain refused a write");
            return;
        }
        while (!peer.canReadLine())
            if (!peer.waitForReadyRead(10'000)) {
                state.SkipWithError("a save was not observed within 10 s");
                return;
            }
        const double ns = peer.readLine().trimmed().toDouble();
        micros.push_back(ns / 1000.0);
        state.SetIterationTime(ns / 1e9);
    }
    std::sort(micros.begin(), micros.end());
    auto percentile = [&](double p) { return micros[std::min(micros.size() - 1, size_t(p * double(micros.size())))]; };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
}
BENCHMARK(BM_SaveToObservedInAnotherProcess)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Private folders: the benchmark never touches the user's settings or session key.
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("config"));
    QDir(root.path()).mkpath(QStringLiteral("runtime"));
    ::chmod(qv::FileNameCodec::encode(root.filePath(QStringLiteral("runtime"))).constData(), 0700);
    qputenv("XDG_CONFIG_HOME", qv::FileNameCodec::encode(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", qv::FileNameCodec::encode(root.filePath(QStringLiteral("runtime"))));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
