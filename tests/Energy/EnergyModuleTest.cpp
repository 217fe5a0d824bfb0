#include <gtest/gtest.h>

#include <QAction>

#include "Common/LogCapture.h"
#include "Energy/EnergyModule.h"
#include "ManualScheduler.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "RecordingDoubles.h"

namespace qv::energy {
namespace {

using namespace std::chrono_literals;
using powerhelper::HelperMechanism;
using powerhelper::HelperReason;
using powerhelper::HelperStatus;
using S = PowerHelperRegistrationStatus;
using Kind = EnergyHelperState::Kind;
using RK = HelperReason::Kind;

const QString energyLog = QStringLiteral("app.quorvelle.energy");

HelperStatus status(bool engaged, RK reason)
{
    return {engaged, HelperReason::of(reason), HelperMechanism::pmset, QStringLiteral("7")};
}

class EnergyModuleTest : public ::testing::Test {
protected:
    EnergyModuleTest() { build(); }

    void build()
    {
        module.reset();
        auto r = std::make_unique<test::RecordingRegistrar>();
        auto c = std::make_unique<test::RecordingClient>();
        auto s = std::make_unique<test::ManualScheduler>();
        registrar = r.get();
        client = c.get();
        scheduler = s.get();
        EnergyModule::Environment e{
            settings(),
            std::move(r),
            std::move(c),
            QStringLiteral("7"),
            [this] { return admin; },
            [this](std::function<void()> handler) {
                activations.push_back(handler);
                const size_t index = activations.size() - 1;
                return Subscription([this, index] { activations[index] = nullptr; });
            },
            [this] {
                ++batteryQuestions;
                return batteryAnswer;
            },
            [this] {
                ++consentQuestions;
                return consentAnswer;
            },
            1s,
            [this] { return lid; },
            [this] { return externalDisplay; },
            std::move(s),
        };
        module = std::make_unique<EnergyModule>(std::move(e));
        QObject::connect(module.get(), &EnergyModule::helperStateChanged,
                         [this](const EnergyHelperState& s) { states.push_back(s); });
    }
    void store(const EnergySettings& s) { ASSERT_TRUE(settings().save(s, EnergySettings::key())); }
    EnergySettings stored() { return settings().load(EnergySettings::key(), EnergySettings{}); }
    void activate()
    {
        for (const auto& a : activations)
            if (a)
                a();
    }

    SettingsStore& settings() { return *m_settings; }
    /// An empty domain and a module over it.
    void fresh()
    {
        module.reset();
        memory = std::make_shared<InMemoryStore>();
        m_settings = std::make_unique<SettingsStore>(
            memory, PreferencesChanged::notificationName,
            SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
        build();
    }

    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    std::unique_ptr<SettingsStore> m_settings = std::make_unique<SettingsStore>(
        memory, PreferencesChanged::notificationName,
        SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
    test::RecordingRegistrar* registrar = nullptr;
    test::RecordingClient* client = nullptr;
    test::ManualScheduler* scheduler = nullptr;
    std::vector<std::function<void()>> activations;
    std::vector<EnergyHelperState> states;
    bool admin = true;
    bool batteryAnswer = false;
    bool consentAnswer = false;
    int batteryQuestions = 0;
    int consentQuestions = 0;
    std::optional<bool> lid = true;
    bool externalDisplay = false;
    std::unique_ptr<EnergyModule> module;
};

TEST_F(EnergyModuleTest, eachApplyRowActsOnTheRegistrationStatus)
{
    struct Case {
        const char* name;
        bool running;
        EnergySettings settings;
        S status;
        QStringList registrarErrors;
        QStringList clientCalls;
        QStringList registrarCalls;
        EnergyHelperState state;
        QStringList lines;
    };
    const EnergySettings awake(LidPolicy::stayAwake, true, 40);
    const std::vector<Case> cases{
        {"not running", false, awake, S::enabled, {}, {}, {}, EnergyHelperState::of(Kind::inactive), {}},
        {"sleep, registered",
         true,
         EnergySettings{},
         S::enabled,
         {},
         {QStringLiteral("release")},
         {QStringLiteral("unregister")},
         EnergyHelperState::of(Kind::inactive),
         {QStringLiteral("ajudante desregistrado motivo=subida")}},
        {"sleep, not registered",
         true,
         EnergySettings{},
         S::notRegistered,
         {},
         {QStringLiteral("release")},
         {},
         EnergyHelperState::of(Kind::inactive),
         {}},
        {"stay awake, enabled",
         true,
         awake,
         S::enabled,
         {},
         {QStringLiteral("hold battery 40 60")},
         {},
         EnergyHelperState::of(Kind::connecting),
         {}},
        {"stay awake, awaiting approval",
         true,
         awake,
         S::requiresApproval,
         {},
         {QStringLiteral("release")},
         {},
         EnergyHelperState::needsApproval(true),
         {}},
        {"stay awake, not found",
         true,
         awake,
         S::notFound,
         {QStringLiteral("não instalado")},
         {QStringLiteral("release")},
         {QStringLiteral("register")},
         EnergyHelperState::of(Kind::registrationFailed),
         {QStringLiteral("ajudante não registrado motivo=subida: não instalado")}},
        {"stay awake, registered now",
         true,
         awake,
         S::notRegistered,
         {},
         {QStringLiteral("hold battery 40 60")},
         {QStringLiteral("register")},
         EnergyHelperState::of(Kind::connecting),
         {QStringLiteral("ajudante registrado motivo=subida status=enabled")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(memory->set(json::toBytes(c.settings.toJson()), EnergySettings::key()));
        ASSERT_TRUE(memory->set(QByteArray("\"7\""), EnergyModule::registeredBuildKey()));
        build();
        registrar->statusValue = c.status;
        registrar->registerErrors = c.registrarErrors;
        qv::test::LogCapture capture;
        if (c.running)
            ASSERT_TRUE(module->start());
        else
            module->apply(QStringLiteral("aba"));
        EXPECT_EQ(client->calls, c.clientCalls);
        EXPECT_EQ(registrar->calls, c.registrarCalls);
        EXPECT_EQ(module->helperState(), c.state);
        EXPECT_EQ(capture.messages(energyLog), c.lines);
        EXPECT_EQ(settings().load(EnergyModule::consentShownKey(), false), c.state.kind == Kind::connecting);
    }
}

TEST_F(EnergyModuleTest, helperStateFollowsTheClientWhileKeepingAwake)
{
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    registrar->statusValue = S::enabled;
    ASSERT_TRUE(settings().save(QStringLiteral("7"), EnergyModule::registeredBuildKey()));
    ASSERT_TRUE(module->start());
    ASSERT_EQ(module->helperState(), EnergyHelperState::of(Kind::connecting));

    client->send(PowerHelperClientEvent::ofStatus(status(true, RK::onAC)));
    EXPECT_EQ(module->helperState(), EnergyHelperState::helper(status(true, RK::onAC)));
    // A shown status stays through applies while the helper stays enabled.
    activate();
    EXPECT_EQ(module->helperState().kind, Kind::helper);
    client->send(PowerHelperClientEvent::ofUnreachable(QStringLiteral("conexão caiu")));
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(Kind::unreachable));

    // Lost while awaiting approval: the module applies again instead.
    registrar->statusValue = S::requiresApproval;
    client->send(PowerHelperClientEvent::ofUnreachable(QStringLiteral("conexão caiu")));
    EXPECT_EQ(module->helperState(), EnergyHelperState::needsApproval(true));

    // Ignored once stopped or under sleep.
    module->stop();
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(Kind::inactive));
    client->send(PowerHelperClientEvent::ofStatus(status(true, RK::onAC)));
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(Kind::inactive));
    ASSERT_TRUE(module->start());
    store(EnergySettings{});
    client->send(PowerHelperClientEvent::ofStatus(status(true, RK::onAC)));
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(Kind::inactive));
    EXPECT_EQ(states.back(), EnergyHelperState::of(Kind::inactive));
}

TEST_F(EnergyModuleTest, aDaemonOfAnotherBuildIsSwappedOncePerRun)
{
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    registrar->statusValue = S::enabled;
    ASSERT_TRUE(settings().save(QStringLiteral("7"), EnergyModule::registeredBuildKey()));
    ASSERT_TRUE(module->start());
    client->calls.clear();
    qv::test::LogCapture capture;
    client->send(PowerHelperClientEvent::ofVersion(1, QStringLiteral("6")));
    client->send(PowerHelperClientEvent::ofVersion(1, QStringLiteral("5")));
    EXPECT_EQ(registrar->calls, (QStringList{QStringLiteral("unregister"), QStringLiteral("register")}));
    EXPECT_EQ(client->calls, (QStringList{QStringLiteral("release"), QStringLiteral("hold ac 20 60")}));
    EXPECT_EQ(
        capture.messages(energyLog),
        QStringList{QStringLiteral("ajudante registrado motivo=troca version() 6 ≠ 7 tentativa=1 status=enabled")});

    capture.clear();
    client->send(PowerHelperClientEvent::ofVersion(2, QStringLiteral("7")));
    EXPECT_EQ(capture.messages(energyLog), QStringList{QStringLiteral("protocolo do ajudante 2 ≠ 1")});
    EXPECT_EQ(registrar->calls.size(), 2);
}

TEST_F(EnergyModuleTest, aSwapRetriesFiveTimesThenGivesUp)
{
    struct Case {
        const char* name;
        int failures;
        QStringList lines;
        std::vector<std::chrono::milliseconds> delays;
    };
    const QString reason = QStringLiteral("troca build - ≠ 7");
    const auto retry = [&](int n) {
        return QStringLiteral("ajudante não registrado motivo=%1 tentativa=%2; nova tentativa").arg(reason).arg(n);
    };
    const std::vector<Case> cases{
        {"five failures",
         5,
         {retry(1), retry(2), retry(3), retry(4),
          QStringLiteral("ajudante não registrado motivo=%1 após 5 tentativas: recusado").arg(reason)},
         {1s, 1s, 1s, 1s}},
        {"the second attempt succeeds",
         1,
         {retry(1), QStringLiteral("ajudante registrado motivo=%1 tentativa=2 status=enabled").arg(reason)},
         {1s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        store(EnergySettings(LidPolicy::stayAwake, false, 20));
        build();
        registrar->statusValue = S::enabled;
        for (int i = 0; i < c.failures; ++i)
            registrar->registerErrors << QStringLiteral("recusado");
        qv::test::LogCapture capture;
        ASSERT_TRUE(module->start());
        for (int i = 0; i < 10; ++i)
            scheduler->advance(1s);
        EXPECT_EQ(capture.messages(energyLog), c.lines);
        EXPECT_EQ(scheduler->onceDelays(), c.delays);
        const bool recorded = c.failures < 5;
        EXPECT_EQ(settings().load(EnergyModule::registeredBuildKey(), QString()),
                  recorded ? QStringLiteral("7") : QString());
        EXPECT_EQ(client->isHolding(), recorded);
    }
}

TEST_F(EnergyModuleTest, stoppingOrSleepingEndsAWaitingSwap)
{
    for (const bool stopIt : {true, false}) {
        SCOPED_TRACE(stopIt ? "stopped" : "sleep");
        fresh();
        store(EnergySettings(LidPolicy::stayAwake, false, 20));
        build();
        registrar->statusValue = S::enabled;
        registrar->registerErrors << QStringLiteral("recusado");
        qv::test::LogCapture capture;
        ASSERT_TRUE(module->start());
        if (stopIt)
            module->stop();
        else
            store(EnergySettings{});
        const qsizetype registrations = registrar->calls.count(QStringLiteral("register"));
        scheduler->advance(5s);
        EXPECT_EQ(registrar->calls.count(QStringLiteral("register")), registrations);
    }
}

TEST_F(EnergyModuleTest, registrationFollowsTheRecordedBuild)
{
    struct Case {
        const char* name;
        S status;
        QString recorded;
        QStringList calls;
    };
    const std::vector<Case> cases{
        {"enabled, this build", S::enabled, QStringLiteral("7"), {}},
        {"enabled, nothing recorded",
         S::enabled,
         QString(),
         {QStringLiteral("unregister"), QStringLiteral("register")}},
        {"awaiting approval, another build", S::requiresApproval, QStringLiteral("6"), {}},
        {"not found", S::notFound, QStringLiteral("7"), {QStringLiteral("register")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        store(EnergySettings(LidPolicy::stayAwake, false, 20));
        ASSERT_TRUE(settings().save(c.recorded, EnergyModule::registeredBuildKey()));
        build();
        registrar->statusValue = c.status;
        registrar->afterRegister = c.status == S::notFound ? std::nullopt : std::optional(S::enabled);
        if (c.status == S::notFound)
            registrar->registerErrors << QStringLiteral("não instalado");
        qv::test::LogCapture capture;
        ASSERT_TRUE(module->start());
        EXPECT_EQ(registrar->calls, c.calls);
    }
}

TEST_F(EnergyModuleTest, aConsentThatEndsAwaitingApprovalOpensTheApprovalOnce)
{
    registrar->statusValue = S::notRegistered;
    registrar->afterRegister = S::requiresApproval;
    qv::test::LogCapture capture;
    ASSERT_TRUE(module->start());

    // Refused: nothing saved.
    module->menuItems(nullptr).front()->trigger();
    EXPECT_EQ(consentQuestions, 1);
    EXPECT_EQ(memory->data(EnergySettings::key()), std::nullopt);

    consentAnswer = true;
    const auto items = module->menuItems(module.get());
    items.front()->trigger();
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::stayAwake, false, 20));
    EXPECT_TRUE(settings().load(EnergyModule::consentShownKey(), false));
    EXPECT_EQ(module->helperState(), EnergyHelperState::needsApproval(true));
    EXPECT_EQ(registrar->calls.count(QStringLiteral("openSettings")), 1);
    activate();
    registrar->finishApproval();
    EXPECT_EQ(registrar->calls.count(QStringLiteral("openSettings")), 1);

    // Allowed meanwhile: the approval's end applies again and takes the lease.
    registrar->statusValue = S::enabled;
    registrar->finishApproval();
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(Kind::connecting));
}

TEST_F(EnergyModuleTest, consentStepsOfThePane)
{
    store(EnergySettings(LidPolicy::stayAwake, true, 30));
    registrar->statusValue = S::requiresApproval;
    admin = false;
    ASSERT_TRUE(module->start());
    EXPECT_TRUE(module->needsConsentForSavedPolicy());
    EXPECT_EQ(module->helperState(), EnergyHelperState::needsApproval(false));

    qv::test::LogCapture capture;
    module->consentToStayAwake(std::nullopt);
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::stayAwake, true, 30));
    EXPECT_EQ(registrar->calls.count(QStringLiteral("openSettings")), 1);
    EXPECT_FALSE(module->needsConsentForSavedPolicy());

    ASSERT_TRUE(settings().save(false, EnergyModule::consentShownKey()));
    module->declineSavedStayAwake();
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::sleep, true, 30));
    EXPECT_TRUE(settings().load(EnergyModule::consentShownKey(), false));
    EXPECT_FALSE(module->needsConsentForSavedPolicy());
}

TEST_F(EnergyModuleTest, theMenuTurnsKeepAwakeOnAndOff)
{
    struct Case {
        const char* name;
        EnergySettings before;
        int item;
        bool batteryAnswer;
        std::vector<bool> checked;
        EnergySettings after;
        int batteryQuestions;
    };
    const std::vector<Case> cases{
        {"on AC only, choose always, refused",
         {LidPolicy::stayAwake, false, 25},
         1,
         false,
         {true, false},
         {LidPolicy::stayAwake, false, 25},
         1},
        {"on AC only, choose always, confirmed",
         {LidPolicy::stayAwake, false, 25},
         1,
         true,
         {true, false},
         {LidPolicy::stayAwake, true, 25},
         1},
        {"always, choose the checked item",
         {LidPolicy::stayAwake, true, 25},
         1,
         false,
         {false, true},
         {LidPolicy::sleep, true, 25},
         0},
        {"always, choose AC only",
         {LidPolicy::stayAwake, true, 25},
         0,
         false,
         {false, true},
         {LidPolicy::stayAwake, false, 25},
         0},
        {"sleep, registered, choose AC only",
         {LidPolicy::sleep, true, 25},
         0,
         false,
         {false, false},
         {LidPolicy::stayAwake, false, 25},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.before);
        registrar->statusValue = S::enabled;
        batteryAnswer = c.batteryAnswer;
        batteryQuestions = 0;
        const auto items = module->menuItems(module.get());
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0]->objectName(), QStringLiteral("energy.menu.stayAwakeOnAC"));
        EXPECT_EQ((std::vector<bool>{items[0]->isChecked(), items[1]->isChecked()}), c.checked);
        items[c.item]->trigger();
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(batteryQuestions, c.batteryQuestions);
        EXPECT_EQ(consentQuestions, 0);
        qDeleteAll(items);
    }
}

TEST_F(EnergyModuleTest, holdingWithTheLidClosed)
{
    struct Case {
        const char* name;
        bool running;
        HelperStatus status;
        std::optional<bool> lid;
        bool external;
        bool holding;
    };
    const std::vector<Case> cases{
        {"engaged on AC, lid closed", true, status(true, RK::onAC), true, false, true},
        {"engaged on AC, external display", true, status(true, RK::onAC), true, true, false},
        {"engaged on battery, external display", true, status(true, RK::batteryAboveFloor), true, true, true},
        {"lid unknown", true, status(true, RK::onAC), std::nullopt, false, false},
        {"lid open", true, status(true, RK::onAC), false, false, false},
        {"not engaged", true, status(false, RK::batteryAtFloor), true, false, false},
        {"stopped", false, status(true, RK::onAC), true, false, false},
    };
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    registrar->statusValue = S::enabled;
    ASSERT_TRUE(settings().save(QStringLiteral("7"), EnergyModule::registeredBuildKey()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(module->start());
        client->send(PowerHelperClientEvent::ofStatus(c.status));
        if (!c.running)
            module->stop();
        lid = c.lid;
        externalDisplay = c.external;
        EXPECT_EQ(module->isHoldingWithLidClosed(), c.holding);
        EXPECT_EQ(module->lidClosedHoldReporting(), module.get());
    }
}

TEST_F(EnergyModuleTest, onlyAChangedRecordIsApplied)
{
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    registrar->statusValue = S::enabled;
    ASSERT_TRUE(settings().save(QStringLiteral("7"), EnergyModule::registeredBuildKey()));
    ASSERT_TRUE(module->start());
    client->calls.clear();
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    EXPECT_TRUE(client->calls.isEmpty());
    store(EnergySettings(LidPolicy::stayAwake, false, 50));
    EXPECT_EQ(client->calls, QStringList{QStringLiteral("hold ac 50 60")});
}

TEST_F(EnergyModuleTest, aStoredRecordThatIsNoObjectMeansSleep)
{
    ASSERT_TRUE(memory->set(QByteArray("[\"stayAwake\"]"), EnergySettings::key()));
    build();
    registrar->statusValue = S::notRegistered;
    ASSERT_TRUE(module->start());
    EXPECT_EQ(module->preferences(), EnergySettings{});
    EXPECT_EQ(client->calls, QStringList{QStringLiteral("release")});
    EXPECT_FALSE(client->isHolding());
    EXPECT_TRUE(registrar->calls.isEmpty());
}

// The module never waits for systemd: until its first answer the pane shows that it is checking and nothing is
// registered, held or released on a guess; the answer runs the step it held.
TEST_F(EnergyModuleTest, aStepWaitsForSystemdsAnswerWithoutBlocking)
{
    registrar->known = false;
    ASSERT_TRUE(settings().save(QStringLiteral("7"), EnergyModule::registeredBuildKey()));
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    ASSERT_TRUE(module->start());
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(EnergyHelperState::Kind::checking));
    EXPECT_GE(registrar->refreshes, 1);
    EXPECT_TRUE(registrar->calls.isEmpty());
    EXPECT_TRUE(client->calls.isEmpty());

    registrar->answer(S::enabled);
    EXPECT_EQ(module->helperState(), EnergyHelperState::of(EnergyHelperState::Kind::connecting));
    EXPECT_EQ(client->calls, QStringList{QStringLiteral("hold ac 20 60")});

    // A later answer that changes the registration runs the step again.
    registrar->answer(S::requiresApproval);
    EXPECT_EQ(module->helperState().kind, EnergyHelperState::Kind::needsApproval);
    EXPECT_EQ(client->calls.last(), QStringLiteral("release"));
}

TEST_F(EnergyModuleTest, applyWhileStoppedWaitsForTheStart)
{
    registrar->statusValue = S::enabled;
    ASSERT_TRUE(settings().save(QStringLiteral("7"), EnergyModule::registeredBuildKey()));
    store(EnergySettings(LidPolicy::stayAwake, true, 60));
    EXPECT_TRUE(client->calls.isEmpty());
    ASSERT_TRUE(module->start());
    EXPECT_EQ(client->calls, QStringList{QStringLiteral("hold battery 60 60")});
    module->userDisabled();
    EXPECT_FALSE(module->isRunning());
    EXPECT_EQ(registrar->calls, QStringList{QStringLiteral("unregister")});
    EXPECT_EQ(settings().load(EnergyModule::registeredBuildKey(), QStringLiteral("x")), QString());
}

}  // namespace
}  // namespace qv::energy

#include "moc_RecordingDoubles.cpp"
