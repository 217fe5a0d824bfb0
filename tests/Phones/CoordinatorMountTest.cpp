// The domain coordinator end to end: the in-memory watcher plugs a phone whose backend is the image-capture backend
// over the in-memory camera driver, and the production registrar, connector and settings serve and publish it.
#include "DomainMountFixture.h"

#include <QUrl>

#include "Common/PrivateBus.h"

#include "Phones/FakeCameraDriver.h"
#include "Phones/FakeDeviceWatcher.h"
#include "Phones/ImageCaptureBackend.h"
#include "Phones/PhoneDomainCoordinator.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/ConnectedPhones.h"

namespace qv::phones {
namespace {

constexpr quint32 kInternalStorage = 0x10001;
constexpr quint32 kCard = 0x20001;
constexpr auto kGrace = 200ms;

class CoordinatorMountTest : public DomainMountTest {
protected:
    QTemporaryDir work;
    std::shared_ptr<FakeCameraDriver> camera;
    std::shared_ptr<PhonesService> service;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<PhoneDomainCoordinator> coordinator;
    FakeDeviceWatcher* watcher = nullptr;
    const DeviceIdentity phone{QStringLiteral("SÉRIE-7"), QStringLiteral("Telefone da Ana ç"), PhoneKind::android};

    void SetUp() override
    {
        DomainMountTest::SetUp();
        if (HasFatalFailure())
            return;
        // A bus and a session key of this test alone: the list's writes are signed and announced on it.
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        ASSERT_TRUE(SessionKeychain::rotate());
        FakeCameraDriver::Seed seed;
        seed.storages = {{kInternalStorage, QStringLiteral("Interno")}, {kCard, QStringLiteral("Cartão")}};
        seed.files = {{{QStringLiteral("DCIM"), QStringLiteral("foto ç.jpg")}, QByteArray("jpeg")}};
        camera = std::make_shared<FakeCameraDriver>(seed);
        camera->setSpace(kInternalStorage, 64'000'000'000, 10'000'000'000);
        camera->setSpace(kCard, 32'000'000'000, 30'000'000'000);
        service =
            std::make_shared<PhonesService>(IdentityStore(work.filePath(QStringLiteral("ids"))),
                                            work.filePath(QStringLiteral("transfer")), ThumbnailRendering::none());
        // The shared suite domain of this test's private folders, as the agent's module has it.
        settings = RerurSettings::settingsStore();
        auto fakeWatcher = std::make_unique<FakeDeviceWatcher>();
        watcher = fakeWatcher.get();
        auto connector = std::make_unique<ExtensionConnector>(
            service, std::make_shared<FileProviderServiceOpener>(at().registryPath()), timers.schedule(),
            ExtensionConnector::systemSignal(registrar.get()),
            std::make_shared<DarwinLaunchObserver>(phonesxpc::PhonesXPCInterface::extensionUpNotificationText()));
        coordinator = std::make_unique<PhoneDomainCoordinator>(
            *settings, PhoneDomainCoordinator::Collaborators{std::move(fakeWatcher), registrar, service,
                                                             std::move(connector), timers.schedule(), kGrace, nullptr});
    }

    void TearDown() override
    {
        coordinator.reset();
        if (service)
            service->waitForIdle(30s);
        DomainMountTest::TearDown();
    }

    /// Plugs the phone with a new backend over the same camera; its storage reports reach the coordinator as the
    /// production watcher's do.
    void plug()
    {
        auto backend =
            std::make_shared<ImageCaptureBackend>(camera, PhoneKind::android, QStringLiteral("Armazenamento"),
                                                  work.filePath(QStringLiteral("staging")), std::nullopt);
        const auto events = watcher->plug(phone, backend);
        backend->onSpaceChanged(
            [events](const QList<DeviceCatalog::Storage>& storages) { events->emitSpace(storages); });
    }

    bool idle()
    {
        return qv::test::waitUntil([&] { return coordinator->isIdle(); }, 60s);
    }

    /// "phones.connected" as another process reads it.
    QJsonObject published() const
    {
        const auto read = qv::test::runProgram(QString(QVCTL_PATH), {u"prefs"_qs, u"get"_qs, ConnectedPhones::key});
        EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
        return QJsonDocument::fromJson(read.out.toUtf8()).object();
    }

    static QStringList listing(const QString& path)
    {
        const auto ls = qv::test::runProgram(u"ls"_qs, {u"-1"_qs, path});
        EXPECT_EQ(ls.exitCode, 0) << ls.err.toStdString();
        QStringList names = ls.out.split(u'\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }
};

TEST_F(CoordinatorMountTest, APluggedPhoneIsMountedPublishedAndRemovedOnlyAfterItsGrace)
{
    coordinator->enable();
    ASSERT_TRUE(idle());
    plug();
    const QString path = *at().mountPath(phone.serial);
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            const auto phones = coordinator->connectedPhones().phones;
            return coordinator->isIdle() && phones.size() == 1 && phones[0].storages.size() == 2;
        },
        120s));
    ASSERT_EQ(phoneMountsAt(path).size(), 1);
    const int mountId = phoneMountsAt(path)[0].mountId;
    ASSERT_TRUE(qv::test::waitUntil([&] { return registrar->servingPid(phone.serial).has_value(); }, 60s));
    const qint64 pid = *registrar->servingPid(phone.serial);

    // Another process reads the list with the mount's file URL and the storages' figures.
    const QJsonObject expected{
        {u"phones"_qs, QJsonArray{QJsonObject{
                           {u"id"_qs, phone.serial},
                           {u"name"_qs, phone.name},
                           {u"url"_qs, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)},
                           {u"isReadOnly"_qs, false},
                           {u"storages"_qs, QJsonArray{QJsonObject{{u"name"_qs, u"Interno"_qs},
                                                                   {u"capacity"_qs, qint64(64'000'000'000)},
                                                                   {u"free"_qs, qint64(10'000'000'000)}},
                                                       QJsonObject{{u"name"_qs, u"Cartão"_qs},
                                                                   {u"capacity"_qs, qint64(32'000'000'000)},
                                                                   {u"free"_qs, qint64(30'000'000'000)}}}},
                       }}}};
    EXPECT_EQ(published(), expected);
    // Once linked, the process lists the phone's storages.
    ASSERT_TRUE(qv::test::waitUntil([&] { return coordinator->connector().isConnected(phone.serial); }, 60s));
    ASSERT_TRUE(qv::test::waitUntil(
        [&] {
            return listing(path) == QStringList{u"Cartão"_qs, u"Interno"_qs};
        },
        60s))
        << listing(path).join(u' ').toStdString();

    // Back within the grace: the same mount and the same process.
    watcher->unplug(phone.serial);
    const auto asked = timers.requested();
    EXPECT_NE(std::find(asked.begin(), asked.end(), kGrace), asked.end()) << "the removal waits for the grace";
    plug();
    ASSERT_TRUE(idle());
    timers.advance(kGrace);
    ASSERT_TRUE(idle());
    EXPECT_EQ(registrar->servingPid(phone.serial), pid);
    ASSERT_EQ(phoneMountsAt(path).size(), 1);
    EXPECT_EQ(phoneMountsAt(path)[0].mountId, mountId);
    EXPECT_EQ(registrar->existingDomainIDs(), QStringList{phone.serial});
    EXPECT_EQ(published(), expected);
    EXPECT_EQ(listing(path), (QStringList{u"Cartão"_qs, u"Interno"_qs}));

    // Away past the grace: the mount goes, the process ends and the list is written without the phone.
    QSignalSpy finished(coordinator.get(), &PhoneDomainCoordinator::connectionEnded);
    watcher->unplug(phone.serial);
    ASSERT_TRUE(idle());
    EXPECT_EQ(phoneMountsAt(path).size(), 1) << "the domain stays during the grace";
    EXPECT_EQ(published(), expected);
    timers.advance(kGrace);
    ASSERT_TRUE(idle());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toString(), phone.serial);
    EXPECT_TRUE(phoneMountsAt(path).isEmpty());
    EXPECT_TRUE(registrar->existingDomainIDs().isEmpty());
    EXPECT_TRUE(qv::test::waitUntil([&] { return ended(pid); }, 60s));
    EXPECT_EQ(published(), (QJsonObject{{u"phones"_qs, QJsonArray()}}));
}

}  // namespace
}  // namespace qv::phones
