#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "Phones/ExtensionConnector.h"
#include "Phones/FakeDeviceWatcher.h"
#include "Phones/FakeDomainRegistrar.h"
#include "Phones/PhoneDomainCoordinator.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::phones {
namespace {

using namespace std::chrono_literals;
using phonescore::DeviceIdentity;
using phonescore::PhoneKind;
using RegistrarCall = FakeDomainRegistrar::Call;

/// Records each open and leaves it pending: a link is asked for, never made. Notes the phone domain the service
/// held for the serial at that moment.
class PendingLinkOpener final : public ExtensionServiceOpening {
public:
    QStringList opens;
    std::shared_ptr<PhonesService> service;
    std::vector<std::shared_ptr<PhoneDomain>> domainsAtOpen;
    void open(const QString& serial, const QString& displayName, Completion) override
    {
        opens.append(serial + u'/' + displayName);
        if (service)
            domainsAtOpen.push_back(service->domain(serial));
    }
};

const DeviceIdentity kServedPixel{QStringLiteral("S1"), QStringLiteral("Pixel ç"), PhoneKind::android};
const DeviceIdentity kServedIPhone{QStringLiteral("S2"), QStringLiteral("Ana's iPhone"), PhoneKind::iPhone};

RegistrarCall registeredCall(const QString& serial)
{
    return {RegistrarCall::Kind::registerDomain, serial};
}
RegistrarCall removedCall(const QString& serial)
{
    return {RegistrarCall::Kind::remove, serial};
}

class PhoneDomainCoordinatorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    SettingsStore settings{memory, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    ManualSchedule timers;
    ManualSchedule connectorTimers;
    ManualSteadyClock logClock;
    std::shared_ptr<PendingLinkOpener> opener = std::make_shared<PendingLinkOpener>();
    std::shared_ptr<PhonesService> service =
        std::make_shared<PhonesService>(IdentityStore(dir.filePath(QStringLiteral("ids"))),
                                        dir.filePath(QStringLiteral("transfer")), ThumbnailRendering::none());
    std::shared_ptr<FakeDomainRegistrar> registrar;
    FakeDeviceWatcher* watcher = nullptr;
    std::unique_ptr<PhoneDomainCoordinator> coordinator;

    QStringList signalled;  // every working-set signal of the connector
    std::vector<std::pair<QString, ICCameraDriver::Event>> events;
    QStringList ended;
    std::vector<PreservedUploads> preserved;
    std::vector<HandsetProviderState> states;
    int saves = 0;
    std::optional<Subscription> saveObserver;

    void SetUp() override { make({}); }
    // Nothing of a test may still run on a pool thread while the process exits.
    void TearDown() override
    {
        if (coordinator)
            settle();
        coordinator.reset();
        EXPECT_TRUE(service->waitForIdle(30s));
        ioThreadPool().waitForDone(30000);
    }

    void make(const QStringList& existing)
    {
        coordinator.reset();
        registrar = std::make_shared<FakeDomainRegistrar>(existing);
        auto ownWatcher = std::make_unique<FakeDeviceWatcher>();
        watcher = ownWatcher.get();
        auto connector = std::make_unique<ExtensionConnector>(
            service, opener, connectorTimers.schedule(),
            [this](const QString& serial, const QString&) { signalled.append(serial); }, nullptr);
        coordinator = std::make_unique<PhoneDomainCoordinator>(
            settings, PhoneDomainCoordinator::Collaborators{.watcher = std::move(ownWatcher),
                                                            .registrar = registrar,
                                                            .service = service,
                                                            .connector = std::move(connector),
                                                            .schedule = timers.schedule(),
                                                            .now = logClock.function()});
        coordinator->setCallbacks({
            .onDeviceEvent =
                [this](const DeviceIdentity& identity, const ICCameraDriver::Event& event) {
                    events.emplace_back(identity.serial, event);
                },
            .onConnectionEnded = [this](const QString& serial) { ended.append(serial); },
            .onExtensionStateChanged = [this](HandsetProviderState state) { states.push_back(state); },
            .onUploadsPreserved = [this](const PreservedUploads& uploads) { preserved.push_back(uploads); },
        });
        saveObserver = settings.observe(ConnectedPhones::key, [this] { ++saves; });
    }

    /// Lets queued posts and work items run until the work queue is empty.
    void settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(qv::test::waitUntil([&] { return coordinator->isIdle(); }, 60s));
        QCoreApplication::processEvents();
    }

    ConnectedPhones published() const { return settings.load<ConnectedPhones>(ConnectedPhones::key, {}); }
    QStringList publishedSerials() const
    {
        QStringList serials;
        for (const auto& phone : published().phones)
            serials.append(phone.id);
        return serials;
    }
    /// The catalogue changes the connector pushed to the service, after its debounce.
    int pushedChanges(const QString& serial)
    {
        connectorTimers.advance(ExtensionConnector::catalogDebounce);
        return service->anchor(serial).section(u'-', 1).toInt();
    }
    std::shared_ptr<FakePhoneEvents> enableAndPlug(const DeviceIdentity& identity)
    {
        coordinator->enable();
        auto phone = watcher->plug(identity);
        settle();
        return phone;
    }
};

TEST_F(PhoneDomainCoordinatorTest, APluggedPhoneIsAttachedRegisteredLinkedAndPublished)
{
    enableAndPlug(kServedPixel);
    EXPECT_TRUE(watcher->isRunning());
    EXPECT_EQ(registrar->calls(), std::vector<RegistrarCall>{registeredCall(kServedPixel.serial)});
    EXPECT_EQ(service->attachedSerials(), QStringList{kServedPixel.serial});
    EXPECT_EQ(opener->opens, QStringList{QStringLiteral("S1/Pixel ç")});
    const auto phones = published().phones;
    ASSERT_EQ(phones.size(), 1);
    EXPECT_EQ(phones[0].id, kServedPixel.serial);
    EXPECT_EQ(phones[0].name, kServedPixel.name);
    EXPECT_EQ(phones[0].url, QUrl::fromLocalFile(FakeDomainRegistrar::url(kServedPixel.serial)));
    EXPECT_EQ(coordinator->connectedPhones(), published());
    EXPECT_EQ(states, std::vector{HandsetProviderState::enabled});
    EXPECT_TRUE(ended.empty());
}

TEST_F(PhoneDomainCoordinatorTest, TheReadOnlyFlagFollowsThePhonesKind)
{
    enableAndPlug(kServedPixel);
    watcher->plug(kServedIPhone);
    settle();
    const auto phones = published().phones;
    ASSERT_EQ(phones.size(), 2);
    // By name: "Ana's iPhone" before "Pixel ç".
    EXPECT_EQ(phones[0].id, kServedIPhone.serial);
    EXPECT_TRUE(phones[0].isReadOnly);
    EXPECT_EQ(phones[1].id, kServedPixel.serial);
    EXPECT_FALSE(phones[1].isReadOnly);
}

TEST_F(PhoneDomainCoordinatorTest, AReplugWithinTheGraceKeepsTheDomainAndOnlySignalsACatalogueChange)
{
    enableAndPlug(kServedPixel);
    const int before = pushedChanges(kServedPixel.serial);
    watcher->unplug(kServedPixel.serial);
    settle();
    EXPECT_TRUE(service->attachedSerials().isEmpty()) << "the device closes at once";
    EXPECT_EQ(publishedSerials(), QStringList{kServedPixel.serial}) << "the domain stays during the grace";
    EXPECT_EQ(timers.pending(), std::vector<std::chrono::nanoseconds>{3s});

    timers.advance(2s);
    watcher->plug(kServedPixel);
    settle();
    EXPECT_EQ(service->attachedSerials(), QStringList{kServedPixel.serial});
    EXPECT_EQ(pushedChanges(kServedPixel.serial), before + 1);
    timers.advance(5s);
    settle();
    EXPECT_EQ(registrar->calls(), std::vector<RegistrarCall>{registeredCall(kServedPixel.serial)})
        << "no second registration, no removal";
    EXPECT_EQ(opener->opens.size(), 1);
    EXPECT_EQ(publishedSerials(), QStringList{kServedPixel.serial});
    EXPECT_TRUE(ended.empty());
}

TEST_F(PhoneDomainCoordinatorTest, AnUnplugPastTheGraceRemovesTheDomainAndHandsOnItsPreservedUploads)
{
    enableAndPlug(kServedPixel);
    const QString location = dir.filePath(QStringLiteral("Pixel ç (kept)"));
    registrar->preserveOnRemove(kServedPixel.serial, location);
    service->recordUpload(kServedPixel.serial, phonescore::PhonePath({QStringLiteral("DCIM"), QStringLiteral("a.jpg")}),
                          5, QByteArray(32, 'x'));
    watcher->unplug(kServedPixel.serial);
    settle();
    timers.advance(3s);
    settle();

    EXPECT_EQ(registrar->calls(),
              (std::vector<RegistrarCall>{registeredCall(kServedPixel.serial), removedCall(kServedPixel.serial)}));
    EXPECT_TRUE(published().phones.isEmpty());
    EXPECT_EQ(ended, QStringList{kServedPixel.serial});
    ASSERT_EQ(preserved.size(), 1u);
    EXPECT_EQ(preserved[0].location, location);
    EXPECT_EQ(preserved[0].deviceName, kServedPixel.name);
    ASSERT_EQ(preserved[0].onDevice.size(), 1);
    EXPECT_EQ(preserved[0].onDevice.begin()->path, (QStringList{QStringLiteral("DCIM"), QStringLiteral("a.jpg")}));
    EXPECT_TRUE(service->takeConfirmedUploads(kServedPixel.serial).isEmpty()) << "taken from the service";
    EXPECT_FALSE(coordinator->connector().isConnected(kServedPixel.serial));
}

TEST_F(PhoneDomainCoordinatorTest, EventsAndReportsOfAnEarlierConnectionAreIgnored)
{
    auto first = enableAndPlug(kServedPixel);
    watcher->unplug(kServedPixel.serial);
    auto second = watcher->plug(kServedPixel);
    settle();
    first->emit(ICCameraDriver::CatalogChanged{});
    first->emitSpace({{.id = 1, .name = QStringLiteral("Old"), .capacity = 10, .free = 5}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(published().phones.value(0).storages.isEmpty());

    second->emit(ICCameraDriver::AccessRestriction{true});
    second->emitSpace({{.id = 1, .name = QStringLiteral("Interno"), .capacity = 100, .free = 40}});
    ASSERT_TRUE(qv::test::waitUntil([&] { return !events.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(events.size(), 1u);
    const auto storages = published().phones.value(0).storages;
    ASSERT_EQ(storages.size(), 1);
    EXPECT_EQ(storages[0], (ConnectedPhone::Storage{QStringLiteral("Interno"), 100, 40}));
}

TEST_F(PhoneDomainCoordinatorTest, OnlyCatalogueEventsReachTheConnectorAndEveryEventReachesTheCallback)
{
    struct Row {
        ICCameraDriver::Event event;
        int pushed;
    };
    const Row rows[] = {
        {ICCameraDriver::CatalogReady{12}, 1},
        {ICCameraDriver::CatalogChanged{}, 1},
        {ICCameraDriver::AccessRestriction{true}, 0},
        {ICCameraDriver::Removed{}, 0},
    };
    auto phone = enableAndPlug(kServedPixel);
    for (const auto& row : rows) {
        const int before = pushedChanges(kServedPixel.serial);
        events.clear();
        phone->emit(row.event);
        ASSERT_TRUE(qv::test::waitUntil([&] { return !events.empty(); }));
        EXPECT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].first, kServedPixel.serial);
        EXPECT_EQ(events[0].second, row.event);
        EXPECT_EQ(pushedChanges(kServedPixel.serial) - before, row.pushed) << row.event.index();
    }
}

// A phone whose device cannot be opened keeps no domain: the one registered meanwhile goes at once (no folder that
// shows nothing), a refresh tries the device again, and a phone read after all is served.
TEST_F(PhoneDomainCoordinatorTest, APhoneThatCannotBeOpenedKeepsNoDomainUntilItIsRead)
{
    qv::test::LogCapture capture;  // the warm-up's failed open
    auto backend = std::make_shared<phonescore::FakePhoneBackend>(PhoneKind::android);
    backend->failNext(phonescore::PhoneError::unknown);
    coordinator->enable();
    auto phone = watcher->plug(kServedPixel, backend);
    settle();
    ASSERT_EQ(publishedSerials(), QStringList{kServedPixel.serial});
    const ICCameraDriver::Event unreadable = ICCameraDriver::Unreadable{phonescore::PhoneAccessProblem::busy};
    phone->emit(unreadable);
    ASSERT_TRUE(qv::test::waitUntil([&] { return !events.empty(); }));
    settle();
    EXPECT_EQ(registrar->calls(),
              (std::vector<RegistrarCall>{registeredCall(kServedPixel.serial), removedCall(kServedPixel.serial)}));
    EXPECT_TRUE(published().phones.isEmpty());
    EXPECT_FALSE(coordinator->connector().isConnected(kServedPixel.serial));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second, unreadable);
    EXPECT_TRUE(ended.empty()) << "the phone stays plugged: its connection goes on";
    EXPECT_EQ(service->attachedSerials(), QStringList{kServedPixel.serial});

    // Told again, or refreshed, it registers nothing; the refresh opens the device once more.
    phone->emit(unreadable);
    ASSERT_TRUE(qv::test::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(backend->opens(), 0);
    coordinator->refreshExtensionState();
    settle();
    EXPECT_TRUE(qv::test::waitUntil([&] { return backend->opens() == 1; }));
    EXPECT_EQ(registrar->calls().size(), 2u);

    // Read after all: served.
    phone->emit(ICCameraDriver::CatalogReady{4});
    ASSERT_TRUE(qv::test::waitUntil([&] { return events.size() == 3; }));
    settle();
    EXPECT_EQ(registrar->calls(),
              (std::vector<RegistrarCall>{registeredCall(kServedPixel.serial), removedCall(kServedPixel.serial),
                                          registeredCall(kServedPixel.serial)}));
    EXPECT_EQ(publishedSerials(), QStringList{kServedPixel.serial});
    // The failed open is logged by the pool thread that ran it, which the open seen above does not wait for: the
    // capture stays until every operation of the phone has ended.
    EXPECT_TRUE(service->waitForIdle(30s));
}

TEST_F(PhoneDomainCoordinatorTest, AFailedRegistrationIsRetriedByTheNextExtensionStateRefresh)
{
    coordinator->enable();
    settle();
    registrar->failNextRegister();
    watcher->plug(kServedPixel);
    settle();
    EXPECT_EQ(service->attachedSerials(), QStringList{kServedPixel.serial}) << "attached and warmed up all the same";
    EXPECT_TRUE(published().phones.isEmpty());
    EXPECT_TRUE(opener->opens.isEmpty());
    EXPECT_TRUE(states.empty());

    coordinator->refreshExtensionState();
    settle();
    EXPECT_EQ(registrar->calls(),
              (std::vector<RegistrarCall>{registeredCall(kServedPixel.serial), registeredCall(kServedPixel.serial)}));
    EXPECT_EQ(publishedSerials(), QStringList{kServedPixel.serial});
    EXPECT_EQ(opener->opens.size(), 1);

    coordinator->refreshExtensionState();
    settle();
    EXPECT_EQ(registrar->calls().size(), 2u) << "a served phone is not registered again";
}

TEST_F(PhoneDomainCoordinatorTest, EnablingRemovesTheDomainsOfPhonesNotPluggedAndRegistersThoseWithout)
{
    make({QStringLiteral("OLD"), kServedPixel.serial});
    registrar->preserveOnRemove(QStringLiteral("OLD"), dir.filePath(QStringLiteral("old")));
    coordinator->enable();
    watcher->plug(kServedIPhone);  // before the list of existing domains arrives
    settle();
    EXPECT_EQ(registrar->calls(),
              (std::vector<RegistrarCall>{removedCall(QStringLiteral("OLD")), removedCall(kServedPixel.serial),
                                          registeredCall(kServedIPhone.serial)}));
    EXPECT_EQ(publishedSerials(), QStringList{kServedIPhone.serial});
    ASSERT_EQ(preserved.size(), 1u);
    EXPECT_EQ(preserved[0].location, dir.filePath(QStringLiteral("old")));
    EXPECT_TRUE(ended.empty());
}

// Served by the start's own work, a phone plugged in meanwhile already has its backend in the service when the
// file-domain program is linked: the program's first listing finds the phone, and the phone is not attached twice.
TEST_F(PhoneDomainCoordinatorTest, APhonePluggedWhileStartingIsAttachedBeforeItsDomainIsLinked)
{
    opener->service = service;
    coordinator->enable();
    watcher->plug(kServedPixel);  // before the list of existing domains arrives
    settle();
    EXPECT_EQ(opener->opens, QStringList{QStringLiteral("S1/Pixel ç")});
    ASSERT_EQ(opener->domainsAtOpen.size(), 1u);
    EXPECT_TRUE(opener->domainsAtOpen[0]);
    EXPECT_EQ(service->domain(kServedPixel.serial), opener->domainsAtOpen[0]);
}

TEST_F(PhoneDomainCoordinatorTest, DisablingRemovesEveryDomainAndEndsThePhonesItKnew)
{
    enableAndPlug(kServedPixel);
    watcher->plug(kServedIPhone);
    settle();
    watcher->unplug(kServedIPhone.serial);  // its grace runs
    settle();
    coordinator->disable();
    settle();
    EXPECT_FALSE(coordinator->isActive());
    EXPECT_FALSE(watcher->isRunning());
    EXPECT_TRUE(registrar->registeredSerials().isEmpty());
    EXPECT_TRUE(published().phones.isEmpty());
    EXPECT_EQ(ended, (QStringList{kServedPixel.serial, kServedIPhone.serial}));
    timers.advance(3s);
    settle();
    EXPECT_EQ(ended.size(), 2) << "the grace of the unplugged phone ends nothing more";
}

TEST_F(PhoneDomainCoordinatorTest, DisablingWhileInactiveRemovesLeftoverDomainsAndEndsNobody)
{
    make({QStringLiteral("A"), QStringLiteral("B")});
    coordinator->disable();
    settle();
    EXPECT_EQ(registrar->calls(),
              (std::vector<RegistrarCall>{removedCall(QStringLiteral("A")), removedCall(QStringLiteral("B"))}));
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(saves, 0) << "an empty list over an empty list writes nothing";
}

TEST_F(PhoneDomainCoordinatorTest, SuspendingKeepsTheDomainsAndThePublishedList)
{
    enableAndPlug(kServedPixel);
    const int savesBefore = saves;
    coordinator->suspend();
    settle();
    EXPECT_FALSE(watcher->isRunning());
    EXPECT_TRUE(service->attachedSerials().isEmpty());
    EXPECT_EQ(registrar->registeredSerials(), QStringList{kServedPixel.serial});
    EXPECT_EQ(publishedSerials(), QStringList{kServedPixel.serial});
    EXPECT_EQ(saves, savesBefore);
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(states, std::vector{HandsetProviderState::enabled});
}

TEST_F(PhoneDomainCoordinatorTest, NothingActsWhileInactive)
{
    auto phone = watcher->plug(kServedPixel);
    settle();
    coordinator->refreshCatalogs();
    coordinator->refreshExtensionState();
    watcher->unplug(kServedPixel.serial);
    settle();
    EXPECT_TRUE(registrar->calls().empty());
    EXPECT_TRUE(service->attachedSerials().isEmpty());
    EXPECT_TRUE(timers.requested().empty());
    EXPECT_EQ(phone->refreshes(), 0);
    EXPECT_EQ(saves, 0);

    coordinator->enable();
    settle();
    watcher->unplug(QStringLiteral("never plugged"));
    settle();
    EXPECT_TRUE(timers.requested().empty());
}

TEST_F(PhoneDomainCoordinatorTest, ACatalogueRefreshAsksEveryPluggedPhoneAndIsLogged)
{
    qv::test::LogCapture log;
    auto one = enableAndPlug(kServedPixel);
    auto two = watcher->plug(kServedIPhone);
    settle();
    coordinator->refreshCatalogs();
    EXPECT_EQ(one->refreshes(), 1);
    EXPECT_EQ(two->refreshes(), 1);
    EXPECT_TRUE(log.messages(QStringLiteral("app.quorvelle.phones"))
                    .contains(QStringLiteral("atualização do catálogo pedida (2 aparelho(s))")));

    // Anyone on the session bus may ask: thousands of requests make one line per window, the next telling how many
    // were held back.
    log.clear();
    for (int i = 0; i < 4000; ++i)
        coordinator->refreshCatalogs();
    logClock.advance(LogThrottle::window);
    coordinator->refreshCatalogs();
    EXPECT_EQ(one->refreshes(), 4002);
    EXPECT_EQ(
        log.messages(QStringLiteral("app.quorvelle.phones")),
        QStringList{QStringLiteral("atualização do catálogo pedida (2 aparelho(s)) (+4000 iguais nos últimos 5 s)")});
}

TEST_F(PhoneDomainCoordinatorTest, TheExtensionStateFollowsTheUsersSwitchAndLogsWhenOff)
{
    qv::test::LogCapture log;
    coordinator->enable();
    coordinator->refreshExtensionState();
    settle();
    EXPECT_EQ(coordinator->extensionState(), HandsetProviderState::unknown) << "no served domain, no answer";

    registrar->setUserEnabled(false);
    watcher->plug(kServedPixel);
    settle();
    EXPECT_EQ(coordinator->extensionState(), HandsetProviderState::disabled);
    const QString line = QStringLiteral("extensão dos celulares desligada pelo usuário");
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.phones")).count(line), 1);
    coordinator->refreshExtensionState();
    settle();
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.phones")).count(line), 2) << "logged at every such reading";

    registrar->setUserEnabled(true);
    coordinator->refreshExtensionState();
    settle();
    EXPECT_EQ(states, (std::vector{HandsetProviderState::disabled, HandsetProviderState::enabled}));
}

TEST_F(PhoneDomainCoordinatorTest, AnUnchangedListIsWrittenOnce)
{
    auto phone = enableAndPlug(kServedPixel);
    const int afterServing = saves;
    EXPECT_EQ(afterServing, 1);
    const QList<DeviceCatalog::Storage> report{{.id = 7, .name = QStringLiteral("Interno"), .capacity = 64, .free = 9}};
    phone->emitSpace(report);
    phone->emitSpace(report);
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, afterServing + 1);
    auto changed = report;
    changed[0].free = 8;
    phone->emitSpace(changed);
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, afterServing + 2);
}

TEST_F(PhoneDomainCoordinatorTest, ACoordinatorGoneMidQueueLeavesItsWorkUndone)
{
    coordinator->enable();
    watcher->plug(kServedPixel);
    coordinator.reset();
    QCoreApplication::processEvents();
    ASSERT_TRUE(qv::test::waitUntil([&] { return service->waitForIdle(10ms); }));
    EXPECT_TRUE(registrar->calls().empty());
    EXPECT_TRUE(ended.empty());
}

}  // namespace
}  // namespace qv::phones
