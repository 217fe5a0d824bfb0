// DrivenBurst: 200 copies at 20 and 100 a second from one process that takes the clipboard itself for each and
// holds it until the next (ClipboardX11BenchOwner.h), captured by the module as the agent builds it (the production
// collaborators over the display's window service, so that what the window's thread does for each copy counts).
// `lost`, the goal, counts copies whose text their owner sent while it held the clipboard, yet which never reached
// the history; `not_served`, copies whose owner refused or was asked too late (ClipboardX11Bench tells those apart).
// The owner is this program again (ClipboardModuleBench.cpp's main).

#include <algorithm>

#include <QProcess>
#include <QSet>

#include <benchmark/benchmark.h>

#include "ClipboardModuleBench.h"
#include "ClipboardX11/ClipboardModule.h"
#include "ClipboardX11/ClipboardModuleFactory.h"
#include "ClipboardX11BenchOwner.h"
#include "Goals.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "WindowKitX11/X11WindowService.h"

namespace {

using namespace qv;
using namespace qv::clipboard;
using qv::bench::clipboardmodule::NoKeystroke;
using qv::bench::clipboardmodule::NoWriter;
using qv::bench::clipboardmodule::waitFor;

constexpr int kBurstCopies = 200;

void BM_DrivenBurst(benchmark::State& state)
{
    qv::bench::declareGoals(state, {{"lost", 0}});
    const int perSecond = int(std::clamp<std::int64_t>(state.range(0), 1, 1000));
    const auto windows = windowkit::X11WindowService::create(windowkit::PixelScale(1.0));
    if (!windows) {
        state.SkipWithError("no X display: run inside scripts/test-session");
        return;
    }
    int captured = 0;
    int served = 0;
    int lost = 0;
    double lateMs = 0;
    for (auto _ : state) {
        SettingsStore settings(std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                               SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
        ClipboardModule::Collaborators c = systemCollaborators(settings, *windows);
        c.physicalMemory = 64ull << 30;
        c.writer = std::make_shared<NoWriter>();
        c.keystroke = std::make_shared<NoKeystroke>();
        ClipboardModule module(c);
        QProcess owner;
        QByteArray said;
        QObject::connect(&owner, &QProcess::readyReadStandardOutput, [&] { said += owner.readAllStandardOutput(); });
        owner.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--drive-owner"), QString::number(perSecond), QString::number(kBurstCopies)});
        if (!waitFor([&] { return said.contains("ready\n") || owner.state() == QProcess::NotRunning; }, 20'000)
            || !said.contains("ready\n")) {
            state.SkipWithError("the owner did not start: run inside scripts/test-session");
            return;
        }
        (void)module.start();
        if (!module.store()) {
            state.SkipWithError("the module did not start");
            return;
        }
        owner.write("go\n");
        QSet<int> seen;
        const auto tally = [&] {
            seen.clear();
            for (const ClipboardItem& item : module.store()->items()) {
                if (const auto* text = std::get_if<payload::Text>(&item.payload())) {
                    if (const int index = qv::bench::burstCopyIndex(text->text); index >= 0)
                        seen.insert(index);
                }
            }
            return seen.size() >= kBurstCopies;
        };
        // The reads have a second after the last copy to catch up.
        (void)waitFor([&] { return said.contains("copied\n") || owner.state() == QProcess::NotRunning; }, 120'000);
        (void)waitFor(tally, 1000);
        tally();
        module.stop();
        owner.write("end\n");
        owner.closeWriteChannel();
        owner.waitForFinished(10000);
        said += owner.readAllStandardOutput();
        const qv::bench::OwnerReport report = qv::bench::parseOwnerReport(said, kBurstCopies);
        if (report.copies.empty()) {
            state.SkipWithError("the owner's report cannot be read");
            return;
        }
        captured = int(seen.size());
        served = 0;
        lost = 0;
        for (int i = 0; i < kBurstCopies; ++i) {
            if (!report.copies[size_t(i)].servedText)
                continue;
            ++served;
            if (!seen.contains(i))
                ++lost;
        }
        lateMs = report.lateMs;
    }
    state.counters["captured"] = captured;
    state.counters["served"] = served;
    state.counters["lost"] = lost;
    state.counters["not_served"] = kBurstCopies - served;
    state.counters["late_ms"] = lateMs;
}
BENCHMARK(BM_DrivenBurst)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
