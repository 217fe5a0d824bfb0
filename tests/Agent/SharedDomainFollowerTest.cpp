// What other programs store in the shared domain, taken up by the running agent: modules switched on or off there are
// switched as the user switches them, once per burst of changes, and never in answer to the agent's own writes.
#include <gtest/gtest.h>

#include <QStringList>

#include "Agent/SharedDomainFollower.h"
#include "WindowKit/ManualDelayScheduler.h"

namespace qv::agent {
namespace {

using namespace std::chrono_literals;

/// The stored set and the modules as the registry keeps them: a switch runs or stops the module and stores the set,
/// and the store's observer of this process tells the follower, as the agent's own write does.
struct World {
    std::set<QString> stored;
    std::map<QString, bool> running;
    /// Modules whose start fails: the switch leaves them stopped and out of the set.
    std::set<QString> failing;
    /// The store refuses writes: the set stays as it was.
    bool refusing = false;
    QStringList log;
    windowkit::ManualDelayScheduler scheduler;
    std::unique_ptr<SharedDomainFollower> follower;

    World(std::set<QString> enabled, std::map<QString, bool> modules)
        : stored(std::move(enabled)), running(std::move(modules))
    {
        follower = std::make_unique<SharedDomainFollower>(SharedDomainFollower::Environment{
            .storedEnabled = [this] { return stored; },
            .modules =
                [this] {
                    QList<SharedDomainFollower::ModuleState> out;
                    for (const QString id : {QStringLiteral("clipboard"), QStringLiteral("snap"),
                                             QStringLiteral("energy")})
                        if (running.contains(id))
                            out.append({id, running.at(id)});
                    return out;
                },
            .switchModule = [this](bool on, const QString& id) { userSwitch(on, id); },
            .reload = [this] { log.append(QStringLiteral("reload")); },
            .scheduler = &scheduler,
        });
    }

    void userSwitch(bool on, const QString& id)
    {
        log.append((on ? QStringLiteral("on:") : QStringLiteral("off:")) + id);
        const bool started = on && !failing.contains(id);
        running[id] = started;
        if (refusing)
            return;
        if (started)
            stored.insert(id);
        else
            stored.erase(id);
        follower->storedHere();
        // The write comes back through the shared domain too.
        follower->domainChanged();
    }

    /// Another program stores the set.
    void otherProgramStores(std::set<QString> enabled)
    {
        stored = std::move(enabled);
        follower->domainChanged();
    }

    QStringList switches() const
    {
        QStringList out;
        for (const QString& entry : log)
            if (entry != QStringLiteral("reload"))
                out.append(entry);
        return out;
    }
};

const QString kClipboard = QStringLiteral("clipboard");
const QString kSnap = QStringLiteral("snap");
const QString kEnergy = QStringLiteral("energy");

TEST(SharedDomainFollower, ModulesAnotherProgramSwitchesAreSwitchedOnALaterTurnOffFirst)
{
    World world({kSnap}, {{kClipboard, false}, {kSnap, true}, {kEnergy, false}});
    world.follower->followModules();

    world.otherProgramStores({kClipboard, kEnergy});
    EXPECT_TRUE(world.log.isEmpty()) << "switched inside the store's notice";
    world.scheduler.advance(0ms);
    EXPECT_EQ(world.log, (QStringList{QStringLiteral("off:snap"), QStringLiteral("on:clipboard"),
                                      QStringLiteral("on:energy"), QStringLiteral("reload")}));
    EXPECT_EQ(world.stored, (std::set<QString>{kClipboard, kEnergy}));
}

// The agent's own switches, and the writes they bring back, switch nothing more: no loop, whatever the spacing lets
// through afterwards.
TEST(SharedDomainFollower, TheAgentsOwnWritesSwitchNothing)
{
    World world({kSnap}, {{kClipboard, false}, {kSnap, true}});
    world.follower->followModules();

    world.userSwitch(true, kClipboard);
    world.userSwitch(false, kSnap);
    world.scheduler.advance(10s);
    EXPECT_EQ(world.switches(), (QStringList{QStringLiteral("on:clipboard"), QStringLiteral("off:snap")}));
    EXPECT_EQ(world.scheduler.pendingCount(), 0);

    // The same through the follower: the switch it makes comes back and ends there.
    world.otherProgramStores({kSnap});
    world.scheduler.advance(10s);
    EXPECT_EQ(world.switches().mid(2), (QStringList{QStringLiteral("off:clipboard"), QStringLiteral("on:snap")}));
    EXPECT_EQ(world.scheduler.pendingCount(), 0);
}

// A flood of changes: one look at once, then one at most per spacing, each on what is stored by then, so a module
// switched back and forth inside one spacing is not switched at all.
TEST(SharedDomainFollower, AFloodOfChangesIsLookedAtOncePerSpacing)
{
    World world({}, {{kClipboard, false}});
    world.follower->followModules();

    for (int i = 0; i < 1000; ++i)
        world.otherProgramStores(i % 2 == 0 ? std::set<QString>{kClipboard} : std::set<QString>{});
    world.otherProgramStores({kClipboard});
    world.scheduler.advance(0ms);
    EXPECT_EQ(world.log, (QStringList{QStringLiteral("on:clipboard"), QStringLiteral("reload")}));

    // Within the spacing: off and on again comes to nothing; off and left off is switched once the spacing ends.
    world.otherProgramStores({});
    world.otherProgramStores({kClipboard});
    world.scheduler.advance(SharedDomainFollower::defaultSpacing - 1ms);
    EXPECT_EQ(world.log.size(), 2);
    world.scheduler.advance(1ms);
    EXPECT_EQ(world.switches(), QStringList{QStringLiteral("on:clipboard")});
    world.otherProgramStores({});
    world.scheduler.advance(SharedDomainFollower::defaultSpacing);
    EXPECT_EQ(world.switches(), (QStringList{QStringLiteral("on:clipboard"), QStringLiteral("off:clipboard")}));
    world.scheduler.advance(10s);
    EXPECT_EQ(world.scheduler.pendingCount(), 0);
    EXPECT_EQ(world.log.count(QStringLiteral("reload")), 4);
}

// Another program's unrelated change leaves alone what the agent decided: a module running though a refused write
// left it out of the set, and a module whose start failed though a refused write left it in.
TEST(SharedDomainFollower, AnUnrelatedChangeSwitchesNothingTheAgentLeftAsItIs)
{
    World world({kSnap}, {{kClipboard, false}, {kSnap, true}});
    world.follower->followModules();
    world.refusing = true;
    world.userSwitch(true, kClipboard);
    world.failing.insert(kSnap);
    world.userSwitch(false, kSnap);
    world.userSwitch(true, kSnap);
    world.refusing = false;
    ASSERT_EQ(world.stored, std::set<QString>{kSnap});
    ASSERT_TRUE(world.running.at(kClipboard));
    ASSERT_FALSE(world.running.at(kSnap));

    world.otherProgramStores({kSnap, QStringLiteral("notes")});
    world.scheduler.advance(10s);
    EXPECT_EQ(world.switches().size(), 3);
    EXPECT_TRUE(world.running.at(kClipboard));
    EXPECT_FALSE(world.running.at(kSnap));

    // Switched by the other program after all: on (as it runs already, nothing to do), then off.
    world.otherProgramStores({kSnap, kClipboard});
    world.scheduler.advance(10s);
    EXPECT_EQ(world.switches().size(), 3);
    world.otherProgramStores({kSnap});
    world.scheduler.advance(10s);
    EXPECT_EQ(world.switches().mid(3), QStringList{QStringLiteral("off:clipboard")});
}

// The agent stores the record itself (another setting) after another program switched a module off and before the
// look: the module, still running, is switched off all the same.
TEST(SharedDomainFollower, AnOwnWriteMergedWithAnotherProgramsSwitchKeepsTheSwitch)
{
    World world({kClipboard}, {{kClipboard, true}});
    world.follower->followModules();
    world.otherProgramStores({});
    world.follower->storedHere();
    world.scheduler.advance(0ms);
    EXPECT_EQ(world.switches(), QStringList{QStringLiteral("off:clipboard")});
}

// Before the modules start (the first run's onboarding) and once they are stopped, the record is still read back but
// nothing is switched.
TEST(SharedDomainFollower, NothingIsSwitchedBeforeTheModulesStartOrAfterTheStop)
{
    World world({kClipboard}, {{kClipboard, false}, {kSnap, false}});
    world.otherProgramStores({kClipboard, kSnap});
    world.scheduler.advance(0ms);
    EXPECT_EQ(world.log, QStringList{QStringLiteral("reload")});

    world.running[kClipboard] = true;
    world.running[kSnap] = true;
    world.follower->followModules();
    world.follower->stop();
    world.running[kClipboard] = false;
    world.running[kSnap] = false;
    world.otherProgramStores({kSnap});
    world.scheduler.advance(10s);
    EXPECT_EQ(world.log, QStringList{QStringLiteral("reload")});
    EXPECT_EQ(world.scheduler.pendingCount(), 0);
}

}  // namespace
}  // namespace qv::agent
