#include <functional>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "PowerHelperCore/HelperEngine.h"
#include "PowerHelperCore/RecordingSleepBlocker.h"

namespace qv::powerhelper {
namespace {

using K = HelperReason::Kind;
using namespace std::chrono_literals;

BootTime at(std::chrono::milliseconds t)
{
    return BootTime(std::chrono::hours(3) + t);
}

struct Step {
    const char* what;
    std::function<void(HelperEngine&, RecordingSleepBlocker&)> event;
    QStringList calls;
    bool engaged;
    HelperReason reason;
    bool releasePending;
    QStringList lines;  // "app.quorvelle.energy.helper", in order
};

void run(const char* script, const std::vector<Step>& steps)
{
    auto blocker = std::make_shared<RecordingSleepBlocker>();
    HelperEngine engine(blocker, QStringLiteral("b1"));
    for (const Step& step : steps) {
        qv::test::LogCapture capture;
        blocker->clearCalls();
        step.event(engine, *blocker);
        const HelperStatus status = engine.status();
        EXPECT_EQ(blocker->calls(), step.calls) << script << ": " << step.what;
        EXPECT_EQ(status.engaged(), step.engaged) << script << ": " << step.what;
        EXPECT_EQ(status.reason(), step.reason) << script << ": " << step.what;
        EXPECT_EQ(status.mechanism(), HelperMechanism::pmset);
        EXPECT_EQ(status.build(), QStringLiteral("b1"));
        EXPECT_EQ(engine.releasePending(), step.releasePending) << script << ": " << step.what;
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.energy.helper")), step.lines)
            << script << ": " << step.what;
    }
}

const HelperReason onAC = HelperReason::of(K::onAC);
const HelperReason noRequest = HelperReason::of(K::noRequest);
const QStringList engage{QStringLiteral("engage")};
const QStringList release{QStringLiteral("release")};

auto start = [](HelperEngine& e, RecordingSleepBlocker&) { e.start(); };
auto onMains = [](HelperEngine& e, RecordingSleepBlocker&) { e.sourceChanged(PowerSource::ac, std::nullopt); };
auto hold(qint64 connection, std::chrono::milliseconds t = 0ms, qint64 lease = 60)
{
    return [=](HelperEngine& e, RecordingSleepBlocker&) {
        (void)e.hold(connection, KeepAwakeRequest(false, 20, lease), at(t));
    };
}
auto withdraw(qint64 connection)
{
    return [=](HelperEngine& e, RecordingSleepBlocker&) { (void)e.withdraw(connection); };
}
auto tick(std::chrono::milliseconds t)
{
    return [=](HelperEngine& e, RecordingSleepBlocker&) { e.tick(at(t)); };
}
auto engageError(std::optional<qint32> code)
{
    return [=](HelperEngine&, RecordingSleepBlocker& b) {
        b.setEngageError(code ? std::optional(SleepBlockerError{*code}) : std::nullopt);
    };
}
auto releaseError(std::optional<qint32> code)
{
    return [=](HelperEngine&, RecordingSleepBlocker& b) {
        b.setReleaseError(code ? std::optional(SleepBlockerError{*code}) : std::nullopt);
    };
}

TEST(HelperEngineTest, startHoldAndWithdraw)
{
    run("hold",
        {
            {"start",
             start,
             release,
             false,
             noRequest,
             false,
             {QStringLiteral("release motivo=subida mecanismo=pmset")}},
            {"on AC", onMains, {}, false, noRequest, false, {}},
            {"hold", hold(1), engage, true, onAC, false, {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"second hold", hold(2), {}, true, onAC, false, {}},
            {"withdraw one", withdraw(1), {}, true, onAC, false, {}},
            {"withdraw other",
             withdraw(2),
             release,
             false,
             noRequest,
             false,
             {QStringLiteral("release motivo=pedido-retirado mecanismo=pmset")}},
            {"shutdown",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.shutdown(); },
             release,
             false,
             noRequest,
             false,
             {QStringLiteral("release motivo=saída mecanismo=pmset")}},
        });
    run("reasons of the other events",
        {
            {"hold on unknown source", hold(1, 0ms, 30), {}, false, HelperReason::of(K::unknownSource), false, {}},
            {"on AC", onMains, engage, true, onAC, false, {QStringLiteral("engage motivo=fonte=ac mecanismo=pmset")}},
            {"battery",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.sourceChanged(PowerSource::internalBattery, 80); },
             release,
             false,
             HelperReason::of(K::batteryNotAllowed),
             false,
             {QStringLiteral("release motivo=fonte=internalBattery mecanismo=pmset")}},
            {"AC again",
             onMains,
             engage,
             true,
             onAC,
             false,
             {QStringLiteral("engage motivo=fonte=ac mecanismo=pmset")}},
            {"serious",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.thermalChanged(ThermalState::serious, at(1000ms)); },
             release,
             false,
             HelperReason::of(K::thermal),
             false,
             {QStringLiteral("release motivo=térmica=2 mecanismo=pmset")}},
            {"closed",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.connectionClosed(1); },
             {},
             false,
             noRequest,
             false,
             {}},
        });
    run("closed connection releases",
        {
            {"on AC", onMains, {}, false, noRequest, false, {}},
            {"hold", hold(4), engage, true, onAC, false, {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"closed",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.connectionClosed(4); },
             release,
             false,
             noRequest,
             false,
             {QStringLiteral("release motivo=conexão-caiu mecanismo=pmset")}},
        });
}

TEST(HelperEngineTest, refusedEngageIsShownReleasedAndRetried)
{
    run("timed out",
        {
            {"on AC", onMains, {}, false, noRequest, false, {}},
            {"engage fails", engageError(-2), {}, false, noRequest, false, {}},
            {"hold",
             hold(1),
             QStringList{QStringLiteral("engage"), QStringLiteral("release")},
             false,
             HelperReason::refused(-2),
             false,
             {QStringLiteral("engage motivo=pedido mecanismo=pmset recusado código=-2"),
              QStringLiteral("release motivo=garantia-após-recusa mecanismo=pmset")}},
            {"still failing",
             tick(1000ms),
             QStringList{QStringLiteral("engage"), QStringLiteral("release")},
             false,
             HelperReason::refused(-2),
             false,
             {QStringLiteral("engage motivo=tique mecanismo=pmset recusado código=-2"),
              QStringLiteral("release motivo=garantia-após-recusa mecanismo=pmset")}},
            {"cleared", engageError(std::nullopt), {}, false, HelperReason::refused(-2), false, {}},
            {"tick", tick(2000ms), engage, true, onAC, false, {QStringLiteral("engage motivo=tique mecanismo=pmset")}},
        });
}

TEST(HelperEngineTest, failedReleaseIsRetriedAtTheNextQuietEvent)
{
    run("release fails",
        {
            {"on AC", onMains, {}, false, noRequest, false, {}},
            {"hold", hold(1), engage, true, onAC, false, {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"release fails", releaseError(1), {}, true, onAC, false, {}},
            {"withdraw",
             withdraw(1),
             release,
             false,
             noRequest,
             true,
             {QStringLiteral(
                 "release motivo=pedido-retirado mecanismo=pmset FALHOU código=1 — nova tentativa no próximo "
                 "evento")}},
            {"tick retries",
             tick(1000ms),
             release,
             false,
             noRequest,
             true,
             {QStringLiteral(
                 "release motivo=nova-tentativa mecanismo=pmset FALHOU código=1 — nova tentativa no próximo "
                 "evento")}},
            // Not retried while engaged: the engage comes first and the flag stays.
            {"hold engages",
             hold(2, 2000ms),
             engage,
             true,
             onAC,
             true,
             {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"tick while engaged", tick(3000ms), {}, true, onAC, true, {}},
            {"cleared", releaseError(std::nullopt), {}, true, onAC, true, {}},
            {"withdraw releases",
             withdraw(2),
             release,
             false,
             noRequest,
             false,
             {QStringLiteral("release motivo=pedido-retirado mecanismo=pmset")}},
            {"quiet tick", tick(4000ms), {}, false, noRequest, false, {}},
        });
}

TEST(HelperEngineTest, statusDoesNotMoveTheClock)
{
    auto blocker = std::make_shared<RecordingSleepBlocker>();
    HelperEngine engine(blocker, QStringLiteral("b"));
    engine.sourceChanged(PowerSource::ac, std::nullopt);
    EXPECT_EQ(engine.hold(1, KeepAwakeRequest(false, 20, 30), at(0ms)).reason(), onAC);
    // Past the lease, before any tick: still holding.
    EXPECT_TRUE(engine.status().engaged());
    EXPECT_EQ(engine.status().reason(), onAC);
    qv::test::LogCapture capture;
    engine.tick(at(31000ms));
    EXPECT_EQ(engine.status().reason(), HelperReason::of(K::leaseExpired));
}

}  // namespace
}  // namespace qv::powerhelper
