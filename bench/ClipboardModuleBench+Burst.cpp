// DrivenBurst: 200 copies at 20 and 100 a second from one process that takes the clipboard itself for each and
// holds it until the next (ClipboardX11BenchOwner.h), captured by the module as the agent builds it (the production
// collaborators over the display's window service, so that what the window's thread does for each copy counts).
// Every copy that never reached the history is told by what its owner says it was asked:
// - the owner's, no goal: a question reached the copy's window while it held the clipboard, yet the owner read it
//   only after taking its next copy and refused it, as an application that lost the selection must
//   (`lost_owner`); or the owner gave the copy up within a millisecond, less than a trip through the server, as it
//   does when it catches up on copies it is late with (`unreachable_held_under_1ms`): no reader can save either;
// - ours (`lost`, the goal): its text was sent yet never reached the history (`lost_read_not_captured`), its targets
//   came but its text was asked for only after the next copy (`lost_text_asked_late`), or no question reached it
//   while it held the clipboard for a millisecond or more (`lost_never_asked`).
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

constexpr int kModuleBurstCopies = 200;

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
    double lateMs = 0;
    struct {
        int notCaptured = 0, textLate = 0, neverAsked = 0, unreachable = 0, owner = 0;
        int ours() const { return notCaptured + textLate + neverAsked; }
    } lost;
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
                    {QStringLiteral("--drive-owner"), QString::number(perSecond), QString::number(kModuleBurstCopies)});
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
            return seen.size() >= kModuleBurstCopies;
        };
        // The reads catch up after the last copy until a second passes with nothing new (at most ten): on a loaded
        // machine the last reads may take longer than a second, and a copy captured late is still kept.
        (void)waitFor([&] { return said.contains("copied\n") || owner.state() == QProcess::NotRunning; }, 120'000);
        for (int round = 0; round < 10; ++round) {
            const qsizetype before = (tally(), seen.size());
            if (waitFor(tally, 1000) || seen.size() == before)
                break;
        }
        tally();
        module.stop();
        owner.write("end\n");
        owner.closeWriteChannel();
        owner.waitForFinished(10000);
        said += owner.readAllStandardOutput();
        const qv::bench::OwnerReport report = qv::bench::parseOwnerReport(said, kModuleBurstCopies);
        if (report.copies.empty()) {
            state.SkipWithError("the owner's report cannot be read");
            return;
        }
        captured = int(seen.size());
        served = 0;
        lost = {};
        for (int i = 0; i < kModuleBurstCopies; ++i) {
            const qv::bench::OwnedCopy& o = report.copies[size_t(i)];
            served += o.servedText ? 1 : 0;
            if (seen.contains(i))
                continue;
            if (o.servedText) {
                ++lost.notCaptured;
            } else if (o.askedAfter > 0) {
                // The server passed a question on to this copy's window, so in time: its owner read it too late.
                ++lost.owner;
            } else if (o.askedTargets) {
                ++lost.textLate;
            } else if (o.heldMicroseconds >= 0 && o.heldMicroseconds < 1000) {
                ++lost.unreachable;
            } else {
                ++lost.neverAsked;
            }
        }
        lateMs = report.lateMs;
    }
    state.counters["captured"] = captured;
    state.counters["served"] = served;
    state.counters["lost"] = lost.ours();
    state.counters["lost_read_not_captured"] = lost.notCaptured;
    state.counters["lost_text_asked_late"] = lost.textLate;
    state.counters["lost_never_asked"] = lost.neverAsked;
    state.counters["lost_owner"] = lost.owner;
    state.counters["unreachable_held_under_1ms"] = lost.unreachable;
    state.counters["not_served"] = kModuleBurstCopies - served;
    state.counters["late_ms"] = lateMs;
}
BENCHMARK(BM_DrivenBurst)->Arg(20)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
