#include <functional>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "PowerHelperCore/HelperEngine.h"
#include "PowerHelperCore/RecordingSleepBlocker.h"

namespace qv::powerhelper {
namespace {

using K = HelperReason::Kind;
using namespace std::chrono_literals;

BootTime bootAt(std::chrono::milliseconds t)
{
    return BootTime(std::chrono::hours(3) + t);
}

struct EngineStep {
    const char* what;
    std::function<void(HelperEngine&, RecordingSleepBlocker&)> event;
    QStringList calls;
    bool engaged;
    HelperReason reason;
    bool releasePending;
    QStringList lines;  // "app.quorvelle.energy.helper", in order
};

void runEngine(const char* script, const std::vector<EngineStep>& steps)
{
    auto blocker = std::make_shared<RecordingSleepBlocker>();
    HelperEngine engine(blocker, QStringLiteral("b1"));
    for (const EngineStep& step : steps) {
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

const HelperReason kOnAC = HelperReason::of(K::onAC);
const HelperReason kNoRequest = HelperReason::of(K::noRequest);
const QStringList engage{QStringLiteral("engage")};
const QStringList release{QStringLiteral("release")};

auto start = [](HelperEngine& e, RecordingSleepBlocker&) { e.start(); };
auto onMains = [](HelperEngine& e, RecordingSleepBlocker&) { e.sourceChanged(PowerSource::ac, std::nullopt); };
auto hold(qint64 connection, std::chrono::milliseconds t = 0ms, qint64 lease = 60)
{
    return [=](HelperEngine& e, RecordingSleepBlocker&) {
        (void)e.hold(connection, KeepAwakeRequest(false, 20, lease), bootAt(t));
    };
}
auto withdrawal(qint64 connection)
{
    return [=](HelperEngine& e, RecordingSleepBlocker&) { (void)e.withdraw(connection); };
}
auto tickAt(std::chrono::milliseconds t)
{
    return [=](HelperEngine& e, RecordingSleepBlocker&) { e.tick(bootAt(t)); };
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
    runEngine(
        "hold",
        {
            {"start",
             start,
             release,
             false,
             kNoRequest,
             false,
             {QStringLiteral("release motivo=subida mecanismo=pmset")}},
            {"on AC", onMains, {}, false, kNoRequest, false, {}},
            {"hold", hold(1), engage, true, kOnAC, false, {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"second hold", hold(2), {}, true, kOnAC, false, {}},
            {"withdraw one", withdrawal(1), {}, true, kOnAC, false, {}},
            {"withdraw other",
             withdrawal(2),
             release,
             false,
             kNoRequest,
             false,
             {QStringLiteral("release motivo=pedido-retirado mecanismo=pmset")}},
            {"shutdown",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.shutdown(); },
             release,
             false,
             kNoRequest,
             false,
             {QStringLiteral("release motivo=saída mecanismo=pmset")}},
        });
    runEngine(
        "reasons of the other events",
        {
            {"hold on unknown source", hold(1, 0ms, 30), {}, false, HelperReason::of(K::unknownSource), false, {}},
            {"on AC", onMains, engage, true, kOnAC, false, {QStringLiteral("engage motivo=fonte=ac mecanismo=pmset")}},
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
             kOnAC,
             false,
             {QStringLiteral("engage motivo=fonte=ac mecanismo=pmset")}},
            {"serious",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.thermalChanged(ThermalState::serious, bootAt(1000ms)); },
             release,
             false,
             HelperReason::of(K::thermal),
             false,
             {QStringLiteral("release motivo=térmica=2 mecanismo=pmset")}},
            {"closed",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.connectionClosed(1); },
             {},
             false,
             kNoRequest,
             false,
             {}},
        });
    runEngine(
        "closed connection releases",
        {
            {"on AC", onMains, {}, false, kNoRequest, false, {}},
            {"hold", hold(4), engage, true, kOnAC, false, {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"closed",
             [](HelperEngine& e, RecordingSleepBlocker&) { e.connectionClosed(4); },
             release,
             false,
             kNoRequest,
             false,
             {QStringLiteral("release motivo=conexão-caiu mecanismo=pmset")}},
        });
}

TEST(HelperEngineTest, refusedEngageIsShownReleasedAndRetried)
{
    runEngine("timed out", {
                               {"on AC", onMains, {}, false, kNoRequest, false, {}},
                               {"engage fails", engageError(-2), {}, false, kNoRequest, false, {}},
                               {"hold",
                                hold(1),
                                QStringList{QStringLiteral("engage"), QStringLiteral("release")},
                                false,
                                HelperReason::refused(-2),
                                false,
                                {QStringLiteral("engage motivo=pedido mecanismo=pmset recusado código=-2"),
                                 QStringLiteral("release motivo=garantia-após-recusa mecanismo=pmset")}},
                               {"still failing",
                                tickAt(1000ms),
                                QStringList{QStringLiteral("engage"), QStringLiteral("release")},
                                false,
                                HelperReason::refused(-2),
                                false,
                                {QStringLiteral("engage motivo=tique mecanismo=pmset recusado código=-2"),
                                 QStringLiteral("release motivo=garantia-após-recusa mecanismo=pmset")}},
                               {"cleared", engageError(std::nullopt), {}, false, HelperReason::refused(-2), false, {}},
                               {"tick",
                                tickAt(2000ms),
                                engage,
                                true,
                                kOnAC,
                                false,
                                {QStringLiteral("engage motivo=tique mecanismo=pmset")}},
                           });
}

TEST(HelperEngineTest, failedReleaseIsRetriedAtTheNextQuietEvent)
{
    runEngine(
        "release fails",
        {
            {"on AC", onMains, {}, false, kNoRequest, false, {}},
            {"hold", hold(1), engage, true, kOnAC, false, {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"release fails", releaseError(1), {}, true, kOnAC, false, {}},
            {"withdraw",
             withdrawal(1),
             release,
             false,
             kNoRequest,
             true,
             {QStringLiteral(
                 "release motivo=pedido-retirado mecanismo=pmset FALHOU código=1 — nova tentativa no próximo "
                 "evento")}},
            {"tick retries",
             tickAt(1000ms),
             release,
             false,
             kNoRequest,
             true,
             {QStringLiteral(
                 "release motivo=nova-tentativa mecanismo=pmset FALHOU código=1 — nova tentativa no próximo "
                 "evento")}},
            // Not retried while engaged: the engage comes first and the flag stays.
            {"hold engages",
             hold(2, 2000ms),
             engage,
             true,
             kOnAC,
             true,
             {QStringLiteral("engage motivo=pedido mecanismo=pmset")}},
            {"tick while engaged", tickAt(3000ms), {}, true, kOnAC, true, {}},
            {"cleared", releaseError(std::nullopt), {}, true, kOnAC, true, {}},
            {"withdraw releases",
             withdrawal(2),
             release,
             false,
             kNoRequest,
             false,
             {QStringLiteral("release motivo=pedido-retirado mecanismo=pmset")}},
            {"quiet tick", tickAt(4000ms), {}, false, kNoRequest, false, {}},
        });
}

TEST(HelperEngineTest, statusDoesNotMoveTheClock)
{
    auto blocker = std::make_shared<RecordingSleepBlocker>();
    HelperEngine engine(blocker, QStringLiteral("b"));
    engine.sourceChanged(PowerSource::ac, std::nullopt);
    EXPECT_EQ(engine.hold(1, KeepAwakeRequest(false, 20, 30), bootAt(0ms)).reason(), kOnAC);
    // Past the lease, before any tick: still holding.
    EXPECT_TRUE(engine.status().engaged());
    EXPECT_EQ(engine.status().reason(), kOnAC);
    qv::test::LogCapture capture;
    engine.tick(bootAt(31000ms));
    EXPECT_EQ(engine.status().reason(), HelperReason::of(K::leaseExpired));
}

}  // namespace
}  // namespace qv::powerhelper
