// The phones module built by its factory with the real domain coordinator over the in-memory watcher, registrar and
// notifier, on private folders and a private session bus.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "Common/PrivateBus.h"
#include "Common/PrivateFolders.h"
#include "Common/WaitUntil.h"
#include "Phones/ExtensionLaunch.h"
#include "Phones/FakeDeviceWatcher.h"
#include "Phones/FakeDomainRegistrar.h"
#include "Phones/FakePhoneNotifier.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesUI/PhonesModuleFactory.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/ConnectedPhones.h"

namespace qv::phones::modulecoordinatortest {

using namespace std::chrono_literals;
using phonescore::DeviceIdentity;
using phonescore::PhoneKind;

const DeviceIdentity kPixel{QStringLiteral("P1 ç"), QStringLiteral("Pixel da Ana"), PhoneKind::android};

/// Counts the links asked for and opens none: the program of a fake domain never runs.
class UnansweredOpener final : public ExtensionServiceOpening {
public:
    void open(const QString&, const QString&, Completion) override { ++opens; }
    int opens = 0;
};

class PhonesModuleCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        ASSERT_TRUE(destination.isValid());
        auto owned = std::make_unique<FakeDeviceWatcher>();
        watcher = owned.get();
        PhonesModuleParts parts;
        parts.watcher = std::move(owned);
        parts.registrar = registrar;
        parts.opener = opener;
        parts.notifier = notifier;
        parts.rescuer = PreservedUploadsRescuer(destination.path());
        parts.schedule = timers.schedule();
        module = makePhonesModule(settings, std::move(parts));
    }

    void TearDown() override
    {
        // Whatever the coordinator logs of unanswered links on its way out.
        qv::test::LogCapture quiet;
        module.reset();
    }

    QList<ConnectedPhone> published() const { return settings.load(ConnectedPhones::key, ConnectedPhones{}).phones; }

    int registrations() const
    {
        const auto calls = registrar->calls();
        return int(std::count_if(calls.begin(), calls.end(), [](const FakeDomainRegistrar::Call& call) {
            return call.kind == FakeDomainRegistrar::Call::Kind::registerDomain;
        }));
    }

    /// Plugs the phone and waits until its domain is registered and published.
    void plugAndServe()
    {
        events = watcher->plug(kPixel, std::make_shared<phonescore::FakePhoneBackend>(PhoneKind::android));
        ASSERT_TRUE(qv::test::waitUntil([&] { return published().size() == 1; }, 60s));
        EXPECT_EQ(published().at(0).id, kPixel.serial);
    }

    qv::test::PrivateFolders folders;
    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    SettingsStore settings{memory, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    std::shared_ptr<FakeDomainRegistrar> registrar = std::make_shared<FakeDomainRegistrar>();
    std::shared_ptr<UnansweredOpener> opener = std::make_shared<UnansweredOpener>();
    std::shared_ptr<FakePhoneNotifier> notifier = std::make_shared<FakePhoneNotifier>(NotificationPermission::granted);
    ManualSchedule timers;
    QTemporaryDir destination;
    FakeDeviceWatcher* watcher = nullptr;
    std::shared_ptr<FakePhoneEvents> events;
    std::shared_ptr<PhonesModule> module;
};

// Built, the module hears the program's start notice at once but watches no device; the catalogue-refresh request
// reaches the plugged phones once it runs.
TEST_F(PhonesModuleCoordinatorTest, BuiltItListensForBothNoticesAndWatchesNothing)
{
    const auto center = BusNotificationCenter::session();
    {
        qv::test::LogCapture capture;
        ASSERT_TRUE(center->post(phonesxpc::PhonesXPCInterface::extensionUpNotificationText(), QStringLiteral("{}")));
        EXPECT_TRUE(qv::test::waitUntil(
            [&] {
                return capture.messages(QStringLiteral("app.quorvelle.phones"))
                    .contains(QStringLiteral("aviso da extensão dos celulares recebido"));
            },
            30s));
    }
    EXPECT_EQ(watcher->starts(), 0);
    EXPECT_FALSE(watcher->isRunning());
    EXPECT_TRUE(registrar->calls().empty());

    ASSERT_TRUE(module->start());
    ASSERT_TRUE(module->start());
    EXPECT_EQ(watcher->starts(), 1);
    ASSERT_NO_FATAL_FAILURE(plugAndServe());
    EXPECT_TRUE(qv::test::waitUntil([&] { return opener->opens == 1; }, 30s)) << "the phone's link is asked for";
    qv::test::LogCapture capture;
    ASSERT_TRUE(PhoneCatalogRefresh::post(*center));
    EXPECT_TRUE(qv::test::waitUntil([&] { return events->refreshes() == 1; }, 30s));
}

// A stop keeps the phone's domain and its published entry; switching off removes every domain, rescues what one
// preserved into the destination and announces it.
TEST_F(PhonesModuleCoordinatorTest, StopKeepsTheDomainsAndSwitchingOffRemovesThem)
{
    ASSERT_TRUE(module->start());
    ASSERT_NO_FATAL_FAILURE(plugAndServe());
    module->stop();
    EXPECT_FALSE(watcher->isRunning());
    EXPECT_EQ(registrar->registeredSerials(), QStringList{kPixel.serial});
    QCoreApplication::processEvents();
    EXPECT_EQ(published().size(), 1) << "the list is not rewritten at a stop";
    for (const auto& call : registrar->calls())
        EXPECT_NE(call.kind, FakeDomainRegistrar::Call::Kind::remove);

    // Started again with the phone still there: it keeps its domain and is served again.
    ASSERT_TRUE(module->start());
    ASSERT_NO_FATAL_FAILURE(plugAndServe());
    EXPECT_TRUE(qv::test::waitUntil([&] { return registrations() == 2; }, 30s));
    EXPECT_EQ(registrar->registeredSerials(), QStringList{kPixel.serial});
    QTemporaryDir preserved;
    ASSERT_TRUE(preserved.isValid());
    QFile file(preserved.filePath(QStringLiteral("envio\nç.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
    file.close();
    registrar->preserveOnRemove(kPixel.serial, preserved.path());

    QSignalSpy rescued(module.get(), &PhonesModule::rescueFinished);
    module->userDisabled();
    ASSERT_TRUE(rescued.wait(30000));
    EXPECT_TRUE(rescued.at(0).at(0).toBool());
    EXPECT_TRUE(registrar->registeredSerials().isEmpty());
    EXPECT_TRUE(qv::test::waitUntil([&] { return published().isEmpty(); }, 30s));
    ASSERT_FALSE(notifier->calls().isEmpty());
    const auto* announced = std::get_if<FakePhoneNotifier::UploadsPreserved>(&notifier->calls().back());
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->name, kPixel.name);
    EXPECT_TRUE(announced->inDownloads);
    EXPECT_EQ(QFileInfo(announced->folder).absolutePath(), QDir(destination.path()).absolutePath());
    EXPECT_TRUE(QFile::exists(announced->folder + QStringLiteral("/envio\nç.jpg")));
}

}  // namespace qv::phones::modulecoordinatortest
