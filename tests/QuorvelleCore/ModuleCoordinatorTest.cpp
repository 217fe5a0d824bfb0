#include <QSignalSpy>

#include <gtest/gtest.h>

#include "FakeModule.h"
#include "HotkeyClaims.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Keys/FakeHotkeyService.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

using namespace qv;
using qv::test::FakeModule;

namespace {

const HotkeyBinding kLeft{KeyCode::left, {ModifierCombo::control, ModifierCombo::option}};
const HotkeyBinding kRight{KeyCode::right, {ModifierCombo::control, ModifierCombo::option}};
using qv::test::kCmdShiftV;
const HotkeyBinding kCtrlOptJ{KeyCode::j, {ModifierCombo::control, ModifierCombo::option}};

using qv::test::claim;

class ModuleCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        snap->claims = {claim("snap", "left", kLeft), claim("snap", "right", kRight)};
        clipboard->claims = {claim("clipboard", "open", kCmdShiftV)};
        for (const auto& m : {snap, clipboard, paint})
            registry.registerModule(m);
        RerurPreferences prefs;
        prefs.enabledModuleIDs = {"snap", "clipboard", "paint"};
        EXPECT_TRUE(settings.save(prefs, RerurPreferences::key));
    }
    std::set<QString> enabled() const
    {
        return settings.load(RerurPreferences::key, RerurPreferences{}).enabledModuleIDs;
    }

    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    std::shared_ptr<FakeModule> snap = std::make_shared<FakeModule>(QStringLiteral("snap"), log);
    std::shared_ptr<FakeModule> clipboard = std::make_shared<FakeModule>(QStringLiteral("clipboard"), log);
    std::shared_ptr<FakeModule> paint =
        std::make_shared<FakeModule>(QStringLiteral("paint"), log, ModuleKind::satellite);
    std::shared_ptr<InMemoryStore> store = std::make_shared<InMemoryStore>();
    SettingsStore settings{store, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    ModuleRegistry registry{settings};
    FakeHotkeyService service;
    ModuleCoordinator coordinator{registry, service};
    QSignalSpy hotkeyErrors{&coordinator, &ModuleCoordinator::hotkeyErrorOccurred};
};

}  // namespace

TEST_F(ModuleCoordinatorTest, StartEnabledRegistersEachRunningModuleOnce)
{
    coordinator.startEnabled();
    coordinator.startEnabled();
    EXPECT_EQ(service.calls(), (QStringList{"register snap,snap", "register clipboard"}));
    EXPECT_EQ(coordinator.hotkeyOwners(), (QSet<QString>{"snap", "clipboard"}));  // paint has no claims
    EXPECT_EQ(service.registeredClaims(), (QList<HotkeyClaim>{snap->claims[0], snap->claims[1], clipboard->claims[0]}));

    // A press reaches the module that declared it; an owner without a module is ignored.
    EXPECT_TRUE(service.fire(kRight));
    EXPECT_EQ(snap->fired, QList<HotkeyClaim>{snap->claims[1]});
    coordinator.hotkeyFired(claim("ghost", "x", kCtrlOptJ));
    EXPECT_TRUE(clipboard->fired.isEmpty());
}

TEST_F(ModuleCoordinatorTest, FailedRegistrationIsReportedAndTriedAgainLater)
{
    service.failNextRegistration(10);
    coordinator.setEnabled(true, QStringLiteral("snap"));
    ASSERT_EQ(hotkeyErrors.count(), 1);
    EXPECT_EQ(hotkeyErrors.first().at(0).toString(), QStringLiteral("snap"));
    EXPECT_EQ(hotkeyErrors.first().at(1).value<HotkeyError>(), HotkeyError{hotkeyerror::RegistrationFailed{10}});
    EXPECT_TRUE(snap->running);
    EXPECT_TRUE(registry.isEnabled(QStringLiteral("snap")));
    EXPECT_TRUE(coordinator.hotkeyOwners().isEmpty());

    coordinator.refreshHotkeys(QStringLiteral("snap"));
    EXPECT_EQ(coordinator.hotkeyOwners(), QSet<QString>{"snap"});
    EXPECT_EQ(service.registeredClaims().size(), 2);

    // A conflict with another module: reported, the module runs without its keys until the conflict is gone.
    clipboard->claims = {claim("clipboard", "open", kLeft)};
    coordinator.setEnabled(true, QStringLiteral("clipboard"));
    ASSERT_EQ(hotkeyErrors.count(), 2);
    const HotkeyConflict conflict{clipboard->claims[0], snap->claims[0]};
    EXPECT_EQ(hotkeyErrors.at(1).at(1).value<HotkeyError>(), HotkeyError{hotkeyerror::Conflict{conflict}});
    EXPECT_TRUE(clipboard->running);
    coordinator.setEnabled(false, QStringLiteral("snap"));
    coordinator.refreshHotkeys(QStringLiteral("clipboard"));
    EXPECT_EQ(service.registeredClaims(), clipboard->claims);
    EXPECT_EQ(hotkeyErrors.count(), 2);
}

TEST_F(ModuleCoordinatorTest, SwitchingOffReleasesHotKeysBeforeTheModuleStops)
{
    coordinator.startEnabled();
    QList<HotkeyClaim> registeredWhileDisabling{claim("sentinel", "x", kCtrlOptJ)};
    snap->observer = [&](const QString& event) {
        if (event == QLatin1String("userDisabled"))
            registeredWhileDisabling = service.registeredClaims();
    };
    service.clearCalls();
    log->clear();
    coordinator.setEnabled(false, QStringLiteral("snap"));
    EXPECT_EQ(registeredWhileDisabling, clipboard->claims);
    EXPECT_EQ(service.calls(), QStringList{"unregister snap"});
    EXPECT_EQ(*log, (QStringList{"snap.userDisabled", "snap.stop"}));
    EXPECT_EQ(enabled(), (std::set<QString>{"clipboard", "paint"}));

    // A module without claims makes no unregister call; one that is not running still leaves the set.
    service.clearCalls();
    coordinator.setEnabled(false, QStringLiteral("paint"));
    paint->running = false;
    coordinator.setEnabled(false, QStringLiteral("clipboard"));
    clipboard->running = false;
    service.clearCalls();
    log->clear();
    coordinator.setEnabled(false, QStringLiteral("clipboard"));
    EXPECT_TRUE(service.calls().isEmpty());
    EXPECT_TRUE(log->isEmpty());
    EXPECT_TRUE(enabled().empty());
}

TEST_F(ModuleCoordinatorTest, SwitchingOnAModuleThatFailsRegistersNothing)
{
    snap->failStart = SuiteError{QStringLiteral("snap"), 1, QStringLiteral("no")};
    QSignalSpy startErrors(&registry, &ModuleRegistry::errorOccurred);
    coordinator.setEnabled(true, QStringLiteral("snap"));
    EXPECT_EQ(startErrors.count(), 1);
    EXPECT_TRUE(service.calls().isEmpty());
    EXPECT_FALSE(registry.isEnabled(QStringLiteral("snap")));
}

TEST_F(ModuleCoordinatorTest, Rebind)
{
    coordinator.startEnabled();
    const auto before = service.registry();

    // Refused proposals, and any proposal for a module that is not registered, change nothing.
    struct Refusal {
        const char* name;
        HotkeyBinding binding;
        const char* module;
        ShortcutProposal expected;
    };
    const Refusal refusals[] = {
        {"taken by another module", kCmdShiftV, "snap", proposal::Conflict{clipboard->claims[0]}},
        {"taken by another action", kRight, "snap", proposal::Conflict{snap->claims[1]}},
        {"no modifier", {KeyCode::j, {}}, "snap", proposal::RejectedNoModifier{}},
        {"reserved by the system",
         {KeyCode::space, ModifierCombo::control},
         "snap",
         proposal::RejectedReservedBySystem{}},
        {"module not registered", kCtrlOptJ, "ghost", proposal::Accepted{kCtrlOptJ}},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        service.clearCalls();
        log->clear();
        EXPECT_EQ(coordinator.rebind(r.binding, QStringLiteral("left"), QString::fromUtf8(r.module)), r.expected);
        EXPECT_TRUE(service.calls().isEmpty());
        EXPECT_TRUE(log->isEmpty());
        EXPECT_EQ(service.registry(), before);
        EXPECT_EQ(snap->claims.first().binding, kLeft);
    }

    // Accepted: released, stored in the module, registered again with the new binding.
    service.clearCalls();
    EXPECT_EQ(coordinator.rebind(kCtrlOptJ, QStringLiteral("left"), QStringLiteral("snap")),
              ShortcutProposal{proposal::Accepted{kCtrlOptJ}});
    EXPECT_EQ(service.calls(), (QStringList{"unregister snap", "register snap,snap"}));
    EXPECT_EQ(*log, QStringList{"snap.setHotkey left"});
    EXPECT_TRUE(service.fire(kCtrlOptJ));
    EXPECT_FALSE(service.fire(kLeft));
    EXPECT_EQ(snap->fired, QList<HotkeyClaim>{claim("snap", "left", kCtrlOptJ)});

    // Its own binding again is accepted; a stopped module gets the binding but nothing is registered.
    coordinator.setEnabled(false, QStringLiteral("clipboard"));
    service.clearCalls();
    EXPECT_EQ(coordinator.rebind(kLeft, QStringLiteral("open"), QStringLiteral("clipboard")),
              ShortcutProposal{proposal::Accepted{kLeft}});
    EXPECT_TRUE(service.calls().isEmpty());
    EXPECT_EQ(clipboard->claims.first().binding, kLeft);
}

TEST_F(ModuleCoordinatorTest, DeclaredRegistryListsEveryModuleInOrder)
{
    clipboard->claims = {claim("clipboard", "open", kCmdShiftV), claim("clipboard", "left", kLeft)};
    EXPECT_EQ(coordinator.declaredRegistry().claims(),
              (QList<HotkeyClaim>{snap->claims[0], snap->claims[1], clipboard->claims[0]}));
}

TEST_F(ModuleCoordinatorTest, StopAllReleasesEveryOwnerAndKeepsTheEnabledSet)
{
    coordinator.startEnabled();
    const auto bytes = store->data(RerurPreferences::key);
    coordinator.stopAll();
    EXPECT_TRUE(coordinator.hotkeyOwners().isEmpty());
    EXPECT_TRUE(service.registeredClaims().isEmpty());
    EXPECT_FALSE(snap->running || clipboard->running || paint->running);
    EXPECT_EQ(store->data(RerurPreferences::key), bytes);
}

TEST_F(ModuleCoordinatorTest, PressesAfterTheCoordinatorIsGoneAreDropped)
{
    FakeHotkeyService outliving;
    {
        ModuleCoordinator shortLived(registry, outliving);
        shortLived.startEnabled();
    }
    EXPECT_TRUE(outliving.fire(kLeft));
    EXPECT_TRUE(snap->fired.isEmpty());
}
