#include <functional>

#include <gtest/gtest.h>

#include "PowerHelperCore/HelperPolicy.h"
#include "PowerHelperCore/KeepAwakeRule.h"

namespace qv::powerhelper {
namespace {

using A = HelperPolicy::Action;
using K = HelperReason::Kind;
using S = PowerSource;
using namespace std::chrono_literals;

BootTime at(std::chrono::milliseconds sinceStart)
{
    return BootTime(std::chrono::hours(2) + sinceStart);
}

KeepAwakeRequest lease(qint64 seconds = 30, bool battery = false, qint64 floor = 20)
{
    return KeepAwakeRequest(battery, floor, seconds);
}

struct Step {
    const char* what;
    std::function<std::optional<A>(HelperPolicy&)> event;
    std::optional<A> action;
    bool engaged;
    HelperReason reason;
};

void run(const char* script, const std::vector<Step>& steps)
{
    HelperPolicy policy(HelperMechanism::pmset, QStringLiteral("test"));
    for (const Step& step : steps) {
        const auto action = step.event(policy);
        const HelperStatus status = policy.status();
        EXPECT_EQ(action, step.action) << script << ": " << step.what;
        EXPECT_EQ(status.engaged(), step.engaged) << script << ": " << step.what;
        EXPECT_EQ(status.reason(), step.reason)
            << script << ": " << step.what << " gave " << status.reason().archiveName().toStdString() << " "
            << status.reason().code;
        EXPECT_EQ(status.mechanism(), HelperMechanism::pmset);
        EXPECT_EQ(status.build(), QStringLiteral("test"));
    }
}

auto source(S s, std::optional<qint64> percent = std::nullopt)
{
    return [s, percent](HelperPolicy& p) { return p.sourceChanged(s, percent); };
}
auto request(qint64 connection, KeepAwakeRequest r, std::chrono::milliseconds t)
{
    return [=](HelperPolicy& p) { return p.requestArrived(connection, r, at(t)); };
}
auto withdraw(qint64 connection)
{
    return [=](HelperPolicy& p) { return p.requestWithdrawn(connection); };
}
auto closeConnection(qint64 connection)
{
    return [=](HelperPolicy& p) { return p.connectionClosed(connection); };
}
auto tick(std::chrono::milliseconds t)
{
    return [=](HelperPolicy& p) { return p.tick(at(t)); };
}
auto thermal(ThermalState state, std::chrono::milliseconds t)
{
    return [=](HelperPolicy& p) { return p.thermalChanged(state, at(t)); };
}
auto engageFailed(qint32 code)
{
    return [=](HelperPolicy& p) {
        p.engageFailed(code);
        return std::optional<A>();
    };
}

const HelperReason noRequest = HelperReason::of(K::noRequest);
const HelperReason onAC = HelperReason::of(K::onAC);
const HelperReason expired = HelperReason::of(K::leaseExpired);

TEST(HelperPolicyTest, leasesOnMains)
{
    run("fresh", {{"tick", tick(0ms), std::nullopt, false, noRequest}});
    run("two connections", {
                               {"on AC", source(S::ac), std::nullopt, false, noRequest},
                               {"first request", request(1, lease(), 0ms), A::engage, true, onAC},
                               {"second request", request(2, lease(), 1ms), std::nullopt, true, onAC},
                               {"withdraw one", withdraw(1), std::nullopt, true, onAC},
                               {"withdraw other", withdraw(2), A::release, false, noRequest},
                           });
    run("connection closed is a withdrawal", {
                                                 {"on AC", source(S::ac), std::nullopt, false, noRequest},
                                                 {"request", request(7, lease(), 0ms), A::engage, true, onAC},
                                                 {"close another", closeConnection(8), std::nullopt, true, onAC},
                                                 {"close it", closeConnection(7), A::release, false, noRequest},
                                             });
    run("expiry", {
                      {"on AC", source(S::ac), std::nullopt, false, noRequest},
                      {"request at T", request(1, lease(30), 0ms), A::engage, true, onAC},
                      {"T + 29.9 s", tick(29900ms), std::nullopt, true, onAC},
                      {"T + 30 s", tick(30000ms), A::release, false, expired},
                      {"withdraw without lease", withdraw(1), std::nullopt, false, expired},
                      {"close without lease", closeConnection(3), std::nullopt, false, expired},
                      {"a new request clears it", request(1, lease(), 31000ms), A::engage, true, onAC},
                  });
    run("renewal restarts the lease", {
                                          {"on AC", source(S::ac), std::nullopt, false, noRequest},
                                          {"request", request(1, lease(30), 0ms), A::engage, true, onAC},
                                          {"renewed at 20 s", request(1, lease(30), 20000ms), std::nullopt, true, onAC},
                                          {"past the first end", tick(40000ms), std::nullopt, true, onAC},
                                          {"past the second", tick(50000ms), A::release, false, expired},
                                      });
}

TEST(HelperPolicyTest, batteryFloorAndReasons)
{
    const HelperReason atFloor = HelperReason::of(K::batteryAtFloor);
    const HelperReason aboveFloor = HelperReason::of(K::batteryAboveFloor);
    const HelperReason notAllowed = HelperReason::of(K::batteryNotAllowed);
    run("floor 50", {
                        {"battery 50 %", source(S::internalBattery, 50), std::nullopt, false, noRequest},
                        {"lease floor 50", request(1, lease(60, true, 50), 0ms), std::nullopt, false, atFloor},
                        {"51 %", source(S::internalBattery, 51), A::engage, true, aboveFloor},
                        {"no percent", source(S::internalBattery, std::nullopt), A::release, false, atFloor},
                    });
    run("not allowed",
        {
            {"battery 80 %", source(S::internalBattery, 80), std::nullopt, false, noRequest},
            {"lease without battery", request(1, lease(60, false, 20), 0ms), std::nullopt, false, notAllowed},
        });
    run("floor 17 is 15", {
                              {"battery 16 %", source(S::internalBattery, 16), std::nullopt, false, noRequest},
                              {"lease floor 17", request(1, lease(60, true, 17), 0ms), A::engage, true, aboveFloor},
                          });
    run("two leases", {
                          {"battery 30 %", source(S::internalBattery, 30), std::nullopt, false, noRequest},
                          {"1: no battery", request(1, lease(60, false), 0ms), std::nullopt, false, notAllowed},
                          {"2: battery, floor 20", request(2, lease(60, true, 20), 1ms), A::engage, true, aboveFloor},
                          {"10 %", source(S::internalBattery, 10), A::release, false, notAllowed},
                      });
    run("ups and unknown",
        {
            {"request", request(1, lease(60, true, 15), 0ms), std::nullopt, false, HelperReason::of(K::unknownSource)},
            {"ups", source(S::ups), std::nullopt, false, HelperReason::of(K::onUPS)},
            {"unknown", source(S::unknown), std::nullopt, false, HelperReason::of(K::unknownSource)},
            {"ac", source(S::ac), A::engage, true, onAC},
            {"ups again", source(S::ups), A::release, false, HelperReason::of(K::onUPS)},
        });
}

TEST(HelperPolicyTest, thermalGate)
{
    const HelperReason hot = HelperReason::of(K::thermal);
    run("cool-down", {
                         {"on AC", source(S::ac), std::nullopt, false, noRequest},
                         {"request", request(1, lease(120), 0ms), A::engage, true, onAC},
                         {"serious at T", thermal(ThermalState::serious, 0ms), A::release, false, hot},
                         {"fair at T + 10 s", thermal(ThermalState::fair, 10000ms), std::nullopt, false, hot},
                         {"renewed", request(1, lease(120), 100000ms), std::nullopt, false, hot},
                         {"renewed again", request(1, lease(120), 200000ms), std::nullopt, false, hot},
                         {"T + 309.9 s", tick(309900ms), std::nullopt, false, hot},
                         {"T + 310 s", tick(310000ms), A::engage, true, onAC},
                     });
    run("critical then nominal",
        {
            {"on AC", source(S::ac), std::nullopt, false, noRequest},
            {"request", request(1, lease(120), 0ms), A::engage, true, onAC},
            {"critical", thermal(ThermalState::critical, 1000ms), A::release, false, hot},
            {"serious keeps it hot", thermal(ThermalState::serious, 2000ms), std::nullopt, false, hot},
            {"nominal starts cool-down", thermal(ThermalState::nominal, 3000ms), std::nullopt, false, hot},
            {"serious again restarts", thermal(ThermalState::serious, 100000ms), std::nullopt, false, hot},
            {"fair", thermal(ThermalState::fair, 110000ms), std::nullopt, false, hot},
            {"300 s after the first cool", request(1, lease(120), 303000ms), std::nullopt, false, hot},
            {"300 s after the second", tick(410000ms), A::engage, true, onAC},
        });
    run("cool states alone", {
                                 {"on AC", source(S::ac), std::nullopt, false, noRequest},
                                 {"request", request(1, lease(120), 0ms), A::engage, true, onAC},
                                 {"fair", thermal(ThermalState::fair, 1000ms), std::nullopt, true, onAC},
                                 {"nominal", thermal(ThermalState::nominal, 2000ms), std::nullopt, true, onAC},
                             });
    run("no lease while hot", {
                                  {"serious", thermal(ThermalState::serious, 0ms), std::nullopt, false, noRequest},
                              });
}

TEST(HelperPolicyTest, refusals)
{
    run("retry on tick", {
                             {"on AC", source(S::ac), std::nullopt, false, noRequest},
                             {"request", request(1, lease(60), 0ms), A::engage, true, onAC},
                             {"refused", engageFailed(-2), std::nullopt, false, HelperReason::refused(-2)},
                             {"tick retries", tick(1000ms), A::engage, true, onAC},
                         });
    run("withdrawn after refusal", {
                                       {"on AC", source(S::ac), std::nullopt, false, noRequest},
                                       {"request", request(1, lease(60), 0ms), A::engage, true, onAC},
                                       {"refused", engageFailed(3), std::nullopt, false, HelperReason::refused(3)},
                                       {"withdrawn", withdraw(1), std::nullopt, false, noRequest},
                                       {"new request", request(1, lease(60), 1000ms), A::engage, true, onAC},
                                   });
    run("refusal shown only while a lease holds",
        {
            {"on AC", source(S::ac), std::nullopt, false, noRequest},
            {"request", request(1, lease(60), 0ms), A::engage, true, onAC},
            {"refused", engageFailed(-1), std::nullopt, false, HelperReason::refused(-1)},
            {"ups clears it", source(S::ups), std::nullopt, false, HelperReason::of(K::onUPS)},
            {"ac engages", source(S::ac), A::engage, true, onAC},
        });
}

TEST(HelperPolicyTest, clockAndSourceChanges)
{
    run("source change leaves an overdue lease",
        {
            {"on AC", source(S::ac), std::nullopt, false, noRequest},
            {"lease of 30 s at T", request(1, lease(30), 0ms), A::engage, true, onAC},
            {"battery, no floor allowed", source(S::internalBattery, 90), A::release, false,
             HelperReason::of(K::batteryNotAllowed)},
            {"ac again, lease overdue but untimed", source(S::ac), A::engage, true, onAC},
            {"next timed event expires it", tick(45000ms), A::release, false, expired},
        });
    run("clock never moves back",
        {
            {"on AC", source(S::ac), std::nullopt, false, noRequest},
            {"serious at 100 s", thermal(ThermalState::serious, 100000ms), std::nullopt, false, noRequest},
            {"fair at 110 s", thermal(ThermalState::fair, 110000ms), std::nullopt, false, noRequest},
            {"lease at 500 s", request(1, lease(120), 500000ms), A::engage, true, onAC},
            // An earlier time neither reopens the cool-down (measured at the latest time) nor expires anything.
            {"tick at 200 s", tick(200000ms), std::nullopt, true, onAC},
            {"request at 150 s", request(2, lease(30), 150000ms), std::nullopt, true, onAC},
            {"tick at 600 s", tick(600000ms), std::nullopt, true, onAC},
            {"tick at 620 s", tick(620000ms), A::release, false, expired},
        });
}

TEST(KeepAwakeRuleTest, holdAndReasonBySource)
{
    const BatteryKeepAwake allowed(true, 40);
    const struct {
        S source;
        std::optional<qint64> percent;
        BatteryKeepAwake battery;
        bool hold;
        K reason;
    } cases[] = {
        {S::ac, std::nullopt, BatteryKeepAwake::off(), true, K::onAC},
        {S::ups, 90, allowed, false, K::onUPS},
        {S::unknown, 90, allowed, false, K::unknownSource},
        {S::internalBattery, 41, allowed, true, K::batteryAboveFloor},
        {S::internalBattery, 40, allowed, false, K::batteryAtFloor},
        {S::internalBattery, std::nullopt, allowed, false, K::batteryAtFloor},
        {S::internalBattery, 90, BatteryKeepAwake::off(), false, K::batteryNotAllowed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeepAwakeRule::shouldHold(c.source, c.percent, c.battery), c.hold);
        EXPECT_EQ(KeepAwakeRule::reason(c.source, c.percent, c.battery).kind, c.reason);
        EXPECT_EQ(KeepAwakeRule::shouldHold(c.source, c.percent,
                                            KeepAwakeRequest(c.battery.enabled(), c.battery.floorPercent(), 60)),
                  c.hold);
    }
}

TEST(BootClockTest, distantPastTakesASubtraction)
{
    const BootTime past = BootClock::distantPast();
    EXPECT_LT(past - std::chrono::hours(24 * 365 * 100), past);
    EXPECT_GT(BootClock::now() - past, std::chrono::seconds(ThermalGate::coolDown));
}

}  // namespace
}  // namespace qv::powerhelper
