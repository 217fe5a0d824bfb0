#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "Energy/EnergyModule.h"
#include "Energy/EnergyPane.h"
#include "Energy/EnergyPaneModel.h"
#include "Energy/EnergyStateLine.h"
#include "ManualScheduler.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "RecordingDoubles.h"

namespace qv::energy {
namespace {

using powerhelper::HelperMechanism;
using powerhelper::HelperReason;
using powerhelper::HelperStatus;
using S = PowerHelperRegistrationStatus;
using Kind = EnergyHelperState::Kind;
using RK = HelperReason::Kind;

TEST(EnergyStateLineTest, linesOfTheHelperStates)
{
    struct Case {
        EnergyHelperState state;
        std::optional<const char*> key;
        const char* symbol;
        bool warning;
        bool settings;
    };
    const HelperStatus held{true, HelperReason::of(RK::onAC), HelperMechanism::pmset, QStringLiteral("7")};
    const std::vector<Case> cases{
        {EnergyHelperState::needsApproval(true), "energy.state.needsApproval", "exclamationmark.triangle.fill", true,
         true},
        {EnergyHelperState::needsApproval(false), "energy.state.needsAdmin", "exclamationmark.triangle.fill", true,
         true},
        {EnergyHelperState::helper(held), "energy.state.holding", "checkmark.circle.fill", false, false},
        {EnergyHelperState::of(Kind::inactive), std::nullopt, "", false, false},
        {EnergyHelperState::of(Kind::connecting), "energy.state.connecting", "hourglass", false, false},
        {EnergyHelperState::of(Kind::unreachable), "energy.state.unreachable", "exclamationmark.triangle.fill", true,
         false},
        {EnergyHelperState::of(Kind::registrationFailed), "energy.state.registrationFailed",
         "exclamationmark.triangle.fill", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or("inactive"));
        const auto line = EnergyStateLine::of(c.state);
        ASSERT_EQ(line.has_value(), c.key.has_value());
        if (!line)
            continue;
        EXPECT_EQ(line->key, QString::fromLatin1(*c.key));
        EXPECT_EQ(line->text, L::string(line->key));
        EXPECT_EQ(line->symbolName, QString::fromLatin1(c.symbol));
        EXPECT_EQ(line->isWarning, c.warning);
        EXPECT_EQ(line->offersSettings, c.settings);
    }
}

TEST(EnergyStateLineTest, linesOfTheReasons)
{
    struct Case {
        HelperReason reason;
        const char* key;
        const char* symbol;
        bool warning;
    };
    const std::vector<Case> cases{
        {HelperReason::refused(-2), "energy.state.refused", "exclamationmark.triangle.fill", true},
        {HelperReason::of(RK::noRequest), "energy.state.connecting", "hourglass", false},
        {HelperReason::of(RK::leaseExpired), "energy.state.connecting", "hourglass", false},
        {HelperReason::of(RK::onAC), "energy.state.holding", "checkmark.circle.fill", false},
        {HelperReason::of(RK::batteryAboveFloor), "energy.state.holdingBattery", "checkmark.circle.fill", false},
        {HelperReason::of(RK::batteryAtFloor), "energy.state.batteryFloor", "battery.25", true},
        {HelperReason::of(RK::batteryNotAllowed), "energy.state.onBattery", "battery.50", false},
        {HelperReason::of(RK::onUPS), "energy.state.notAC", "powerplug", false},
        {HelperReason::of(RK::unknownSource), "energy.state.notAC", "powerplug", false},
        {HelperReason::of(RK::thermal), "energy.state.thermal", "thermometer.high", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const EnergyStateLine line = EnergyStateLine::of(c.reason);
        EXPECT_EQ(line.key, QString::fromLatin1(c.key));
        EXPECT_EQ(line.symbolName, QString::fromLatin1(c.symbol));
        EXPECT_EQ(line.isWarning, c.warning);
        EXPECT_FALSE(line.offersSettings);
    }
    EXPECT_EQ(EnergyStateLine::of(HelperReason::refused(-2)).text,
              L::string(QStringLiteral("energy.state.refused")).arg(QStringLiteral("-2")));
    EXPECT_TRUE(EnergyStateLine::of(HelperReason::refused(-2)).text.contains(QStringLiteral("-2")));
}

class EnergyPaneTest : public ::testing::Test {
protected:
    EnergyPaneTest()
    {
        auto r = std::make_unique<test::RecordingRegistrar>();
        auto c = std::make_unique<test::RecordingClient>();
        registrar = r.get();
        client = c.get();
        EnergyModule::Environment e{
            settings,
            std::move(r),
            std::move(c),
            QStringLiteral("7"),
            [] { return true; },
            {},
            [this] {
                ++batteryQuestions;
                return batteryAnswer;
            },
            [] { return false; },
            std::chrono::milliseconds(1000),
            [] { return std::optional<bool>(); },
            [] { return false; },
            std::make_unique<test::ManualScheduler>(),
        };
        module = std::make_unique<EnergyModule>(std::move(e));
        registrar->statusValue = S::enabled;
        EXPECT_TRUE(settings.save(QStringLiteral("7"), EnergyModule::registeredBuildKey()));
    }
    void store(const EnergySettings& s) { ASSERT_TRUE(settings.save(s, EnergySettings::key())); }
    EnergySettings stored() { return settings.load(EnergySettings::key(), EnergySettings{}); }

    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    SettingsStore settings{memory, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    test::RecordingRegistrar* registrar = nullptr;
    test::RecordingClient* client = nullptr;
    bool batteryAnswer = false;
    int batteryQuestions = 0;
    std::unique_ptr<EnergyModule> module;
};

TEST_F(EnergyPaneTest, thePickerAsksConsentOnlyForAnUnregisteredHelper)
{
    struct Case {
        S status;
        bool asks;
    };
    for (const Case& c : {Case{S::notRegistered, true}, Case{S::notFound, true}, Case{S::enabled, false},
                          Case{S::requiresApproval, false}}) {
        SCOPED_TRACE(rawString(c.status).toStdString());
        store(EnergySettings{});
        registrar->statusValue = c.status;
        EnergyPaneModel* model = module->paneModel();
        model->chooseLidPolicy(LidPolicy::stayAwake);
        EXPECT_EQ(model->showsConsent(), c.asks);
        EXPECT_FALSE(model->consentIsForSavedPolicy());
        EXPECT_EQ(stored().lidPolicyOnAC(), c.asks ? LidPolicy::sleep : LidPolicy::stayAwake);
        // Cancel of a picker's question saves nothing.
        model->cancelConsent();
        EXPECT_FALSE(model->showsConsent());
        EXPECT_EQ(stored().lidPolicyOnAC(), c.asks ? LidPolicy::sleep : LidPolicy::stayAwake);
    }
}

TEST_F(EnergyPaneTest, theConsentForTheSavedPolicy)
{
    store(EnergySettings(LidPolicy::stayAwake, false, 20));
    registrar->statusValue = S::requiresApproval;
    registrar->afterRegister = S::requiresApproval;
    ASSERT_TRUE(module->start());
    EnergyPaneModel* model = module->paneModel();
    model->paneDidAppear();
    EXPECT_TRUE(model->showsConsent());
    EXPECT_TRUE(model->consentIsForSavedPolicy());

    // A dismissal clears only the alert.
    model->dismissConsent();
    EXPECT_FALSE(model->showsConsent());
    EXPECT_TRUE(model->consentIsForSavedPolicy());
    model->showConsentForSavedPolicy();
    model->cancelConsent();
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::sleep, false, 20));
    EXPECT_FALSE(model->consentIsForSavedPolicy());
    EXPECT_EQ(model->settings(), stored());

    // Continue consents and keeps the saved choices.
    store(EnergySettings(LidPolicy::stayAwake, true, 30));
    ASSERT_TRUE(settings.save(false, EnergyModule::consentShownKey()));
    model->showConsentForSavedPolicy();
    model->confirmConsent();
    EXPECT_FALSE(model->showsConsent());
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::stayAwake, true, 30));
    EXPECT_TRUE(settings.load(EnergyModule::consentShownKey(), false));
    EXPECT_EQ(registrar->calls.count(QStringLiteral("openSettings")), 1);
}

TEST_F(EnergyPaneTest, controlsFollowTheStoreAndSnapBackWhenRefused)
{
    store(EnergySettings{});
    ASSERT_TRUE(module->start());
    // Starting under sleep unregistered the helper; it is registered again for the picker.
    registrar->statusValue = S::enabled;
    ModulePaneContext context;
    std::unique_ptr<QWidget> pane(module->makePreferencesPane(context, nullptr));
    auto* toggle = pane->findChild<QCheckBox*>(QStringLiteral("energy.pane.batteryToggle"));
    auto* floor = pane->findChild<QSpinBox*>(QStringLiteral("energy.pane.batteryFloor"));
    auto* group = pane->findChild<QButtonGroup*>(QStringLiteral("energy.pane.lidOnAC"));
    auto* stateRow = pane->findChild<QLabel*>(QStringLiteral("energy.pane.state"));
    ASSERT_TRUE(toggle && floor && group);
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_FALSE(floor->isEnabled());
    EXPECT_EQ(stateRow, nullptr);
    EXPECT_EQ(floor->minimum(), 15);
    EXPECT_EQ(floor->maximum(), 95);
    EXPECT_EQ(floor->singleStep(), 5);

    group->button(1)->click();
    EXPECT_EQ(stored().lidPolicyOnAC(), LidPolicy::stayAwake);
    EXPECT_TRUE(group->button(1)->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(floor->isEnabled());

    // Refused: the toggle snaps back and nothing is saved.
    toggle->click();
    EXPECT_EQ(batteryQuestions, 1);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(stored().stayAwakeOnBattery());
    batteryAnswer = true;
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(floor->isEnabled());

    floor->stepUp();
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::stayAwake, true, 25));
    for (int i = 0; i < 30; ++i)
        floor->stepUp();
    EXPECT_EQ(stored().batteryFloorPercent(), 95);
    for (int i = 0; i < 30; ++i)
        floor->stepDown();
    EXPECT_EQ(stored(), EnergySettings(LidPolicy::stayAwake, true, 15));

    // The refused line shows its code with the sign.
    client->send(PowerHelperClientEvent::ofStatus(
        HelperStatus(false, HelperReason::refused(-2), HelperMechanism::pmset, QStringLiteral("7"))));
    auto* line = pane->findChild<QLabel*>(QStringLiteral("energy.pane.state"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->text().contains(QStringLiteral("-2"))) << line->text().toStdString();
    EXPECT_FALSE(pane->findChild<QPushButton*>(QStringLiteral("energy.pane.openSettings"))->isVisibleTo(pane.get()));

    // Turning battery off asks nothing.
    toggle->click();
    EXPECT_EQ(batteryQuestions, 2);
    EXPECT_FALSE(stored().stayAwakeOnBattery());
}

}  // namespace
}  // namespace qv::energy
