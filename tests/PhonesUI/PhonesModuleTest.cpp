// The phones module over a recording coordinator, the in-memory notifier and manual timers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Common/LogCapture.h"
#include "Phones/FakePhoneNotifier.h"
#include "Phones/PhoneDomainCoordinating.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesUI/PhonesModule.h"
#include "PhonesUI/PhonesPane.h"
#include "PhonesUI/PhonesPaneModel.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"

namespace qv::phones::moduletest {

using phonescore::DeviceIdentity;
using phonescore::PhoneKind;
using phonescore::PhoneNotice;
using Call = FakePhoneNotifier::Call;

const DeviceIdentity kPixel{QStringLiteral("P1"), QStringLiteral("Pixel"), PhoneKind::android};

/// Shown offscreen, a window only logs that the screen cannot pass size hints on; anything else is a fault.
void expectOnlySizeHintNotes(const qv::test::LogCapture& capture)
{
    for (const QString& message : capture.messages())
        EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
}

/// Records what the module asks and lets the test report back as the coordinator would.
class RecordingCoordinator final : public PhoneDomainCoordinating {
public:
    void setCallbacks(Callbacks c) override { callbacks = std::move(c); }
    void enable() override { calls << QStringLiteral("enable"); }
    void suspend() override { calls << QStringLiteral("suspend"); }
    void disable() override { calls << QStringLiteral("disable"); }
    void refreshExtensionState() override { calls << QStringLiteral("refreshExtensionState"); }
    HandsetProviderState extensionState() const override { return state; }

    Callbacks callbacks;
    QStringList calls;
    HandsetProviderState state = HandsetProviderState::enabled;
};

class PhonesModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(destination.isValid());
        auto owned = std::make_unique<RecordingCoordinator>();
        coordinator = owned.get();
        PhonesModule::Collaborators c;
        c.coordinator = std::move(owned);
        c.notifier = notifier;
        c.schedule = timers;
        c.activation = [this](std::function<void()> becameActive) {
            ++observers;
            activate = std::move(becameActive);
            return Subscription([this] {
                --observers;
                activate = nullptr;
            });
        };
        c.rescuer = PreservedUploadsRescuer(destination.path());
        module = std::make_unique<PhonesModule>(settings, std::move(c));
    }

    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    SettingsStore settings{memory, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    std::shared_ptr<FakePhoneNotifier> notifier = std::make_shared<FakePhoneNotifier>(NotificationPermission::granted);
    std::shared_ptr<phonescore::ManualSleeper> timers = std::make_shared<phonescore::ManualSleeper>();
    QTemporaryDir destination;
    RecordingCoordinator* coordinator = nullptr;
    int observers = 0;
    std::function<void()> activate;
    std::unique_ptr<PhonesModule> module;
};

// Built, it watches nothing and observes no activation; `start` twice enables once with one observer and only reads
// the permission; `stop` twice suspends once and keeps the domains.
TEST_F(PhonesModuleTest, StartAndStop)
{
    EXPECT_EQ(module->id(), QStringLiteral("phones"));
    EXPECT_EQ(module->symbolName(), QStringLiteral("smartphone"));
    EXPECT_EQ(module->kind(), ModuleKind::builtIn);
    EXPECT_TRUE(coordinator->calls.isEmpty());
    EXPECT_EQ(observers, 0);
    ASSERT_TRUE(module->start());
    ASSERT_TRUE(module->start());
    EXPECT_TRUE(module->isRunning());
    EXPECT_EQ(coordinator->calls, QStringList{QStringLiteral("enable")});
    EXPECT_EQ(observers, 1);
    EXPECT_EQ(notifier->permissionRequests(), 0) << "starting never prompts";
    EXPECT_EQ(module->notificationPermission(), NotificationPermission::notDetermined);

    module->stop();
    module->stop();
    EXPECT_FALSE(module->isRunning());
    EXPECT_EQ(coordinator->calls, (QStringList{QStringLiteral("enable"), QStringLiteral("suspend")}));
    EXPECT_EQ(observers, 0);
    module->userDisabled();
    EXPECT_EQ(coordinator->calls.size(), 2) << "switching off a stopped module removes nothing";
}

// `userEnabled` asks for the permission; the agent becoming active refreshes only while running.
TEST_F(PhonesModuleTest, PermissionAndActivation)
{
    ASSERT_TRUE(module->userEnabled());
    EXPECT_EQ(notifier->permissionRequests(), 1);
    EXPECT_EQ(module->notificationPermission(), NotificationPermission::granted);
    ASSERT_TRUE(activate);
    activate();
    EXPECT_EQ(coordinator->calls, (QStringList{QStringLiteral("enable"), QStringLiteral("refreshExtensionState")}));
    module->stop();
    EXPECT_FALSE(activate);
    module->refresh();
    EXPECT_EQ(coordinator->calls.size(), 3) << "no refresh while stopped";
}

// Any ready catalogue confirms removable-volume access for good; events reach the notice center, and stopping
// withdraws what it shows.
TEST_F(PhonesModuleTest, DeviceEventsAndNotices)
{
    ASSERT_TRUE(module->start());
    PhonesPaneModel& model = module->paneModel();
    EXPECT_EQ(&model, &module->paneModel()) << "one pane model";
    EXPECT_EQ(model.extensionState(), HandsetProviderState::enabled);
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::AccessRestriction{true});
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::CatalogChanged{});
    EXPECT_FALSE(module->removableVolumesConfirmed());
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::CatalogReady{0});
    EXPECT_TRUE(module->removableVolumesConfirmed());
    EXPECT_TRUE(model.removableVolumesConfirmed());
    EXPECT_EQ(notifier->calls(),
              (QList<Call>{FakePhoneNotifier::Post{PhoneNotice::chooseFileTransfer, kPixel.serial, kPixel.name}}));
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::Removed{});
    EXPECT_TRUE(module->removableVolumesConfirmed());
    coordinator->callbacks.onExtensionStateChanged(HandsetProviderState::disabled);
    EXPECT_EQ(model.extensionState(), HandsetProviderState::disabled);

    module->stop();
    EXPECT_EQ(notifier->calls().back(), Call(FakePhoneNotifier::Withdraw{kPixel.serial}));
    EXPECT_TRUE(module->removableVolumesConfirmed()) << "a stop keeps the states";
    ASSERT_TRUE(module->start());
    coordinator->callbacks.onConnectionEnded(kPixel.serial);
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::CatalogReady{0});
    EXPECT_EQ(notifier->calls().back(),
              Call(FakePhoneNotifier::Post{PhoneNotice::chooseFileTransfer, kPixel.serial, kPixel.name}));
}

// A phone whose device could not be opened is told why and shown in the pane, by name, until it is read, unplugged
// or the module stops.
TEST_F(PhonesModuleTest, APhoneThatCannotBeOpenedIsToldAndShown)
{
    using Problem = phonescore::PhoneAccessProblem;
    using Unreadable = PhonesPaneModel::UnreadablePhone;
    const DeviceIdentity galaxy{QStringLiteral("G2"), QStringLiteral("Galáxia da Ana"), PhoneKind::android};
    qv::test::LogCapture capture;
    ASSERT_TRUE(module->start());
    PhonesPaneModel& model = module->paneModel();
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::Unreadable{Problem::chargeOnly});
    coordinator->callbacks.onDeviceEvent(galaxy, ICCameraDriver::Unreadable{Problem::permission});
    EXPECT_EQ(notifier->calls(),
              (QList<Call>{FakePhoneNotifier::Post{PhoneNotice::leaveChargeOnly, kPixel.serial, kPixel.name},
                           FakePhoneNotifier::Post{PhoneNotice::allowUsbAccess, galaxy.serial, galaxy.name}}));
    const QList<Unreadable> both{{kPixel.serial, kPixel.name, Problem::chargeOnly},
                                 {galaxy.serial, galaxy.name, Problem::permission}};
    ASSERT_EQ(model.unreadablePhones(), both);
    EXPECT_FALSE(module->removableVolumesConfirmed());

    // A second reason replaces the first; a phone read after all leaves the list.
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::Unreadable{Problem::busy});
    EXPECT_EQ(model.unreadablePhones().at(0), (Unreadable{kPixel.serial, kPixel.name, Problem::busy}));
    coordinator->callbacks.onDeviceEvent(kPixel, ICCameraDriver::CatalogReady{2});
    EXPECT_EQ(model.unreadablePhones(), QList<Unreadable>{both.at(1)});
    EXPECT_EQ(notifier->calls().back(), Call(FakePhoneNotifier::Withdraw{kPixel.serial}));
    coordinator->callbacks.onConnectionEnded(galaxy.serial);
    EXPECT_TRUE(model.unreadablePhones().isEmpty());

    coordinator->callbacks.onDeviceEvent(galaxy, ICCameraDriver::Unreadable{Problem::unreadable});
    EXPECT_EQ(module->unreadablePhones().size(), 1);
    module->stop();
    EXPECT_TRUE(model.unreadablePhones().isEmpty());
    EXPECT_TRUE(module->unreadablePhones().isEmpty());
    EXPECT_EQ(
        capture.messages(QStringLiteral("app.quorvelle.phones")),
        (QStringList{QStringLiteral("celular sem acesso: chargeOnly"), QStringLiteral("celular sem acesso: permission"),
                     QStringLiteral("celular sem acesso: busy"), QStringLiteral("celular sem acesso: unreadable")}));
}

// Switching off disables the coordinator; the uploads it hands back are rescued into the destination and
// announced; a rescue that leaves nothing announces nothing.
TEST_F(PhonesModuleTest, SwitchedOffRescuesAndAnnounces)
{
    QTemporaryDir preserved;
    ASSERT_TRUE(preserved.isValid());
    QFile file(preserved.filePath(QStringLiteral("fotó\n1.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
    file.close();

    ASSERT_TRUE(module->start());
    module->userDisabled();
    EXPECT_EQ(coordinator->calls, (QStringList{QStringLiteral("enable"), QStringLiteral("disable")}));
    QSignalSpy finished(module.get(), &PhonesModule::rescueFinished);
    coordinator->callbacks.onUploadsPreserved({preserved.path(), QStringLiteral("Pixel"), {}});
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    ASSERT_FALSE(notifier->calls().isEmpty());
    const auto* announced = std::get_if<FakePhoneNotifier::UploadsPreserved>(&notifier->calls().back());
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->name, QStringLiteral("Pixel"));
    EXPECT_TRUE(announced->inDownloads);
    EXPECT_EQ(QFileInfo(announced->folder).absolutePath(), QDir(destination.path()).absolutePath());
    EXPECT_TRUE(QFile::exists(announced->folder + QStringLiteral("/fotó\n1.jpg")));

    const qsizetype before = notifier->calls().size();
    coordinator->callbacks.onUploadsPreserved(
        {destination.filePath(QStringLiteral("gone")), QStringLiteral("Pixel"), {}});
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(finished.at(1).at(0).toBool());
    EXPECT_EQ(notifier->calls().size(), before);
}

// The pane is made over the one model; a gone module's callbacks reach nothing.
TEST_F(PhonesModuleTest, PaneAndLifetime)
{
    qv::test::LogCapture capture;
    std::unique_ptr<QWidget> pane(module->makePreferencesPane(ModulePaneContext{}, nullptr));
    ASSERT_TRUE(qobject_cast<PhonesPane*>(pane.get()));
    std::unique_ptr<QWidget> second(module->makePreferencesPane(ModulePaneContext{}, nullptr));
    EXPECT_EQ(module->findChildren<PhonesPaneModel*>().size(), 1);
    pane->show();
    EXPECT_TRUE(coordinator->calls.isEmpty()) << "showing the pane of a stopped module refreshes nothing";
    auto callbacks = coordinator->callbacks;
    pane.reset();
    second.reset();
    module.reset();
    callbacks.onDeviceEvent(kPixel, ICCameraDriver::CatalogReady{0});
    callbacks.onConnectionEnded(kPixel.serial);
    callbacks.onExtensionStateChanged(HandsetProviderState::disabled);
    EXPECT_TRUE(notifier->calls().isEmpty());
    expectOnlySizeHintNotes(capture);
}

}  // namespace qv::phones::moduletest
